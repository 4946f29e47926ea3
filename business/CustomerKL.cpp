/*
 * Fills and empties the program-wide arrays that give customer types, genders, statuses, the
 * search grid and the search form their texts and defaults. Initialization loads everything once
 * and then registers a TCustomerRAH, whose Reload renews only the two arrays that hold translated
 * texts. The grid columns are built from a constant table, with the names of database columns
 * looked up in the schema object. Readers find entries by position, so the order of each list is
 * part of its meaning. After Finalization the arrays keep their size but hold empty entries.
 */
#include "business/CustomerKL.h"

#include "business/ConstantArrays.h"

#include "schema/OrvantaFX.h"

TEnumArray<TChosenType, QString> CustomerTypeCaptions;
TEnumArray<TChosenType, QString> CustomerTypeImageNames;
std::array<QString, 7> CustomerGenderTitles;
std::array<QString, 1> CustomerNameOrderCaptions;
std::array<QString, 16> CustomerFieldCaptions;
std::array<QString, 10> CustomerStatusCaptions;
TEnumArray<TMailAddressType, QString> CustomerMailTypeCaptions;
std::array<QString, 6> CustomerLocationTypeCaptions;
std::array<QString, 3> CustomerSendByCaptions;
std::array<TColumnProperty, 50> CustomerSearchColumns;
std::array<TSlideGroupDefault, 20> CustomerSearchDefaults;

