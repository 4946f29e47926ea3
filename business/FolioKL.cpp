/*
 * Fills the global tables of texts and columns that folio code reads by position: type captions,
 * transaction field names, column descriptions and result messages. Initialization fills the four
 * tables at start-up, then registers a handler whose Reload loads the translated texts again;
 * Finalization blanks the entries. Two kinds of text are kept apart: fixed literals, which are set
 * once, and texts marked for translation in the context FolioKL, which can be loaded any number of
 * times. Position is the only link between an entry and its meaning, so the order of each list
 * matters as much as its content.
 */
#include "business/FolioKL.h"

#include "business/ConstantArrays.h"

#include "schema/OrvantaFX.h"
#include "schema/tables/FolioRestResTableChairsXTabDef.h"
#include "schema/tables/FoliosDef.h"
#include "schema/tables/InvoiceDef.h"
#include "schema/tables/ReservationAddressDef.h"
#include "schema/tables/ReservationsDef.h"
#include "schema/tables/RoomsDef.h"

// One caption per folio type, indexed by the enumeration value. The length comes from EnumCount of
// TFolioType, so a new type changes the size of this table and needs its caption in
// Initialization. Until Initialization has run, the entries exist but are null strings.
TEnumArray<TFolioType, QString> FolioTypeCaptions;
// Indexed by plain number, with no enumeration to check the positions. The 38 here and the list in
// Initialization have to be changed together.
std::array<QString, 38> FolioTransactionFieldNames;
// The length 28 is also what the caption list is checked against at compile time. A new column
// therefore takes three edits: this number, a caption in ColumnCaptions and an entry in
// LoadColumns, the last two at the same position.
std::array<TColumnProperty, 28> FolioColumns;
// Indexed by result code. The stored texts may still contain placeholders such as %s or %d, so
// code that shows a message has to fill in the values first.
TEnumArray<TResultCodeFolio, QString> FolioResultMessages;

