/*
 * Holds the shared caption and name arrays and fills them at start-up. Initialization writes fixed
 * texts through Literals and translated ones through Resources, then registers a TSystemRAH. On a
 * change of language that handler's Reload runs LoadReloadedArrays again, which refreshes four
 * arrays in place, while the others keep what start-up gave them. Finalization blanks them all.
 * The arrays are plain globals read by position, so the order of the texts matters as much as
 * their wording.
 */
#include "framework/SystemKL.h"

#include <QCoreApplication>

// Before Initialization and after Finalization each entry is an empty string, so an early or late
// read shows a blank caption and does not fail. The sizes are repeated in the header, and both
// places must change together.
std::array<QString, 5> DocumentKindCaptions;
std::array<QString, 5> DocumentKindShortCaptions;
std::array<QString, 4> PaymentObjectCaptions;
std::array<QString, 4> PaymentObjectShortCaptions;
std::array<QString, 2> ManualAutomaticCaptions;
std::array<QString, 2> MarkCaptions;
std::array<QString, CommunicationActionCount> CommunicationActionCaptions;
std::array<QString, 12> ReservationActionPhrases;
std::array<QString, 21> DataAreaCaptions;
std::array<QString, 7> RecordTableNames;
std::array<QString, 17> SectionNames;
std::array<QString, 2> NoYesCaptions;
std::array<QString, 3> AskAlwaysNeverCaptions;
std::array<QString, 3> InternalExternalCaptions;
std::array<QString, 24> ExternalSystemNames;
std::array<QString, 4> RoundingModes;
std::array<QString, 3> LengthCaptions;
std::array<QString, 6> GuestCategoryCaptions;
std::array<QString, 6> GuestCategoryCodes;
std::array<QString, 14> TaskParameterNames;
std::array<QString, 18> TaskNames;
std::array<QString, 3> LongstayTaskKinds;
std::array<QString, 4> FacilityGroupKinds;
std::array<QString, 5> FacilityValueTypes;
std::array<QString, 32> ValidationMessages;

