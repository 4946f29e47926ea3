// The per-customer lookups of the customer records on a real embedded database.
#include "CustomerFXTestFixture.h"

#include "platform/core/Clock.h"
#include "platform/sql/sqlite/SqliteFaults.h"

#include <functional>

namespace {

using CustomerFXLookupsTest = CustomerFXTestFixture;

// Calls the static lookups of TCustomerFX on an embedded database and checks what they answer for
// filled, half-filled and absent customers. The first test injects a database fault to tell
// lookups that swallow an error from those that pass it on. The others share the rows inserted by
// the constructor of CustomerLookupTable: one large table of cases turns every answer into text
// and compares it, and two tests read the statement trace to see what was sent, or that nothing
// was. Expected values therefore depend directly on the inserted rows, and the two must be changed
// together.
TEST_F(CustomerFXLookupsTest, ChosenTypeIsNotDefinedWhenTheReadFails)
{
    Guest(1234, QStringLiteral("Anna"), QStringLiteral("Berg"));
    Company(500, QStringLiteral("Nordlys A/S"));
    EXPECT_EQ(TCustomerFX::GetChosenType(1234), TChosenType::ctGuest);
    EXPECT_EQ(TCustomerFX::GetChosenType(500), TChosenType::ctCompany);

    // Single-user mode: opening waits once (on the manual clock) and fails again.
    TManualClock clock;
    // Must be in force before the failing reads, as the wait before the second attempt would
    // otherwise run on the real clock.
    TScopedClock scopedClock(clock);
    // The fault is tied to the database file and to the Customer table, and it holds for both
    // reads below until it is cleared.
    SqliteFaults::Inject(m_database.DatabaseFile(), {SqliteFaultKind::SingleUser, -1, 0, QStringLiteral("Customer")});
    // GetChosenType turns the failure into ctNotDefined, so its caller cannot tell a failed read
    // from a customer without a type. GetCustomerTypeNumber, on the same row and the same fault,
    // lets the exception through.
    EXPECT_EQ(TCustomerFX::GetChosenType(1234), TChosenType::ctNotDefined);
    EXPECT_THROW(TCustomerFX::GetCustomerTypeNumber(1234), Exception);
    // After clearing, the same customer is a guest again: the failed answer was not kept.
    SqliteFaults::Clear(m_database.DatabaseFile());
    EXPECT_EQ(TCustomerFX::GetChosenType(1234), TChosenType::ctGuest);
}

} // namespace