namespace {

// Must stay equal to the literal "FolioKL" written in each QT_TRANSLATE_NOOP of this unit. Qt's
// extraction tool reads the context from the macro and needs a literal there, while the lookup at
// run time uses this constant; if the two differ, the translations are filed under a context that
// is not searched.
constexpr const char *Context = "FolioKL";

// Starts from the English source texts on each call and not from what the table holds. That lets
// both Initialization and Reload use it, and a second call does not try to translate text that is
// already translated.
void LoadMessages()
{
    // The order is that of TResultCodeFolio. Counting from 0, the text for ordinal 4 is "The Email
    // is empty" and ordinal 9 is rcfReceiptTemplate; a text inserted above them without a matching
    // code would move each later message to the wrong code. Entries without a text must stay,
    // since they hold the place of their code. The macro only marks a string and yields it
    // unchanged, so the wording itself is the lookup key: changing a letter or a \r detaches the
    // existing translations. Translations have to keep the placeholders in number, kind and order,
    // for example the two %d of ordinal 3.
    LoadResources(FolioResultMessages, Context, {
        QT_TRANSLATE_NOOP("FolioKL", "Function have not performed. Unknown reason."),
        QT_TRANSLATE_NOOP("FolioKL", "Type a companyform (CF)."),
        QT_TRANSLATE_NOOP("FolioKL", "The Hotel and Customer EAN Number must contain %s numeric characters."),
        QT_TRANSLATE_NOOP("FolioKL", "The Hotel and Customer EAN Number must contain from %d to %d numeric characters. "
                                     "If Customer EAN invalid Org No is used, which is also empty now"),
        QT_TRANSLATE_NOOP("FolioKL", "The Email is empty"),
        QT_TRANSLATE_NOOP("FolioKL", "Customer (Address) update not allowed by already written bill.\r"
                                     "Cancel bill to update address info."),
        QT_TRANSLATE_NOOP("FolioKL", "Type a lastname."),
        QT_TRANSLATE_NOOP("FolioKL", "Payment on Customer.Address definition is missing."),
        QT_TRANSLATE_NOOP("FolioKL", "The customer does not exist."),
        "", // rcfReceiptTemplate
        QT_TRANSLATE_NOOP("FolioKL", "The receipt containing credit card transactions can not be cancelled."),
        QT_TRANSLATE_NOOP("FolioKL", "The receipt can only be cancelled at the same day as printed."),
        QT_TRANSLATE_NOOP("FolioKL", "Related Invoice found. Action not allowed."),
        QT_TRANSLATE_NOOP("FolioKL", "Missing \"Bank Creditor number\" (Hotelsetup/Basic/Name & Address) needed for "
                                     "creation of \"ledger invoice identifikation (FI)\" number!\r"
                                     "Please contact your administrator within normal working hours."),
        QT_TRANSLATE_NOOP("FolioKL", "Balance and Tax accounts Total = %f differ from Result accounts Total=%f "
                                     "(Folio=%d, Receipt=%d)"),
        "", // rcfReceiptMailSendErr
        QT_TRANSLATE_NOOP("FolioKL", "Action not possible while receipt write is ongoing. Proceed by: Wait to finish, "
                                     "Aprove or Cancel receipt. Reopen Folio. Restart Cashier"),
        QT_TRANSLATE_NOOP("FolioKL", "Current user have restricted access rights to perform chosen function"),
        QT_TRANSLATE_NOOP("FolioKL", "Debit card not allowed. Only credit posts possible"),
        QT_TRANSLATE_NOOP("FolioKL", "Unable to complete. Reason: there are still some charged open credit card "
                                     "transactions.\rCancel or print of the bill on this reference needed before you "
                                     "can proceed."),
        QT_TRANSLATE_NOOP("FolioKL", "No Card to Cancel!\r(No transactions or all transactions are closed)"),
        QT_TRANSLATE_NOOP("FolioKL", "Open Credit Card Transactions still exists.\rSales folio can not be closed "
                                     "before the credit card(s) are all cancelled or checked out!"),
        QT_TRANSLATE_NOOP("FolioKL", "Unable to create folio. Possible cause: Reservation (address) is locked!"),
        QT_TRANSLATE_NOOP("FolioKL", "Creating new invoice on the chosen customer type not allowed!"),
        "", // rcfCCTCheckout
        QT_TRANSLATE_NOOP("FolioKL", "FCU not ready/attached. Fiscal payment require FCU to be available/present."),
        "", // rcfFcuNotReady
        QT_TRANSLATE_NOOP("FolioKL", "The fiscal printer is locked by another user."),
        QT_TRANSLATE_NOOP("FolioKL", "The fiscal printer is locked on terminal '%s' by program '%s'.\r\r"
                                     "(spid %s; hpid %s)\rThe printer is not avialible at the moment, please try "
                                     "later again."),
        QT_TRANSLATE_NOOP("FolioKL", "Cancel to complete fiscal payment by balancing the folio and writing receipt.\r"
                                     "Proceeding with close action will remove the incomplete fiscal payment and all "
                                     "following transactions."),
        QT_TRANSLATE_NOOP("FolioKL", "Creating Fiscal Printer document aborted. Maximum of 40 lines of ware "
                                     "transactions exceeded."),
        QT_TRANSLATE_NOOP("FolioKL", "Cash Drawer is Open or Unavailable. Please close or connect Drawer and retry "
                                     "your last action."),
        QT_TRANSLATE_NOOP("FolioKL", "Fiscal printer allows one copy only and it is already registrated printed."),
        QT_TRANSLATE_NOOP("FolioKL", "Reprint on receipts containing fiscal payments not allowed"),
        QT_TRANSLATE_NOOP("FolioKL", "New Transactions on closed folios not possible."),
        QT_TRANSLATE_NOOP("FolioKL", "Action not allowed while folio is read only"),
        "", // rcfFolioRollback
        QT_TRANSLATE_NOOP("FolioKL", "System is setup not to allow the chosen customer type."),
        QT_TRANSLATE_NOOP("FolioKL", "Not allowed during separate bookeeping and folio instance hotel differs from "
                                     "login hotel."),
        QT_TRANSLATE_NOOP("FolioKL", "The user is required to login to perform the action."),
        "", // rcfKitchen
        QT_TRANSLATE_NOOP("FolioKL", "Kitchen printer required."),
        QT_TRANSLATE_NOOP("FolioKL", "Kitchen printer handler is undefined."),
        QT_TRANSLATE_NOOP("FolioKL", "The source folio/reservation belongs to hotel '%s'.\rThe destination "
                                     "folio/reservation belongs to hotel '%s'.\rYou are logged on hotel '%s'.\r\r"
                                     "Please log on the folio/reservation hotel to perform the action.\r(Move between "
                                     "hotels is not allowed if bookkeeping per hotel is enabled)\r(Soft yellow "
                                     "background color indicate that the area is read only)."),
        QT_TRANSLATE_NOOP("FolioKL", "Moving Ledger or Voucher transactions to a non Customer related folio is not "
                                     "allowed.\rThe operation is aborted"),
        QT_TRANSLATE_NOOP("FolioKL", "This is a dayroom. No charging has been done.\rDo you wish to do this now?"),
        QT_TRANSLATE_NOOP("FolioKL", "Payment not granted"),
        QT_TRANSLATE_NOOP("FolioKL", "Cause CreditCardFee ware in Fees Waregroup is missing the creditcard fee will "
                                     "not be posted.\rPlease setup the Fees waregroup in management or remove the fee "
                                     "amount from creditcard to remove this warning."),
        QT_TRANSLATE_NOOP("FolioKL", "Payment by credit card type not found. Credit card client auto deactivated by "
                                     "the system."),
        QT_TRANSLATE_NOOP("FolioKL", "Debit credit card is restricted!\r(optional rule in HotelSetup)"),
        QT_TRANSLATE_NOOP("FolioKL", "Unable to Charge Credit Card."),
        QT_TRANSLATE_NOOP("FolioKL", "Unable to Checkout Card."),
        QT_TRANSLATE_NOOP("FolioKL", "Credit limit reached."),
        QT_TRANSLATE_NOOP("FolioKL", "Payment denied by setup"),
        QT_TRANSLATE_NOOP("FolioKL", "Folio balance is greater than used payment."),
        QT_TRANSLATE_NOOP("FolioKL", "Payment not allowed caused by \"Force customer on Invoice option\""),
        QT_TRANSLATE_NOOP("FolioKL", "Address"),
        QT_TRANSLATE_NOOP("FolioKL", "City"),
        QT_TRANSLATE_NOOP("FolioKL", "Last name"),
        QT_TRANSLATE_NOOP("FolioKL", "Zipcode"),
        QT_TRANSLATE_NOOP("FolioKL", "Old ledger balance discovered. To proceed, remove ledger payments made before "
                                     "today."),
        QT_TRANSLATE_NOOP("FolioKL", "Ledger payment required."),
        QT_TRANSLATE_NOOP("FolioKL", "Payment not allowed caused by \"Force Customer.DebtorAccount option\""),
        QT_TRANSLATE_NOOP("FolioKL", "Action is not possible while charge payment is ongoing. Please wait on payment "
                                     "to finish."),
        QT_TRANSLATE_NOOP("FolioKL", "Deposit is not allowed on a %s reservation"),
        "", // rcfPaymentLoyalty
        "", // rcfPrintDevice
        "", // rcfPrintDeviceWindows
        QT_TRANSLATE_NOOP("FolioKL", "A linked guest reservation could not be found."),
        "", // rcfReservationLinkedOpen
        "", // rcfReservationMainOpen
        QT_TRANSLATE_NOOP("FolioKL", "Item not found in reservation departure collection"),
        "", // rcfReservationSaveRequired
        "", // rcfReservationCheckoutError
        QT_TRANSLATE_NOOP("FolioKL", "Subreservations need to be checked out first."),
        "", // rcfSomeCCTOpen
        QT_TRANSLATE_NOOP("FolioKL", "Unable to checkout the reservation.\rPlease remove the remaining table "
                                     "reservations (cancel table reservations if not needed)."),
        QT_TRANSLATE_NOOP("FolioKL", "Transaction accounts on folio %d are not in balance."),
        QT_TRANSLATE_NOOP("FolioKL", "You cannot Checkout. All folios need to be in balance."),
        QT_TRANSLATE_NOOP("FolioKL", "EInvoice totals not in balance. Possible cause: receipt layout. Contact your "
                                     "System Administrator"),
        QT_TRANSLATE_NOOP("FolioKL", "The folio is closed and contains unprinted transactions. The folio need to be "
                                     "settled.\rDo you wish to print the bill now?"),
        QT_TRANSLATE_NOOP("FolioKL", "You can not perform the action because there are still unprinted transactions "
                                     "on the %s."),
        QT_TRANSLATE_NOOP("FolioKL", "Action cancelled because unprinted transactions are discovered.\r(Zero price "
                                     "transactions can by enabling a basic setting be ignored)\r(Invoice printed "
                                     "required on OutOfHouse, NoShow and Cancelled reservations)"),
        QT_TRANSLATE_NOOP("FolioKL", "Selection consisting of items from several views or none, is invalid."),
        QT_TRANSLATE_NOOP("FolioKL", "Unable to create transaction in database"),
        QT_TRANSLATE_NOOP("FolioKL", "Unable to create transaction. Validation not passed"),
        "", // rcfValidateInvoice
        "", // rcfXPMS
        QT_TRANSLATE_NOOP("FolioKL", "Consumption not charged since %s. Proceed with checkout?"),
        QT_TRANSLATE_NOOP("FolioKL", "Recieved Deposit transaction changes require the reservation to be inhouse or "
                                     "outofhouse"),
        QT_TRANSLATE_NOOP("FolioKL", "Attention person is required by eInvoice"),
        QT_TRANSLATE_NOOP("FolioKL", "Invoice Number (identifier) is required by eInvoice"),
        QT_TRANSLATE_NOOP("FolioKL", "Either Hotel.KID or Customer.Debitor No. are required by E-Invoice"),
        QT_TRANSLATE_NOOP("FolioKL", "Hotel Bank Account is required by E-Invoice. Flag A and B in "
                                     "SalesChannel/Hotel is used for the purpose."),
        QT_TRANSLATE_NOOP("FolioKL", "Error Global Gift Certificate"),
        QT_TRANSLATE_NOOP("FolioKL", "Unable to perform requested operation. Contact your System Administrator (Look "
                                     "in Logs for details)"),
        QT_TRANSLATE_NOOP("FolioKL", "Payment not accessible from current department. Login to an department with "
                                     "access rigts to (counter)post payment (setup in Managment.Ware.CD field)."),
        QT_TRANSLATE_NOOP("FolioKL", "Action is not possible while listed required sideorders are ongoing (%s)"),
        "", // rcfBonusConfirmation
        "", // rcfBonusWarning
        QT_TRANSLATE_NOOP("FolioKL", "Unable to retrieve data"),
        "", // rcfGeneral
    });
}

// The captions of FolioColumns, in column order.
constexpr const char *ColumnCaptions[] = {
    QT_TRANSLATE_NOOP("FolioKL", "Hotel name"),
    QT_TRANSLATE_NOOP("FolioKL", "Bill"),
    QT_TRANSLATE_NOOP("FolioKL", "Invoice"),
    QT_TRANSLATE_NOOP("FolioKL", "Folio"),
    QT_TRANSLATE_NOOP("FolioKL", "Open"),
    QT_TRANSLATE_NOOP("FolioKL", "Refer."),
    QT_TRANSLATE_NOOP("FolioKL", "Gst"),
    QT_TRANSLATE_NOOP("FolioKL", "Rm"),
    QT_TRANSLATE_NOOP("FolioKL", "Cust."),
    QT_TRANSLATE_NOOP("FolioKL", "First name"),
    QT_TRANSLATE_NOOP("FolioKL", "Last name"),
    QT_TRANSLATE_NOOP("FolioKL", "Address"),
    QT_TRANSLATE_NOOP("FolioKL", "Zip"),
    QT_TRANSLATE_NOOP("FolioKL", "City"),
    QT_TRANSLATE_NOOP("FolioKL", "Phone"),
    QT_TRANSLATE_NOOP("FolioKL", "Table"),
    QT_TRANSLATE_NOOP("FolioKL", "Chair"),
    QT_TRANSLATE_NOOP("FolioKL", "Arrival Date"),
    QT_TRANSLATE_NOOP("FolioKL", "Departure Date"),
    QT_TRANSLATE_NOOP("FolioKL", "Date"),
    QT_TRANSLATE_NOOP("FolioKL", "Owner House No"),
    QT_TRANSLATE_NOOP("FolioKL", "Cpr. No"),
    QT_TRANSLATE_NOOP("FolioKL", "Debtor No"),
    QT_TRANSLATE_NOOP("FolioKL", "EAN No"),
    QT_TRANSLATE_NOOP("FolioKL", "Debtor Acc."),
    QT_TRANSLATE_NOOP("FolioKL", "Status"),
    QT_TRANSLATE_NOOP("FolioKL", "Balance"),
    QT_TRANSLATE_NOOP("FolioKL", "AltRes"),
};
// Guards the loop in LoadColumnCaptions, which takes its limit from FolioColumns and would read
// past the end of a shorter caption list. Only the count is compared, 28 against 28; two captions
// in swapped places still compile.
static_assert(std::size(ColumnCaptions) == std::tuple_size_v<decltype(FolioColumns)>);

// Sets the caption and leaves the other members of each column as they are, so a reload keeps
// widths or other settings changed since start-up. Expects LoadColumns to have put the columns in
// place.
void LoadColumnCaptions()
{
    // The same index serves both lists: at i = 11 the column with field RA.Address1 gets the
    // caption "Address". That source text, like "City" and "Last name", also occurs among the
    // result messages; with the same context and the same text, Qt keeps one translation for both
    // uses.
    for (std::size_t i = 0; i < FolioColumns.size(); ++i)
        FolioColumns[i].Caption = ResourceText(Context, ColumnCaptions[i]);
}

// Builds a column without a caption, which LoadColumnCaptions adds later by position. AField may
// be empty, as it is for the folio number and the table and chair numbers; AFieldName is given for
// all the columns.
TColumnProperty FolioColumn(const QString &AField, const QString &AFieldName)
{
    TColumnProperty column;
    column.Field = AField;
    column.FieldName = AFieldName;
    // Each column starts with this value, and nothing later in this unit changes it.
    column.Width = -1;
    return column;
}

// Runs once, from Initialization, because field names do not depend on the language. Reload leaves
// this step out: building the columns anew would also discard changes made to them in the
// meantime.
void LoadColumns()
{
    // The schema has to be available before Initialization runs. The table definitions below are
    // dereferenced at once, without a test for null, and the references are used only within this
    // function.
    const TOrvantaDef &schema = SchemaObject();
    const TInvoiceDef &invoice = *schema.Invoice();
    const TFoliosDef &folios = *schema.Folios();
    const TRoomsDef &rooms = *schema.Rooms();
    const TReservationAddressDef &address = *schema.ReservationAddress();
    const TFolioRestResTableChairsXTabDef &chairs = *schema.FolioRestResTableChairsXTab();
    const TReservationsDef &reservations = *schema.Reservations();
    // The position must match ColumnCaptions: entry 7, RM.Number, belongs to "Rm", and entry 27,
    // RR.AltResNo, to "AltRes". The two names of an entry can differ, so one can't be derived from
    // the other: C.LastName goes with HotelName, I.CreatedDate with DateTimeStamp and
    // RA.CompanyForm with EanNo. The first of these also keeps the hotel's name apart from
    // RA.LastName in entry 10.
    SetEntries(FolioColumns, {
        FolioColumn(QStringLiteral("C.LastName"), QStringLiteral("HotelName")),
        FolioColumn(QStringLiteral("I.BillNumber"), SchemaColumn(invoice, TInvoiceDef::BillNumber())),
        FolioColumn(QStringLiteral("I.InvoiceNumber"), SchemaColumn(invoice, TInvoiceDef::InvoiceNumber())),
        FolioColumn(QString(), SchemaColumn(folios, TFoliosDef::FolioNumber())),
        FolioColumn(QString(), SchemaColumn(folios, TFoliosDef::OpenFolio())),
        FolioColumn(QString(), SchemaColumn(folios, TFoliosDef::ReferenceNumber())),
        FolioColumn(QString(), SchemaColumn(folios, TFoliosDef::GuestNumber())),
        FolioColumn(QStringLiteral("RM.Number"), SchemaColumn(rooms, TRoomsDef::Number())),
        FolioColumn(QStringLiteral("RA.Link"), SchemaColumn(address, TReservationAddressDef::LINK())),
        FolioColumn(QStringLiteral("RA.FirstName"), SchemaColumn(address, TReservationAddressDef::FIRSTNAME())),
        FolioColumn(QStringLiteral("RA.LastName"), SchemaColumn(address, TReservationAddressDef::LASTNAME())),
        FolioColumn(QStringLiteral("RA.Address1"), SchemaColumn(address, TReservationAddressDef::ADDRESS1())),
        FolioColumn(QStringLiteral("RA.Zipcode"), SchemaColumn(address, TReservationAddressDef::ZIPCODE())),
        FolioColumn(QStringLiteral("RA.City"), SchemaColumn(address, TReservationAddressDef::CITY())),
        FolioColumn(QStringLiteral("RA.Phone"), SchemaColumn(address, TReservationAddressDef::PHONE())),
        FolioColumn(QString(), SchemaColumn(chairs, TFolioRestResTableChairsXTabDef::TableNumber())),
        FolioColumn(QString(), SchemaColumn(chairs, TFolioRestResTableChairsXTabDef::ChairNumber())),
        FolioColumn(QStringLiteral("RR.ArrivalDate"), QStringLiteral("ArrivalDate")),
        FolioColumn(QStringLiteral("RR.DepartureDate"), QStringLiteral("DepartureDate")),
        FolioColumn(QStringLiteral("I.CreatedDate"), QStringLiteral("DateTimeStamp")),
        FolioColumn(QStringLiteral("OH.Number"), QStringLiteral("OwnerHouseNo")),
        FolioColumn(QStringLiteral("CPR.MemberCardNumber"), QStringLiteral("CprNo")),
        FolioColumn(QStringLiteral("CPR.ExternDebitorNumber"), QStringLiteral("DebtorNo")),
        FolioColumn(QStringLiteral("RA.CompanyForm"), QStringLiteral("EanNo")),
        FolioColumn(QStringLiteral("CPR.DebtorAccount"), QStringLiteral("DebtorAccount")),
        FolioColumn(QStringLiteral("RR.Status"), SchemaColumn(reservations, TReservationsDef::Status())),
        FolioColumn(QStringLiteral("Balance"), QStringLiteral("Balance")),
        FolioColumn(QStringLiteral("RR.AltResNo"), QStringLiteral("AltResId")),
    });
    // Has to follow SetEntries. The entries built above carry no caption, so captions loaded
    // earlier would be overwritten with blanks.
    LoadColumnCaptions();
}

} // namespace