namespace {

// Must equal the context written in each QT_TRANSLATE_NOOP below. The macro needs a literal there
// for Qt's extraction tool, so the constant cannot stand in for it. If the two differ, the lookup
// finds nothing and the source text is shown.
constexpr const char *Context = "SystemKL";

// Fixed texts, never translated; one per entry, checked at compile time.
template<std::size_t N, std::size_t M>
void Literals(std::array<QString, N> &AArray, const char16_t *const (&ATexts)[M])
{
    // M is deduced from the braced list, so a forgotten or extra text stops the build. The check
    // sees only the number of texts: two swapped entries still compile.
    static_assert(M == N, "one text per entry of the array");
    // UTF-16 literals carry letters such as those in "Mødeleder" into QString without a byte
    // encoding to agree on.
    for (std::size_t i = 0; i < N; ++i)
        AArray[i] = QString::fromUtf16(ATexts[i]);
}

// The resource strings of this unit in the current language, in array order; one per entry,
// checked at compile time.
template<std::size_t N, std::size_t M>
void Resources(std::array<QString, N> &AArray, const char *const (&ASources)[M])
{
    static_assert(M == N, "one resource string per entry of the array");
    // Looks each text up in the translators installed at this moment, and gives the source text
    // when none knows it. Entries are overwritten in place, so a reference to one sees the new
    // language after a reload, while a copied string keeps the old one.
    for (std::size_t i = 0; i < N; ++i)
        AArray[i] = QCoreApplication::translate(Context, ASources[i]);
}

// Releases the texts at shutdown instead of leaving them to the destruction of globals. The array
// keeps its size, so an index stays valid.
template<std::size_t N>
void Empty(std::array<QString, N> &AArray)
{
    AArray.fill(QString());
}

// Start-up and Reload share this function, so both fill the four arrays from the same lists. An
// array that must follow a change of language is filled here; one filled only in Initialization
// will not follow it.
void LoadReloadedArrays()
{
    // The position is the result number, so equal texts must not be merged: "Value must be
    // specified" stands at 15 to 18 and "%s must be filled in!" at 24 and 25. The %s is stored as
    // it is, and whoever shows the message has to fill it.
    Resources(ValidationMessages,
              {QT_TRANSLATE_NOOP("SystemKL", "No error"),
               QT_TRANSLATE_NOOP("SystemKL", "Country must be specified!"),
               QT_TRANSLATE_NOOP("SystemKL", "Phone number must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Last name must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Last name must only be 30 characters long"),
               QT_TRANSLATE_NOOP("SystemKL", "First name must only be 30 characters long"),
               QT_TRANSLATE_NOOP("SystemKL", "Company name must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Company phone number must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Company attention must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Agency name must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Agency phone must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Agency attention must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Agent name must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Agent phone must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Agent attention must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Value must be specified"),
               QT_TRANSLATE_NOOP("SystemKL", "Value must be specified"),
               QT_TRANSLATE_NOOP("SystemKL", "Value must be specified"),
               QT_TRANSLATE_NOOP("SystemKL", "Value must be specified"),
               QT_TRANSLATE_NOOP("SystemKL", "A Member Card must be specified"),
               QT_TRANSLATE_NOOP("SystemKL", "A currency must be specified!"),
               QT_TRANSLATE_NOOP("SystemKL", "An email address must be filled in!\r"
                                             "Uncheck the checkbox if the customer can not provide you with an email."),
               QT_TRANSLATE_NOOP("SystemKL", "You cannot leave the Room number empty when booking a summerhouse!"),
               QT_TRANSLATE_NOOP("SystemKL", "First name must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "%s must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "%s must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Date of Birth (DoB) must be filled in!"),
               QT_TRANSLATE_NOOP("SystemKL", "Error inserting guest in Velstrand's CRM-system"),
               QT_TRANSLATE_NOOP("SystemKL", "Error updating guest in Velstrand's CRM-system"),
               QT_TRANSLATE_NOOP("SystemKL", "Error inserting card in Velstrand's CRM-system"),
               QT_TRANSLATE_NOOP("SystemKL", "Sending of personal data not allowed according to GDPR"),
               QT_TRANSLATE_NOOP("SystemKL", "Staff must be filled in")});
    // The ampersand is part of the source text, so a translation brings its own and can pick
    // another accelerator key.
    Resources(MarkCaptions, {QT_TRANSLATE_NOOP("SystemKL", "&Mark"), QT_TRANSLATE_NOOP("SystemKL", "Un&mark")});
    Resources(ManualAutomaticCaptions,
              {QT_TRANSLATE_NOOP("SystemKL", "Manually"), QT_TRANSLATE_NOOP("SystemKL", "Automatic")});
    // Plain "Reservations" is at 1, but its five variants stand at 15 to 19, and "Folios" closes
    // the list at 20. Inserting a caption beside its relatives would shift every later area, so a
    // new one goes at the end.
    Resources(DataAreaCaptions,
              {QT_TRANSLATE_NOOP("SystemKL", "All"),
               QT_TRANSLATE_NOOP("SystemKL", "Reservations"),
               QT_TRANSLATE_NOOP("SystemKL", "Products"),
               QT_TRANSLATE_NOOP("SystemKL", "Customers"),
               QT_TRANSLATE_NOOP("SystemKL", "Packets"),
               QT_TRANSLATE_NOOP("SystemKL", "Allotments"),
               QT_TRANSLATE_NOOP("SystemKL", "Segments"),
               QT_TRANSLATE_NOOP("SystemKL", "Points of Sale"),
               QT_TRANSLATE_NOOP("SystemKL", "Guest Types"),
               QT_TRANSLATE_NOOP("SystemKL", "Purpose Codes"),
               QT_TRANSLATE_NOOP("SystemKL", "Hotels"),
               QT_TRANSLATE_NOOP("SystemKL", "Payment Types"),
               QT_TRANSLATE_NOOP("SystemKL", "Yield filters"),
               QT_TRANSLATE_NOOP("SystemKL", "Staff"),
               QT_TRANSLATE_NOOP("SystemKL", "Invoices"),
               QT_TRANSLATE_NOOP("SystemKL", "Reservations (Change)"),
               QT_TRANSLATE_NOOP("SystemKL", "Reservations (Cxl./Reb.)"),
               QT_TRANSLATE_NOOP("SystemKL", "Reservations (Copy)"),
               QT_TRANSLATE_NOOP("SystemKL", "Reservations (Namelist)"),
               QT_TRANSLATE_NOOP("SystemKL", "Reservations (Check-In)"),
               QT_TRANSLATE_NOOP("SystemKL", "Folios")});
}

} // namespace

// The translator of the new language must be installed before this runs, since the texts are
// looked up at once.
void TSystemRAH::Reload()
{
    LoadReloadedArrays();
}