namespace {

// QT_TRANSLATE_NOOP needs a literal for the translation tools, so the name is repeated in each use
// and must stay equal to this one; otherwise the lookup searches a different context and finds no
// translation.
constexpr const char *Context = "CustomerKL";

// Shared by start-up and Reload, so a text that must follow the language belongs here and not in
// Initialization.
void LoadReloadedArrays()
{
    // The position is the location type, so "Hotel" must stay third to remain the caption of type
    // 2. A new caption goes at the end, together with a larger array.
    LoadResources(CustomerLocationTypeCaptions, Context,
                  {QT_TRANSLATE_NOOP("CustomerKL", "Place"), QT_TRANSLATE_NOOP("CustomerKL", "Bed & Breakfast"),
                   QT_TRANSLATE_NOOP("CustomerKL", "Hotel"), QT_TRANSLATE_NOOP("CustomerKL", "Summer house/Cottage"),
                   QT_TRANSLATE_NOOP("CustomerKL", "Region"), QT_TRANSLATE_NOOP("CustomerKL", "Camping")});
    LoadResources(CustomerSendByCaptions, Context,
                  {QT_TRANSLATE_NOOP("CustomerKL", "None"), QT_TRANSLATE_NOOP("CustomerKL", "email address"),
                   QT_TRANSLATE_NOOP("CustomerKL", "EAN no.")});
}

// One column of the search grid: Field, the name of a computed or constant column (empty for
// a database column "Orvanta.<table>.<column>", whose name the schema object gives) and the
// width.
struct TSearchColumn
{
    const char16_t *Field;
    // Null marks a database column and makes LoadSearchColumns take Field apart to find the name.
    const char16_t *FieldName;
    int32_t Width;
};

// The order here is the order of CustomerSearchColumns: entry i fills column i. Inserting a row
// shifts the index of those after it.
constexpr TSearchColumn SearchColumns[] = {
    {u"Orvanta.Customer.MarkAsDeleted", nullptr, 48},
    {u"Orvanta.ReservationAddress.Link", nullptr, 48},
    {u"LinkLevel", u"LinkLevel", 36},
    {u"Orvanta.Customer.CustomerNumber", nullptr, 48},
    {u"Orvanta.Customer.CustomerTypeNumber", nullptr, 36},
    {u"MemField_FullName", u"FullName", 128},
    {u"Orvanta.Customer.Title", nullptr, 36},
    {u"Orvanta.Customer.FirstName", nullptr, 96},
    {u"Orvanta.Customer.LastName", nullptr, 96},
    {u"Orvanta.Customer.Address1", nullptr, 96},
    {u"Orvanta.Customer.Address2", nullptr, 80},
    {u"Orvanta.Customer.Address3", nullptr, 80},
    {u"Orvanta.Customer.ZipCodeOverWrite", nullptr, 48},
    {u"Orvanta.Customer.CityOverWrite", nullptr, 60},
    {u"Orvanta.Countries.CountryCode", nullptr, 24},
    {u"Orvanta.Countries.CountryName", nullptr, 60},
    {u"Orvanta.Customer.PhoneNumber", nullptr, 60},
    {u"Orvanta.Customer.CellPhoneNumber", nullptr, 60},
    {u"Orvanta.MailAddresses.MailAddress", nullptr, 80},
    {u"Orvanta.Customer.WWWAddress", nullptr, 80},
    {u"Orvanta.Customer.CompanyNumber", nullptr, 92},
    {u"Orvanta.Customer.IATANumber", nullptr, 92},
    {u"Orvanta.CustomerEANS.EAN", nullptr, 92},
    {u"Orvanta.Customer.ExternDebitorNumber", nullptr, 92},
    {u"Orvanta.Customer.DebtorAccount", nullptr, 92},
    {u"constSplitBill", u"SplitBill", 92},
    {u"constPayment", u"Payment", 60},
    {u"Orvanta.Personel.UserIdCode", nullptr, 60},
    {u"Orvanta.Customer.FlagA", nullptr, 36},
    {u"Orvanta.Customer.FlagB", nullptr, 36},
    {u"Orvanta.Customer.FlagC", nullptr, 36},
    {u"Orvanta.Customer.FlagD", nullptr, 36},
    {u"Orvanta.Customer.MemberCardNumber", nullptr, 50},
    {u"Orvanta.Card.CardString", nullptr, 50},
    {u"MemField_OwnerRoomNumber", u"OwnerRoomNumber", 48},
    {u"MemField_Segment", u"Segments1", 48},
    {u"MemField_POS", u"PointOfSale", 48},
    {u"MemField_Purpose", u"Purpose", 48},
    {u"MemField_GuestType", u"GuestTypes1", 48},
    {u"MemField_Note1", u"Note1", 48},
    {u"MemField_Note2", u"Note2", 48},
    {u"MemField_Note3", u"Note3", 48},
    {u"MemField_InetLogin", u"InetLogin", 80},
    {u"MemField_InetPassword", u"InetPassword", 80},
    {u"Orvanta.Customer.NBDate", nullptr, 50},
    {u"Orvanta.Customer.FaxNumber", nullptr, 50},
    {u"constGDPRMail", u"GDPRMail", 112},
    {u"constGDPRAction", u"GDPRAction", 112},
    {u"constDepersonalised", u"Depersonalised", 50},
    {u"Orvanta.Customer.HotelNumber", nullptr, 48},
};
// LoadSearchColumns uses the table's index on the 50 entries of CustomerSearchColumns without a
// check of its own, so a row added here without enlarging that array must fail to compile.
static_assert(std::size(SearchColumns) == 50);

void LoadSearchColumns()
{
    const TOrvantaDef &schema = SchemaObject();
    for (std::size_t i = 0; i < std::size(SearchColumns); ++i) {
        const TSearchColumn &entry = SearchColumns[i];
        TColumnProperty &column = CustomerSearchColumns[i];
        // Starting from a default column keeps nothing of an earlier load, such as a sort order.
        column = TColumnProperty();
        column.Field = QString::fromUtf16(entry.Field);
        column.Width = entry.Width;
        if (entry.FieldName) {
            column.FieldName = QString::fromUtf16(entry.FieldName);
        } else {
            // "Orvanta.Customer.LastName" gives the parts "Orvanta", "Customer" and "LastName";
            // part 1 is the table and part 2 the column. An entry without a FieldName must
            // therefore have all three parts.
            const QStringList parts = column.Field.split(u'.');
            const TTableDef *table = schema.GetTableByName(parts.at(1));
            // A misspelt table name in the constant list stops the start-up here with the name in
            // the message, before the null pointer is used below.
            if (!table)
                throw Exception(QStringLiteral("CustomerKL: the schema object has no table %1.").arg(parts.at(1)));
            column.FieldName = SchemaColumn(*table, parts.at(2));
        }
        // The full name is the one column given a sort order here. The test is on the resolved
        // name, so it runs after both branches have set it.
        if (column.FieldName == QStringLiteral("FullName"))
            column.SortOrder = TSortOrder::sortAscending;
    }
}

} // namespace

QString CustomerCaption()
{
    // The text is looked up at each call and not kept, so it needs no part in Reload.
    return ResourceText(Context, QT_TRANSLATE_NOOP("CustomerKL", "Customer"));
}

void TCustomerRAH::Reload()
{
    // The fixed arrays and the grid columns do not depend on the language and are left alone.
    LoadReloadedArrays();
}