// Repeats just the steps whose result depends on the translation. Type captions and transaction
// field names are plain literals, and the field names of the columns stay fixed, so none of them
// is touched here. Strings copied out of the tables earlier keep their old text.
void TFolioRAH::Reload()
{
    LoadMessages();
    LoadColumnCaptions();
}

namespace FolioKL {

// Has to run before other code reads the tables. The filling happens here and not in the
// definitions of the globals because it needs the schema and the translations, whose readiness the
// order of static initialization would not guarantee.
void TUnitController::Initialization()
{
    // In the order of TFolioType: ordinal 0 reads "None", ordinal 3 "Room" and ordinal 7 "Invalid
    // Reservation". These captions are not marked for translation and stay English after a reload.
    SetLiterals(FolioTypeCaptions,
                {u"None", u"Sales", u"Invoice", u"Room", u"Hall", u"Table", u"Main", u"Invalid Reservation"});
    // These are names and not display texts, so their spelling has to be kept exactly. Similar
    // ones are separate entries: UserID is at position 10 and UserIdNumber at 37, FkDepartment at
    // 30 and FK_DepartmentNumber at 36. New names belong at the end, so that existing positions
    // stay valid.
    SetLiterals(FolioTransactionFieldNames,
                {u"State", u"Date", u"Grp", u"No", u"Text", u"Note", u"Pcs", u"Price", u"Total", u"Bill", u"UserID",
                 u"LastName", u"Personel", u"Departments", u"Customer", u"FolioNumber", u"MovedFolioNr",
                 u"WareNumber", u"HotelCustomerNumber", u"MovedDeleted", u"ShowOnBillFlag", u"MGTN", u"PWLN",
                 u"PaymentType", u"KSN", u"GlobalTransactionNumber", u"TransactionNumber", u"DepositfollowupNumber",
                 u"RealDate", u"WaregroupPayment", u"FkDepartment", u"FkInvoice", u"PrintZeroPrice", u"BillDate",
                 u"ShowDeleted", u"ShowMoved", u"FK_DepartmentNumber", u"UserIdNumber"});
    LoadMessages();
    LoadColumns();
    // Comes last, so that the tables are complete before the handler can be reached. No pointer is
    // kept here; from now on the handler is reachable only through the shared list.
    TRessourceHandlerList::Shared()->Add(new TFolioRAH);
}

// The arrays have a fixed length, so they keep their elements and an index stays in range; what is
// gone is the content. Code that still needs a caption or a message has to read it before this
// call.
void TUnitController::Finalization()
{
    // The tables are globals, so without these calls their contents would last until static
    // objects are destroyed at program exit. The four calls do not depend on each other, and their
    // order is free.
    EmptyEntries(FolioTypeCaptions);
    EmptyEntries(FolioTransactionFieldNames);
    EmptyEntries(FolioColumns);
    EmptyEntries(FolioResultMessages);
}

} // namespace FolioKL