namespace SystemKL {

// Translators should be in place before this runs: most of the translated arrays are filled only
// here and would otherwise keep the source texts until the program ends.
void TUnitController::Initialization()
{
    Resources(DocumentKindCaptions,
              {QT_TRANSLATE_NOOP("SystemKL", "Invoice"), QT_TRANSLATE_NOOP("SystemKL", "Reservation"),
               QT_TRANSLATE_NOOP("SystemKL", "Arrival"), QT_TRANSLATE_NOOP("SystemKL", "Departure"),
               QT_TRANSLATE_NOOP("SystemKL", "Transaction")});
    // Runs parallel to DocumentKindCaptions: the same index must name the same kind in both, as 4
    // does with "Transaction" and "Tr".
    Resources(DocumentKindShortCaptions,
              {QT_TRANSLATE_NOOP("SystemKL", "Inv"), QT_TRANSLATE_NOOP("SystemKL", "Res"),
               QT_TRANSLATE_NOOP("SystemKL", "Arr"), QT_TRANSLATE_NOOP("SystemKL", "Dep"),
               QT_TRANSLATE_NOOP("SystemKL", "Tr")});
    Resources(PaymentObjectCaptions,
              {QT_TRANSLATE_NOOP("SystemKL", "Payment"), QT_TRANSLATE_NOOP("SystemKL", "Invoice"),
               QT_TRANSLATE_NOOP("SystemKL", "Reservation"), QT_TRANSLATE_NOOP("SystemKL", "Folio")});
    // Parallel to PaymentObjectCaptions in the same way: index 3 is "Folio" there and "F" here.
    Resources(PaymentObjectShortCaptions,
              {QT_TRANSLATE_NOOP("SystemKL", "P"), QT_TRANSLATE_NOOP("SystemKL", "Inv"),
               QT_TRANSLATE_NOOP("SystemKL", "Res"), QT_TRANSLATE_NOOP("SystemKL", "F")});
    // The order must follow TCommunicationAction, whose ordinal is the index. Some captions occur
    // twice, "Open Folio" at 5 and 12 and "Open Wareplan report" at 19 and 24, so an action cannot
    // be found back from its caption.
    Literals(CommunicationActionCaptions,
             {u"Post Stay", u"Post Provision", u"Open Reservation", u"New Reservation", u"Refresh Tableplan",
              u"Open Folio", u"Open Rooms/Price report", u"Open Rooms report", u"Open Labels report",
              u"Open NameTags report", u"Open registration card report", u"Open Firm/day report", u"Open Folio",
              u"Open Arrival report", u"Open Inhouse report", u"Open Departure report", u"Open Group report",
              u"Open Booking status report", u"Open Occupancy report", u"Open Wareplan report",
              u"Open Hall report", u"Open Cleaning room report", u"Open Products report", u"Open Course report",
              u"Open Wareplan report", u"Open OrvantaMail", u"Open Channels", u"Open Channel"});
    Literals(ReservationActionPhrases,
             {u"checking in", u"checking out", u"changing it", u"changing the status", u"undoing check in",
              u"allocating room to it", u"deallocating room from it", u"creating it", u"changing it's folio",
              u"copying it", u"Cancelling it", u"Recreating arrangement"});
    Literals(RecordTableNames,
             {u"Reservations", u"Folios", u"FollowUps", u"Products", u"Allotments", u"Customers", u"Attachments"});
    // "guest-data" stands at both 7 and 14, so a section is told by its index; a search by name
    // would stop at 7.
    Literals(SectionNames,
             {u"search", u"last seen", u"types", u"status", u"dates", u"totalamount", u"payment", u"guest-data",
              u"invoice-data", u"allotment-data", u"packet-data", u"product-data", u"personnel-data",
              u"yield filter-data", u"guest-data", u"search in", u"course production"});
    // "No" comes first, so a bool used as the index picks the fitting word: false is 0, true is 1.
    Resources(NoYesCaptions, {QT_TRANSLATE_NOOP("SystemKL", "No"), QT_TRANSLATE_NOOP("SystemKL", "Yes")});
    Literals(AskAlwaysNeverCaptions, {u"Ask", u"Always", u"Never"});
    Literals(InternalExternalCaptions, {u"None", u"Internal", u"External"});
    // "Various" at 15 is not an end marker, as further systems follow it at 16 to 23.
    Literals(ExternalSystemNames,
             {u"Unknown", u"News letter", u"Orvanta Customer", u"Revinate", u"Velstrand Reservation",
              u"Velstrand CRM", u"SDH", u"Upsell", u"Loopon", u"Relation Manager", u"Digital guest book", u"Carma",
              u"Kontaktcenter", u"APSIS", u"Lundalogik", u"Various", u"Reservation Checkin/out", u"GoodiePack",
              u"Feratel", u"SurveyXact", u"EasyGuest", u"TallyKey", u"Loyall", u"pubQ"});
    Literals(RoundingModes, {u"None", u"Nearest", u"Down", u"Up"});
    Literals(LengthCaptions, {u"Short", u"Medium", u"Long"});
    // Being literals, these captions stay in Danish where they are Danish, whatever language is
    // chosen.
    Literals(GuestCategoryCaptions,
             {u"B (Booker)", u"K (Kursus/konferencegæster)", u"L (Leisure)", u"M (Mødeleder)", u"S (Selskab)",
              u"E (Extra)"});
    // Keeps the order of GuestCategoryCaptions, so one index serves both: 3 gives "M (Mødeleder)"
    // and "M".
    Literals(GuestCategoryCodes, {u"B", u"K", u"L", u"M", u"S", u"E"});
    Literals(TaskParameterNames,
             {u"NumberOfDays", u"Action", u"DaysBeforeArrival", u"NumberOfDaysPerCall", u"InvPerType",
              u"SendRoomTypeAvailability", u"NumberOfHours", u"ResyncDays", u"ResyncRooms", u"Pretend",
              u"InitialDir", u"NumberOfDaysIntfLog", u"NumberOfMinutes", u"HotelCustomerNumber"});
    Literals(TaskNames,
             {u"OTAInventory", u"OTALogCleanup", u"RecurringPatternGetWare", u"OTASendReservation", u"PrechargeRes",
              u"CheckinNotPaidSMS", u"CheckoutNotPaidSMS", u"AutoCheckin", u"PullReservation",
              u"PrechargeResCreate", u"CreateNotPaidSMS", u"ReminderSMS", u"CapturePayment", u"SHPMasterData",
              u"SHPAvailability", u"PullRate", u"OTAStats", u"CreatePerPaymentSMS"});
    Literals(LongstayTaskKinds, {u"Unknown", u"LongstayInv", u"LongstayCheckinInv"});
    // Translated, yet not part of LoadReloadedArrays, so these and the value types below stay in
    // the language of start-up.
    Resources(FacilityGroupKinds,
              {QT_TRANSLATE_NOOP("SystemKL", "Facility Group"), QT_TRANSLATE_NOOP("SystemKL", "Sleeping Places"),
               QT_TRANSLATE_NOOP("SystemKL", "Key Distances"), QT_TRANSLATE_NOOP("SystemKL", "Key Facilities")});
    Resources(FacilityValueTypes,
              {QT_TRANSLATE_NOOP("SystemKL", "Boolean"), QT_TRANSLATE_NOOP("SystemKL", "Decimal"),
               QT_TRANSLATE_NOOP("SystemKL", "Integer"), QT_TRANSLATE_NOOP("SystemKL", "String"),
               QT_TRANSLATE_NOOP("SystemKL", "Distance")});
    // With this call the last four arrays are filled, and all 25 are ready before the handler is
    // registered.
    LoadReloadedArrays();
    // The handler goes to the shared list and no pointer to it is kept here. A second run of
    // Initialization would only refill the arrays but would add a second handler, which would then
    // repeat the work on each reload.
    TRessourceHandlerList::Shared()->Add(new TSystemRAH);
}

// Names each array one by one, so a new array needs its own line here as well as in
// Initialization. A Reload after this point would fill four of them again, so language changes
// must be over by then.
void TUnitController::Finalization()
{
    Empty(DocumentKindCaptions);
    Empty(DocumentKindShortCaptions);
    Empty(PaymentObjectCaptions);
    Empty(PaymentObjectShortCaptions);
    Empty(ManualAutomaticCaptions);
    Empty(MarkCaptions);
    Empty(CommunicationActionCaptions);
    Empty(ReservationActionPhrases);
    Empty(DataAreaCaptions);
    Empty(RecordTableNames);
    Empty(SectionNames);
    Empty(NoYesCaptions);
    Empty(AskAlwaysNeverCaptions);
    Empty(InternalExternalCaptions);
    Empty(ExternalSystemNames);
    Empty(RoundingModes);
    Empty(LengthCaptions);
    Empty(GuestCategoryCaptions);
    Empty(GuestCategoryCodes);
    Empty(TaskParameterNames);
    Empty(TaskNames);
    Empty(LongstayTaskKinds);
    Empty(FacilityGroupKinds);
    Empty(FacilityValueTypes);
    Empty(ValidationMessages);
}

} // namespace SystemKL