namespace CustomerKL {

void TUnitController::Initialization()
{
    // The entries follow the order of TChosenType, from ctDummy to ctNotDefined. A new type needs
    // an entry at the same place here and in the image names below.
    SetLiterals(CustomerTypeCaptions, {u"Dummy", u"Guest", u"Company", u"Agency", u"Company corp", u"Agency corp",
                                       u"Agent", u"Sales channel", u"Contact person", u"Not defined"});
    SetLiterals(CustomerTypeImageNames,
                {u"", u"CustomerGuest", u"CustomerCompany", u"CustomerAgency", u"CustomerCompanyCorp",
                 u"CustomerAgencyCorp", u"CustomerAgent", u"CustomerSalesChannel", u"CustomerContact", u""});
    SetLiterals(CustomerGenderTitles, {u"Hr.", u"Fru", u"Frk.", u"Mr.", u"Mrs.", u"Ms.", u"Miss"});
    SetLiterals(CustomerNameOrderCaptions, {u"L, F"});
    SetLiterals(CustomerFieldCaptions,
                {u"Customer Nr.", u"FirstName", u"LastName", u"Full name", u"Title", u"Address 1", u"Address 2",
                 u"Address 3", u"Country code", u"Country name", u"Zipcode", u"City", u"Phone", u"Email", u"WebSite",
                 u"[Blank]"});
    // The four empty texts hold the places 0 to 3, so that "Active" lands on index 4 and
    // "Temporary" on 9. Removing them would shift all the captions.
    SetLiterals(CustomerStatusCaptions,
                {u"", u"", u"", u"", u"Active", u"Inactive", u"Pending", u"Merged", u"Restricted", u"Temporary"});
    EmptyEntries(CustomerMailTypeCaptions);
    LoadReloadedArrays();
    LoadSearchColumns();
    using enum TSlideGroup;
    // The sets name the slide groups in which a box starts ticked. Company boxes share one set and
    // person boxes another, and both include sgCharacter; an empty set leaves the box unticked in
    // all groups.
    const TSlideGroupSet companies{sgCharacter, sgMySearch2};
    const TSlideGroupSet persons{sgCharacter, sgMySearch1};
    const TSlideGroupSet numbers{sgNumeric};
    const TSlideGroupSet none;
    // The customer number is the one box that is also ticked in sgNone; the phone, mobile and EAN
    // boxes are ticked in sgNumeric alone.
    SetEntries(CustomerSearchDefaults, {
        TSlideGroupDefault{QStringLiteral("cbCompany"), companies},
        TSlideGroupDefault{QStringLiteral("cbAgency"), companies},
        TSlideGroupDefault{QStringLiteral("cbAgent"), companies},
        TSlideGroupDefault{QStringLiteral("cbContactPerson"), persons},
        TSlideGroupDefault{QStringLiteral("cbCompanyCorp"), none},
        TSlideGroupDefault{QStringLiteral("cbAgencyCorp"), none},
        TSlideGroupDefault{QStringLiteral("cbSalesChannel"), none},
        TSlideGroupDefault{QStringLiteral("cbLastName"), persons},
        TSlideGroupDefault{QStringLiteral("cbFirstName"), persons},
        TSlideGroupDefault{QStringLiteral("cbPhone"), numbers},
        TSlideGroupDefault{QStringLiteral("cbMobile"), numbers},
        TSlideGroupDefault{QStringLiteral("cbEmail"), none},
        TSlideGroupDefault{QStringLiteral("cbCustomerNo"), TSlideGroupSet{sgNone, sgNumeric}},
        TSlideGroupDefault{QStringLiteral("cbSENo"), none},
        TSlideGroupDefault{QStringLiteral("cbIATANo"), none},
        TSlideGroupDefault{QStringLiteral("cbEANNo"), numbers},
        TSlideGroupDefault{QStringLiteral("cbBonusCard"), none},
        TSlideGroupDefault{QStringLiteral("cbCPRCard"), none},
        TSlideGroupDefault{QStringLiteral("cbOwnerRoomNumber"), none},
        TSlideGroupDefault{QStringLiteral("cbOwnerInvoice"), none},
    });
    // Registered after the first load, so a reload finds arrays that have been filled already.
    TRessourceHandlerList::Shared()->Add(new TCustomerRAH);
}

void TUnitController::Finalization()
{
    // The arrays have static storage; emptying them here lets go of their texts at shutdown,
    // before static objects are destroyed.
    EmptyEntries(CustomerTypeCaptions);
    EmptyEntries(CustomerTypeImageNames);
    EmptyEntries(CustomerGenderTitles);
    EmptyEntries(CustomerNameOrderCaptions);
    EmptyEntries(CustomerFieldCaptions);
    EmptyEntries(CustomerStatusCaptions);
    EmptyEntries(CustomerMailTypeCaptions);
    EmptyEntries(CustomerLocationTypeCaptions);
    EmptyEntries(CustomerSendByCaptions);
    EmptyEntries(CustomerSearchColumns);
    EmptyEntries(CustomerSearchDefaults);
}

} // namespace CustomerKL