namespace {

// Guests, companies, a contact person and two hotels, with what the lookups read.
class CustomerLookupTable : public CustomerFXTestFixture
{
protected:
    // Customer 1234 has nearly every column filled, while 1235, 500 and 501 leave gaps or share
    // values with one another on purpose of the cases below. Number 99 is used there as the absent
    // customer and must stay free.
    CustomerLookupTable()
    {
        // Country 45 has no language code and country 46 has 'sv'. GetLanguage answers "en" for
        // the null code, so 1234 gives "en|45" and 1235 gives "sv|46".
        Execute(QStringLiteral("INSERT INTO Countries (CountryNumber, CountryCode, LanguageCode, "
                               "CountryGroupNumber) VALUES (45, 'DK', NULL, 1), (46, 'SE', 'sv', 1)"));
        // The source of most expected values: segment 11, point of sale 12, guest type 21, purpose
        // code 22 and so on. The numbers differ, so a lookup that reads the neighbouring column
        // shows up.
        Customer(1234, TChosenType::ctGuest,
                 QStringLiteral("FIRSTNAME, LASTNAME, CountryNumber, SplitBillNumber, NotWanted, IATANumber, "
                                "PHONENUMBER, SegmentNumber, PointOfSaleNumber, KeyCode, InvoiceFee, "
                                "FK_InvoiceAutoSettingId, FLAGD, CompanyLinkNumber, PDFConversion, ExternalID, "
                                "GuestTypeNumber, PurposeCodeNumber, DebtorAccount, ColourSetting, COMPANYNUMBER"),
                 QStringLiteral("'Anna', 'Berg', 45, 3, 1, 'IATA-9', '+45 1234', 11, 12, 'K-77', 1, 4, 'FD-1', "
                                "500, 1, 'EXT-1', 21, 22, '4711', 255, 'G-1'"));
        // No first name, so the name lookups must leave out the blank before "Lind". The phone
        // number is the same as that of company 500, which leaves the customer type to decide
        // between them.
        Customer(1235, TChosenType::ctGuest, QStringLiteral("LASTNAME, CountryNumber, PHONENUMBER"),
                 QStringLiteral("'Lind', 46, '5555'"));
        // ExternalID is an empty string here and not set for the other customers. That is why the
        // lookup by an empty external id answers 500 and not -1.
        Customer(500, TChosenType::ctCompany, QStringLiteral("LASTNAME, COMPANYNUMBER, PHONENUMBER, FLAGD, ExternalID"),
                 QStringLiteral("'Nordlys A/S', 'DK123', '5555', '', ''"));
        // A guest with the company's COMPANYNUMBER: 'DK123' must give 500 for a company, 501 for a
        // guest and -1 for an agency.
        Customer(501, TChosenType::ctGuest, QStringLiteral("LASTNAME, COMPANYNUMBER"), QStringLiteral("'Holm', 'DK123'"));
        Customer(600, TChosenType::ctContactPerson, QStringLiteral("FIRSTNAME, LASTNAME, CompanyLinkNumber"),
                 QStringLiteral("'Per', 'Dahl', 500"));
        // The two sales channels carry the colours that are looked up by hotel: hotel 2 gives
        // 16711680 from this row and hotel 3 gives 65280 from the next. No row has hotel 8, which
        // leads to the default colour.
        Customer(700, TChosenType::ctSalesChannel, QStringLiteral("LASTNAME, HotelNumber, ColourSetting"),
                 QStringLiteral("'Fjord', 2, 16711680"));
        Customer(701, TChosenType::ctSalesChannel, QStringLiteral("LASTNAME, HotelNumber, ColourSetting"),
                 QStringLiteral("'Skov', 3, 65280"));

        // Reservation 9000: guest 1 with the customer's own address (link 1234) checked in,
        // guest 2 checked out; the address of type 2 is the company's.
        Execute(QStringLiteral("INSERT INTO Reservations (ReferenceNumber, GuestNumber, Status) VALUES "
                               "(9000, 1, 5), (9000, 2, 6), (9001, 1, 6)"));
        // Cell is missing in two ways, empty in address 3 and null in address 4. Both must fall
        // back to PHONE, giving "+46 4040" and "77".
        Execute(QStringLiteral("INSERT INTO ReservationAddress (AddressNumber, ADDRESSTYPE, LINK, Cell, PHONE, COUNTRYCODE, "
                               "LASTNAME) VALUES (1, 1, 1234, '+45 2020', '+45 3030', 'DK', 'Berg'), "
                               "(2, 2, 500, '+45 9999', '', 'DK', 'Nordlys'), (3, 1, 1235, '', '+46 4040', 'SE', 'Lind'), "
                               "(4, 1, 501, NULL, '77', 'DK', 'Holm')"));
        // Guest 1 of reservation 9000 has two addresses, so the address type decides which one
        // counts. Address 2 of company 500 hangs on this guest with status 5; without the
        // restriction to type 1, NotAllCheckedOut would answer true for 500.
        Execute(QStringLiteral("INSERT INTO ReservationAddressXTab (AddressNumber, ReferenceNumber, GuestNumber, "
                               "AddressTypeNumber) VALUES (1, 9000, 1, 1), (2, 9000, 1, 2), (3, 9000, 2, 1), (4, 9001, 1, 1)"));
        // The allotment belongs to hotel 2 alone: asking with -1 or 2 finds company 500, asking
        // with 3 finds nobody.
        Execute(QStringLiteral("INSERT INTO CustomerAllotmentsXTab (AllotmentNumber, CustomerNumber, HotelNumber) "
                               "VALUES (9, 500, 2)"));
        // Only file group 7 counts as a signature. Customer 1235 gets a file of group 6, so a
        // lookup that merely counted attachments would wrongly answer true.
        Execute(QStringLiteral("INSERT INTO Attachment (AttachmentNumber, FileGroup, Name, DateStamp) VALUES "
                               "(1, 7, 'sig', '2026-01-01'), (2, 6, 'photo', '2026-01-01')"));
        Execute(QStringLiteral("INSERT INTO CustomerAttachmentXTab (AttachmentNumber, CustomerNumber) "
                               "VALUES (1, 1234), (2, 1235)"));
    }
};

// Spells a bool out, since every case compares its answer as a QString.
QString Text(bool AValue)
{
    return AValue ? QStringLiteral("true") : QStringLiteral("false");
}

// Runs each lookup for a customer with data and mostly also for one that does not exist. What
// stands for "nothing found" differs between lookups and callers rely on it: an empty text, false,
// 0 for the guest type, purpose code and company link, but -1 for the split bill and the searches
// for a customer number.
TEST_F(CustomerLookupTable, EachLookupFindsItsCustomerAndAnswersEmptyWithout)
{
    // The name starts with a visible text, so the expected "false|" proves that an absent customer
    // clears it. The extended form puts the number in front, as in "1234: Anna Berg".
    const auto fullName = [](int32_t ANumber, bool AExtended) {
        QString name = QStringLiteral("(untouched)");
        const bool found = TCustomerFX::GetCustomerFullName(ANumber, name, AExtended);
        return Text(found) + u'|' + name;
    };
    // The country starts at -7, a value no row has. For an absent customer the result is "|-7":
    // the code is empty and the caller's country stays as it was.
    const auto language = [](int32_t ANumber) {
        int32_t country = -7;
        const QString code = TCustomerFX::GetLanguage(ANumber, country);
        return code + u'|' + QString::number(country);
    };
    // Unlike GetLanguage, this lookup overwrites both arguments for an absent customer: -7 and -7
    // become "0|0".
    const auto segmentAndPOS = [](int32_t ANumber) {
        int32_t segment = -7;
        int32_t pos = -7;
        TCustomerFX::GetSegmentAndPOS(ANumber, segment, pos);
        return QString::number(segment) + u'|' + QString::number(pos);
    };
    // Both texts start as "old"; the expected "|" for an absent customer shows that neither old
    // value survives.
    const auto linkInfo = [](int32_t ANumber) {
        QString iata = QStringLiteral("old");
        QString phone = QStringLiteral("old");
        TCustomerFX::LinkInfo(ANumber, iata, phone);
        return iata + u'|' + phone;
    };
    // Joins the three fields with bars, so an empty one stays visible: without a cell number the
    // text is "|+46 4040|SE", and without any address it is "||". The lookup itself does not
    // replace an empty cell with the phone.
    const auto phones = [](int32_t AReference, int32_t AGuest) {
        const TCustomerPhoneNumbers numbers = TCustomerFX::GetReservationAddressPhoneNumber(AReference, AGuest);
        return numbers.Cell + u'|' + numbers.Phone + u'|' + numbers.CountryCode;
    };
    const auto number = [](int32_t AValue) { return QString::number(AValue); };
    // The number is read as a customer number or a hotel number, depending on AKind. The answer
    // gets the same cast as the expected clActiveCaption, so both sides print alike.
    const auto color = [](int32_t ANumber, TCustomerColorNumber AKind) {
        return QString::number(static_cast<int64_t>(TCustomerFX::CustomerColor(ANumber, AKind)));
    };
    // Shared by the lookups that take a state. GetCustomerSplitBill exists with and without one,
    // and the cases hold both forms to the same answers.
    const TXState state = TXState::GetDefaultState();

    const struct
    {
        const char *name;
        // The calls run only in the loop below. Many capture the helpers above by reference, so
        // the table must not outlive this test's body.
        std::function<QString()> call;
        QString expected;
    } cases[] = {
        {"last name", [] { return TCustomerFX::GetLastName(1234); }, "Berg"},
        {"last name absent", [] { return TCustomerFX::GetLastName(99); }, ""},
        {"full name extended", [&] { return fullName(1234, true); }, "true|1234: Anna Berg"},
        {"full name extended, no first name", [&] { return fullName(1235, true); }, "true|1235: Lind"},
        {"full name", [&] { return fullName(1234, false); }, "true|Anna Berg"},
        {"full name, no first name", [&] { return fullName(1235, false); }, "true|Lind"},
        {"full name absent", [&] { return fullName(99, true); }, "false|"},
        {"room owner", [] { return TCustomerFX::GetCustomerRoomOwnerInfo(1234); }, "Anna Berg(1234)"},
        {"room owner, no first name", [] { return TCustomerFX::GetCustomerRoomOwnerInfo(1235); }, "Lind(1235)"},
        {"room owner absent", [] { return TCustomerFX::GetCustomerRoomOwnerInfo(99); }, ""},
        {"language of a null code", [&] { return language(1234); }, "en|45"},
        {"language", [&] { return language(1235); }, "sv|46"},
        {"language absent", [&] { return language(99); }, "|-7"},
        {"guest type", [&] { return number(TCustomerFX::GetCustomerGuestTypeNumber(state, 1234)); }, "21"},
        {"guest type absent", [&] { return number(TCustomerFX::GetCustomerGuestTypeNumber(state, 99)); }, "0"},
        {"split bill", [&] { return number(TCustomerFX::GetCustomerSplitBill(1234)); }, "3"},
        {"split bill absent", [&] { return number(TCustomerFX::GetCustomerSplitBill(99)); }, "-1"},
        {"split bill on a state", [&] { return number(TCustomerFX::GetCustomerSplitBill(state, 1234)); }, "3"},
        {"split bill on a state absent", [&] { return number(TCustomerFX::GetCustomerSplitBill(state, 99)); }, "-1"},
        {"customer type", [&] { return number(int(TCustomerFX::GetCustomerTypeNumber(600))); }, "8"},
        {"chosen type", [&] { return number(int(TCustomerFX::GetChosenType(500))); }, "2"},
        {"purpose code", [&] { return number(TCustomerFX::GetCustomerPurposeCodeNumber(state, 1234)); }, "22"},
        {"purpose code absent", [&] { return number(TCustomerFX::GetCustomerPurposeCodeNumber(state, 99)); }, "0"},
        {"debtor account", [] { return TCustomerFX::GetDebitorAccount(1234); }, "4711"},
        {"debtor account absent", [] { return TCustomerFX::GetDebitorAccount(99); }, ""},
        {"exists", [] { return Text(TCustomerFX::Exists(1234)); }, "true"},
        {"exists absent", [] { return Text(TCustomerFX::Exists(99)); }, "false"},
        {"invoice fee", [] { return Text(TCustomerFX::InvoiceFeeOn(1234)); }, "true"},
        {"invoice fee absent", [] { return Text(TCustomerFX::InvoiceFeeOn(99)); }, "false"},
        {"invoice auto setting", [&] { return number(TCustomerFX::GetInvoiceAutoSettingID(1234)); }, "4"},
        {"invoice auto setting absent", [&] { return number(TCustomerFX::GetInvoiceAutoSettingID(99)); }, "0"},
        {"key code", [] { return TCustomerFX::GetKeyCode(1234); }, "K-77"},
        {"key code absent", [] { return TCustomerFX::GetKeyCode(99); }, ""},
        {"segment and point of sale", [&] { return segmentAndPOS(1234); }, "11|12"},
        {"segment and point of sale absent", [&] { return segmentAndPOS(99); }, "0|0"},
        {"flag D", [&] { return TCustomerFX::GetFlagD(state, 1234); }, "FD-1"},
        {"flag D absent", [&] { return TCustomerFX::GetFlagD(state, 99); }, ""},
        {"company link", [&] { return number(TCustomerFX::GetCompanyLinkNumber(600)); }, "500"},
        {"company link absent", [&] { return number(TCustomerFX::GetCompanyLinkNumber(99)); }, "0"},
        {"PDF conversion", [] { return Text(TCustomerFX::GetPDFConversion(1234)); }, "true"},
        {"PDF conversion absent", [] { return Text(TCustomerFX::GetPDFConversion(99)); }, "false"},
        {"not wanted", [] { return Text(TCustomerFX::GetNotWanted(1234)); }, "true"},
        {"not wanted absent", [] { return Text(TCustomerFX::GetNotWanted(99)); }, "false"},
        {"link info", [&] { return linkInfo(1234); }, "IATA-9|+45 1234"},
        {"link info absent", [&] { return linkInfo(99); }, "|"},
        {"by CVR number, blanks around",
         [&] { return number(TCustomerFX::GetCustomerNumberFromCVRNumber(QStringLiteral(" DK123 "), TChosenType::ctCompany)); },
         "500"},
        {"by CVR number of another type",
         [&] { return number(TCustomerFX::GetCustomerNumberFromCVRNumber(QStringLiteral("DK123"), TChosenType::ctGuest)); },
         "501"},
        {"by CVR number, no such type",
         [&] { return number(TCustomerFX::GetCustomerNumberFromCVRNumber(QStringLiteral("DK123"), TChosenType::ctAgency)); },
         "-1"},
        {"by CVR number absent",
         [&] { return number(TCustomerFX::GetCustomerNumberFromCVRNumber(QStringLiteral("DK999"), TChosenType::ctCompany)); },
         "-1"},
        {"by phone, blanks around",
         [&] { return number(TCustomerFX::GetCustomerNumberFromPhoneNumber(QStringLiteral(" 5555 "), TChosenType::ctGuest)); },
         "1235"},
        {"by phone of another type",
         [&] { return number(TCustomerFX::GetCustomerNumberFromPhoneNumber(QStringLiteral("5555"), TChosenType::ctCompany)); },
         "500"},
        {"by phone absent",
         [&] { return number(TCustomerFX::GetCustomerNumberFromPhoneNumber(QStringLiteral("5555"), TChosenType::ctAgent)); },
         "-1"},
        {"by external id", [&] { return number(TCustomerFX::GetCustomerNumberFromExternalID(QStringLiteral("EXT-1"))); }, "1234"},
        {"by an empty external id", [&] { return number(TCustomerFX::GetCustomerNumberFromExternalID(QString())); }, "500"},
        {"by external id absent", [&] { return number(TCustomerFX::GetCustomerNumberFromExternalID(QStringLiteral("X"))); }, "-1"},
        {"by flag D", [&] { return number(TCustomerFX::GetCustomerNumberFromFlagD(state, QStringLiteral("FD-1"))); }, "1234"},
        {"by flag D absent", [&] { return number(TCustomerFX::GetCustomerNumberFromFlagD(state, QStringLiteral("X"))); }, "-1"},
        {"colour by customer", [&] { return color(1234, TCustomerColorNumber::ccnCustomerNumber); }, "255"},
        {"colour by hotel", [&] { return color(2, TCustomerColorNumber::ccnHotelNumber); }, "16711680"},
        {"colour by hotel 3", [&] { return color(3, TCustomerColorNumber::ccnHotelNumber); }, "65280"},
        {"colour of a hotel number no row has", [&] { return color(8, TCustomerColorNumber::ccnHotelNumber); },
         QString::number(static_cast<int64_t>(clActiveCaption))},
        {"colour of an absent customer", [&] { return color(99, TCustomerColorNumber::ccnCustomerNumber); },
         QString::number(static_cast<int64_t>(clActiveCaption))},
        {"reservation address phones", [&] { return phones(9000, 1); }, "+45 2020|+45 3030|DK"},
        {"reservation address phones, no cell", [&] { return phones(9000, 2); }, "|+46 4040|SE"},
        {"reservation address phones absent", [&] { return phones(9002, 1); }, "||"},
        {"cell", [] { return TCustomerFX::GetCellOrLandlinePhoneNumber(9000, 1); }, "+45 2020"},
        {"cell empty: the phone", [] { return TCustomerFX::GetCellOrLandlinePhoneNumber(9000, 2); }, "+46 4040"},
        {"cell null: the phone", [] { return TCustomerFX::GetCellOrLandlinePhoneNumber(9001, 1); }, "77"},
        {"cell absent", [] { return TCustomerFX::GetCellOrLandlinePhoneNumber(9002, 1); }, ""},
        {"not all checked out (status 5)", [&] { return Text(TCustomerFX::NotAllCheckedOut(state, 1234)); }, "true"},
        {"all checked out (status 6)", [&] { return Text(TCustomerFX::NotAllCheckedOut(state, 1235)); }, "false"},
        {"checked out, address of type 2", [&] { return Text(TCustomerFX::NotAllCheckedOut(state, 500)); }, "false"},
        {"allotment, any hotel", [] { return TCustomerFX::GetCustomerOnAllotment(9, -1); }, "500 Nordlys A/S"},
        {"allotment, hotel 2", [] { return TCustomerFX::GetCustomerOnAllotment(9, 2); }, "500 Nordlys A/S"},
        {"allotment, hotel 3", [] { return TCustomerFX::GetCustomerOnAllotment(9, 3); }, ""},
        {"allotment absent", [] { return TCustomerFX::GetCustomerOnAllotment(8, -1); }, ""},
        {"signature file (group 7)", [] { return Text(TCustomerFX::CustomerHasSignatureFile(1234)); }, "true"},
        {"only a file of group 6", [] { return Text(TCustomerFX::CustomerHasSignatureFile(1235)); }, "false"},
        {"no file", [] { return Text(TCustomerFX::CustomerHasSignatureFile(500)); }, "false"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the name tells which case failed, as all
    // of them report from the same line.
    for (const auto &c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.name;
}

// Covers two rules: a deleted mark does not make a customer disappear for Exists, and a number of
// zero or below is answered without asking the database.
TEST_F(CustomerLookupTable, DeletedMarkAndExistenceOfNoNumberSendNoStatement)
{
    Execute(QStringLiteral("UPDATE Customer SET MARKASDELETED = 1 WHERE CustomerNumber = 1235"));
    EXPECT_TRUE(TCustomerFX::IsCustomerMarkedAsDeleted(1235));
    EXPECT_FALSE(TCustomerFX::IsCustomerMarkedAsDeleted(1234));
    // An absent customer counts as not deleted, so false here does not mean that the customer
    // exists.
    EXPECT_FALSE(TCustomerFX::IsCustomerMarkedAsDeleted(99));
    EXPECT_TRUE(TCustomerFX::Exists(1235));

    // The calls above have sent statements; without this the check at the end would find them.
    Trace().Clear();
    // Both 0 and -1 are tried, since -1 is what several lookups answer when they find no customer,
    // and such a result may be passed straight on.
    for (const int32_t number : {0, -1}) {
        EXPECT_FALSE(TCustomerFX::Exists(number)) << number;
        EXPECT_FALSE(TCustomerFX::IsCustomerMarkedAsDeleted(number)) << number;
        EXPECT_EQ(TCustomerFX::GetDebitorAccount(number), QString()) << number;
    }
    EXPECT_EQ(Statements(), QStringList());
}

// Compares the sent text character by character, including blanks before line ends and the leading
// comment, so any change to how a statement is put together shows here.
TEST_F(CustomerLookupTable, LookupsSendTheirStatements)
{
    // The signature file statement is traced with its parameter names, while the others carry the
    // numbers in the text. The two allotment cases differ in one line: hotel 2 adds a condition on
    // HotelNumber, and -1 leaves it out.
    const struct
    {
        const char *name;
        std::function<void()> call;
        QString statement;
    } cases[] = {
        {"debtor account", [] { TCustomerFX::GetDebitorAccount(1234); },
         "/*TCustomerFX.GetDebitorAccount*/SELECT DebtorAccount FROM [Customer] WITH (NOLOCK) WHERE CustomerNumber=1234"},
        {"signature file", [] { TCustomerFX::CustomerHasSignatureFile(1234); },
         "SELECT COUNT(*)\nFROM Attachment WITH (NOLOCK)\nINNER JOIN CustomerAttachmentXTab WITH (NOLOCK) ON "
         "Attachment.AttachmentNumber = CustomerAttachmentXTab.AttachmentNumber\nWHERE "
         "CustomerAttachmentXTab.CustomerNumber = :pCustomerNumber\n  AND Attachment.FileGroup = :pFileGroup"},
        {"not all checked out", [] { TCustomerFX::NotAllCheckedOut(TXState::GetDefaultState(), 1234); },
         "SELECT COUNT (*) \nFROM RESERVATIONADDRESS RA (NOLOCK) \n  JOIN RESERVATIONADDRESSXTAB RAX (NOLOCK) ON "
         "RA.ADDRESSNUMBER = RAX.ADDRESSNUMBER \n    AND RA.ADDRESSTYPE = 1 AND ISNULL(RA.LINK, 0) = 1234\n  JOIN "
         "RESERVATIONS R (NOLOCK) ON RAX.REFERENCENUMBER = R.REFERENCENUMBER \n    AND RAX.GUESTNUMBER = R.GUESTNUMBER "
         "AND R.STATUS < 6 "},
        {"allotment", [] { TCustomerFX::GetCustomerOnAllotment(9, 2); },
         "/*TCustomerFX.GetCustomerOnAllotment*/ \nSELECT Customer.CustomerNumber, Customer.LastName \nFROM Customer "
         "WITH (NOLOCK) \n  JOIN CustomerAllotmentsXTab WITH (NOLOCK) ON CustomerAllotmentsXTab.CustomerNumber = "
         "Customer.CustomerNumber \nWHERE ISNULL(Customer.MarkAsDeleted, 0) = 0 \n  AND "
         "CustomerAllotmentsXTab.AllotmentNumber = 9\n  AND CustomerAllotmentsXTab.HotelNumber = 2"},
        {"allotment, any hotel", [] { TCustomerFX::GetCustomerOnAllotment(9, -1); },
         "/*TCustomerFX.GetCustomerOnAllotment*/ \nSELECT Customer.CustomerNumber, Customer.LastName \nFROM Customer "
         "WITH (NOLOCK) \n  JOIN CustomerAllotmentsXTab WITH (NOLOCK) ON CustomerAllotmentsXTab.CustomerNumber = "
         "Customer.CustomerNumber \nWHERE ISNULL(Customer.MarkAsDeleted, 0) = 0 \n  AND "
         "CustomerAllotmentsXTab.AllotmentNumber = 9"},
        {"reservation address phones", [] { TCustomerFX::GetReservationAddressPhoneNumber(9000, 2); },
         "/*TCustomerFX.GetReservationAddressPhoneNumber*/ \nSELECT ReservationAddress.Cell, ReservationAddress.Phone, "
         "ReservationAddress.CountryCode \nFROM Reservations WITH (NOLOCK) \n  JOIN ReservationAddressXTab WITH (NOLOCK) "
         "ON ReservationAddressXTab.ReferenceNumber = Reservations.ReferenceNumber \n    AND "
         "ReservationAddressXTab.GuestNumber = Reservations.GuestNumber \n  JOIN ReservationAddress WITH (NOLOCK) ON "
         "ReservationAddress.AddressNumber = ReservationAddressXTab.AddressNumber \n    AND "
         "ReservationAddress.AddressType = 1 \nWHERE Reservations.ReferenceNumber = 9000 AND Reservations.GuestNumber = 2"},
    };
    // Done before the loop so that nothing sent while connecting lands in the trace of the first
    // case.
    TCustomerFX::Exists(1234); // connects
    for (const auto &c : cases) {
        // Each case starts with an empty trace, as the comparison is with the whole list and not
        // with its last entry.
        Trace().Clear();
        c.call();
        // A list of one entry also proves that the lookup sends a single statement, with no
        // further query before or after it.
        EXPECT_EQ(Statements(), QStringList{c.statement}) << c.name;
    }
}

} // namespace
