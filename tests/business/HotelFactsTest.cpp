/*
 * Checks where each hotel fact comes from: the general settings when one hotel is configured, or
 * the hotel's own customer row and settings when several are. The fixture puts two hotels in a
 * test database and an in-memory service behind the static functions, so a test changes a setting
 * and the next call sees it. The shared hotel list is static state with a single cursor, so the
 * fixture resets it on teardown and one test pins down which calls move it. The remaining tests
 * need no database: they compare caption and layout arrays with the schema object and reload them
 * under a swapped translator.
 */
#include "business/CentralOfficeSMX.h"
#include "business/CustomerFX.h"
#include "business/CustomerKL.h"
#include "business/HotelSMX.h"
#include "business/HotelSetupTX.h"
#include "business/SearchKL.h"

#include "framework/TranslationTL.h"

#include "schema/OrvantaFX.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QMap>
#include <QTranslator>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Settings kept in memory, every hotel's value under its customer number.
class TFactSettings : public IHotelSetupService
{
public:
    // Looks up the exact pair and never falls back from a hotel to number 0. A pair that was not
    // set gives an empty text, so the conference room count, stored only for 101, is empty when it
    // is asked under 0.
    QString GetSetting(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet) override
    {
        return Values.value({ASetting, ACustomerNumber});
    }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        // Nothing is stored and the caller is told so. Tests change values through the fixture's
        // Set, which writes to the map directly.
        return false;
    }
    void CacheClear(bool) override {}
    // A fixed day keeps results from depending on when the test runs.
    TDateTime SystemDate() override { return EncodeDate(2026, 3, 17); }
    TDateTime SystemDateTime() override { return EncodeDate(2026, 3, 17); }
    void SystemDateReload() override {}

    // The number is the customer number, 101 or 102, not the hotel number, 3 or 5. General
    // settings stand under 0.
    QMap<QPair<TSetting, int32_t>, QString> Values;
};

// Two hotels, 101 (hotel 3, Denmark) and 102 (hotel 5, the local hotel, Great Britain), and
// the settings of the current hotel.
class HotelFactsTest : public TestDatabaseFixture
{
protected:
    // MailAddresses stays empty here; the e-mail test fills it itself.
    HotelFactsTest() : TestDatabaseFixture({QStringLiteral("Customer"), QStringLiteral("Countries"), QStringLiteral("MailAddresses")})
    {
        // Norway belongs to neither hotel and is reached only through the country setting "9". An
        // answer of N or NOK therefore proves that the setting was used and not a customer row.
        m_database.Execute(QStringLiteral(
            "INSERT INTO Countries (CountryNumber, CountryGroupNumber, CountryName, CountryCode, CurrencyCode, "
            "SortNumber, MarkAsDeleted) VALUES (1, 1, 'Denmark', 'DK', 'DKK', 1, 0), (2, 1, 'Great Britain', 'GB', "
            "'GBP', 2, 0), (9, 1, 'Norway', 'N', 'NOK', 3, 0)"));
        // Hotel number and customer number differ in both rows, so code that mixes them up finds
        // nothing. Hotel 3 must first lead to customer 101 before its settings, such as the 120
        // beds, can be read.
        m_database.Execute(QStringLiteral(
            "INSERT INTO Customer (CustomerNumber, HotelNumber, LASTNAME, CustomerTypeNumber, LocalHotel, MARKASDELETED, "
            "ADDRESS1, ZipCodeOverwrite, CityOverWrite, PHONENUMBER, COMPANYNUMBER, CountryNumber) VALUES "
            "(101, 3, 'Cedar', 7, 0, 0, 'Harbour 1', '1000', 'Kbh', '+45 1', 'DK1', 1), "
            "(102, 5, 'Birch', 7, 1, 0, 'High St', 'W1', 'London', '+44 2', 'GB2', 2)"));
        // The service is a member of this fixture and is registered by address, so the destructor
        // has to take it back before the member goes.
        THotelSetupTX::SetService(&m_settings);
        Set(TSetting::hsSortHotelList, 0, "0");
        // The general values differ from the columns of both customer rows, so each answer shows
        // which source it came from.
        Set(TSetting::hsHotelName, 0, "Setting hotel");
        Set(TSetting::hsAddress, 0, "Setting street");
        Set(TSetting::hsZipCode, 0, "9999");
        Set(TSetting::hsCityName, 0, "Setting city");
        Set(TSetting::hsTelephone, 0, "+00 0");
        Set(TSetting::hsSENo, 0, "SE0");
        Set(TSetting::hsEMail, 0, "hotel@example.org");
        Set(TSetting::hsJournalNo, 0, "J0");
        Set(TSetting::hsJournalNo, 101, "J101");
        Set(TSetting::hsCountryCode, 0, "9");
        Set(TSetting::hsNoOfBeds, 0, "40");
        Set(TSetting::hsNoOfBeds, 101, "120");
        // Not a number although it starts with one: the bed count of hotel 5 has to fail and not
        // come out as 12.
        Set(TSetting::hsNoOfBeds, 102, "12x");
        Set(TSetting::hsNoOfConferenceRooms, 101, "4");
        Set(TSetting::hsNoOfConferenceSquareMeters, 101, "300");
        Set(TSetting::hsNoOfConferenceParticipants, 101, "80");
        Set(TSetting::hsNoOfStars, 0, "3");
        // Present but empty. Hotel 3 then has no star count, and the general "3" must not step in
        // for it.
        Set(TSetting::hsNoOfStars, 101, "");
        Set(TSetting::hsNoOfStars, 102, "5");
        Set(TSetting::hsHotelCurrency, 0, "2");
    }
    ~HotelFactsTest() override
    {
        // Runs before the base class is torn down, so the shared list is let go while the
        // fixture's database still exists. Without the reset the next test would start with this
        // test's rows and cursor position.
        TCustomerFX::ResetSharedHotels();
        THotelSetupTX::SetService(nullptr);
    }

    // Replaces an earlier value of the same pair, which lets a test switch a setting back and
    // forth.
    void Set(TSetting ASetting, int32_t ACustomerNumber, const char *AValue)
    {
        m_settings.Values[{ASetting, ACustomerNumber}] = QString::fromLatin1(AValue);
    }
    // Both values are set and non-zero, so what decides is the kind of central booking and not
    // whether there is one. "7" is cotMPMS, the type under which the facts are read per hotel.
    void SeveralHotels(bool AValue) { Set(TSetting::hsCentralBookingType, 0, AValue ? "7" : "4"); }
    // Reads the row on which the shared dataset stands without searching for one, so it shows
    // whether the call before it moved the cursor.
    static int32_t CurrentHotel()
    {
        return TCustomerFX::SharedHotels()->Client()->FieldByName(QStringLiteral("HotelNumber"))->AsInteger();
    }

    TFactSettings m_settings;
};

// A count as "<answer>:<number>".
QString CountText(bool (*AFunction)(int32_t, int32_t &), int32_t AHotel)
{
    // A start value that no expected result contains. "false:0" can only appear if the function
    // sets the number to 0 even when it answers false.
    int32_t number = -7;
    const bool answer = AFunction(AHotel, number);
    return QStringLiteral("%1:%2").arg(answer ? "true" : "false").arg(number);
}

// Asks every function for hotel 3 and for the unknown hotel 77, first with one hotel and then with
// several. For beds, one hotel gives the general "40" for both numbers; with several, hotel 3
// leads to customer 101 and gives 120, while 77 gives false and 0.
TEST_F(HotelFactsTest, EveryFactForOneHotelAndForSeveral)
{
    const struct
    {
        const char *name;
        // Functions that take just the hotel number and return text are stored directly; the
        // others are wrapped in a lambda that adds arguments or turns the number into text.
        std::function<QString(int32_t)> fact;
        // Expected with one hotel, for 3 and 77 alike.
        const char *single;
        // Expected for hotel 3 with several hotels; null leaves out that half of the case.
        const char *several;
        // Expected for hotel 77 with several hotels. It is empty or zero except for HotelNames and
        // Currency, which take no hotel number.
        const char *severalMissing;
    } cases[] = {
        {"HotelName", [](int32_t h) { return THotelSMX::HotelName(h, false); }, "Cedar", "Cedar", ""},
        {"HotelNames", [](int32_t) { return THotelSMX::HotelNames(QStringLiteral(", ")); }, "Setting hotel",
         "Cedar, Birch", "Cedar, Birch"},
        {"Address", &THotelSMX::Address, "Setting street", "Harbour 1", ""},
        {"ZipCode", &THotelSMX::ZipCode, "9999", "1000", ""},
        {"City", &THotelSMX::City, "Setting city", "Kbh", ""},
        {"PhoneNumber", &THotelSMX::PhoneNumber, "+00 0", "+45 1", ""},
        {"CVRNumber", &THotelSMX::CVRNumber, "SE0", "DK1", ""},
        {"JournalNumber", &THotelSMX::JournalNumber, "J0", "J101", ""},
        {"CountryNumber", [](int32_t h) { return QString::number(THotelSMX::CountryNumber(h)); }, "9", "1", "0"},
        {"CountryCode", &THotelSMX::CountryCode, "N", "DK", ""},
        {"CurrencyCode", &THotelSMX::CurrencyCode, "NOK", "DKK", ""},
        {"GetNumberOfBeds", [](int32_t h) { return CountText(&THotelSMX::GetNumberOfBeds, h); }, "true:40",
         "true:120", "false:0"},
        {"GetNumberOfConferenceRooms", [](int32_t h) { return CountText(&THotelSMX::GetNumberOfConferenceRooms, h); },
         "true:0", "true:4", "false:0"},
        {"GetNumberOfConferenceSquareMeters",
         [](int32_t h) { return CountText(&THotelSMX::GetNumberOfConferenceSquareMeters, h); }, "true:0", "true:300",
         "false:0"},
        {"GetNumberOfConferenceParticipants",
         [](int32_t h) { return CountText(&THotelSMX::GetNumberOfConferenceParticipants, h); }, "true:0", "true:80",
         "false:0"},
        {"GetNumberOfStars", [](int32_t h) { return CountText(&THotelSMX::GetNumberOfStars, h); }, "true:3",
         "false:0", "false:0"},
        {"NumberOfBeds", [](int32_t h) { return QString::number(THotelSMX::NumberOfBeds(h)); }, "40", "120", "0"},
        {"Currency", [](int32_t) { return QString::number(THotelSMX::Currency()); }, "2", "2", "2"},
        {"EmailAddress single", [](int32_t h) { return THotelSMX::EmailAddress(h, true); }, "hotel@example.org",
         nullptr, nullptr},
    };
    for (const auto &c : cases) {
        // Has to be set on every pass, because the pass before may have left several hotels
        // switched on.
        SeveralHotels(false);
        // With one hotel the hotel number is ignored (HotelName excepted).
        EXPECT_EQ(c.fact(3), QString::fromLatin1(c.single)) << c.name;
        // HotelName searches for the number even with one hotel, so 77 cannot answer "Cedar".
        if (QString::fromLatin1(c.name) != QStringLiteral("HotelName")) {
            EXPECT_EQ(c.fact(77), QString::fromLatin1(c.single)) << c.name;
        }
        // Only the e-mail case ends here; its answers with several hotels depend on mail address
        // rows and have a test of their own.
        if (!c.several)
            continue;
        SeveralHotels(true);
        EXPECT_EQ(c.fact(3), QString::fromLatin1(c.several)) << c.name;
        // An unknown hotel must not be given the general value, which would pass off another
        // hotel's data as its own.
        EXPECT_EQ(c.fact(77), QString::fromLatin1(c.severalMissing)) << c.name;
    }
    // Needed again: the last case, the e-mail address, leaves the loop early with one hotel
    // switched on.
    SeveralHotels(true);
    int32_t beds = 0;
    // Hotel 5 is customer 102, whose bed count is "12x".
    EXPECT_FALSE(THotelSMX::GetNumberOfBeds(5, beds));
    int32_t stars = 0;
    EXPECT_TRUE(THotelSMX::GetNumberOfStars(5, stars));
    // The 5 stored for customer 102, not the general 3.
    EXPECT_EQ(stars, 5);
}

// With several hotels the address of type 0 comes first. Hotel 5 has none, so it gets an empty
// text, or the general address when the call is relaxed; its invoice address of type 2 is never
// used instead. Relaxing does not help the unknown hotel 77, which stays empty.
TEST_F(HotelFactsTest, EmailAddressOfOneOrSeveralHotels)
{
    // Hotel 3 (customer 101) has a default and an invoice address, hotel 5 (102) only an
    // invoice address.
    m_database.Execute(QStringLiteral("INSERT INTO MailAddresses (CustomerNumber, MailAddressType, MailAddress) VALUES "
                                      "(101, 0, 'cedar@example.org'), (101, 2, 'bills@example.org'), "
                                      "(102, 2, 'birch-bills@example.org')"));
    const struct
    {
        bool several;
        int32_t hotel;
        // Changes the answer only for a known hotel without a default address, here hotel 5.
        bool relaxed;
        const char *expected;
    } cases[] = {
        {false, 3, false, "hotel@example.org"}, {false, 77, false, "hotel@example.org"},
        {true, 3, false, "cedar@example.org"},  {true, 3, true, "cedar@example.org"},
        {true, 5, false, ""},                   {true, 5, true, "hotel@example.org"},
        {true, 77, true, ""},
    };
    for (const auto &c : cases) {
        SeveralHotels(c.several);
        EXPECT_EQ(THotelSMX::EmailAddress(c.hotel, c.relaxed), QString::fromLatin1(c.expected))
            << c.several << " " << c.hotel << " " << c.relaxed;
    }
}

// Covers the fallbacks: a relaxed name for an unknown hotel, a currency setting of -1, and central
// booking values that match no type.
TEST_F(HotelFactsTest, RelaxedNamesCurrencyAndTheLocalHotel)
{
    for (bool several : {false, true}) {
        SeveralHotels(several);
        // No hotel has number 77, so the relaxed call answers for the whole house: all names
        // joined by " / " with several hotels, or the name from the settings with one.
        EXPECT_EQ(THotelSMX::HotelName(77, true), several ? QStringLiteral("Cedar / Birch")
                                                          : QStringLiteral("Setting hotel"));
        EXPECT_EQ(THotelSMX::HotelName(5, true), QStringLiteral("Birch"));
        // Hotel 5 carries the LocalHotel mark, but with one hotel the mark is not used and the
        // answer is 0.
        EXPECT_EQ(TCentralOfficeSMX::HotelNumberLocal(), several ? 5 : 0);
    }
    // -1 means that no currency is chosen; the answer is then the country number from the country
    // setting, 9.
    Set(TSetting::hsHotelCurrency, 0, "-1");
    EXPECT_EQ(THotelSMX::Currency(), 9);

    const struct
    {
        // The setting as stored text. "8" and the empty text give cotNone just as "0" does, so an
        // unusable value switches central booking off and raises no error.
        const char *stored;
        TCentralOfficeType type;
    } types[] = {{"7", TCentralOfficeType::cotMPMS}, {"0", TCentralOfficeType::cotNone},
                 {"3", TCentralOfficeType::cotCentralNoLink}, {"8", TCentralOfficeType::cotNone},
                 {"", TCentralOfficeType::cotNone}};
    for (const auto &c : types) {
        Set(TSetting::hsCentralBookingType, 0, c.stored);
        EXPECT_EQ(TCentralOfficeSMX::CentralBookingType(), c.type) << c.stored;
    }
    // These functions take the customer number itself, unlike the hotel facts above. Both "1" and
    // "True" count as true, and a setting that was never stored counts as false.
    Set(TSetting::hsBookkeepingPerHotel, 101, "1");
    Set(TSetting::hsExportOnDuriro, 0, "True");
    EXPECT_TRUE(TCentralOfficeSMX::BookkeepingPerHotel(101));
    EXPECT_FALSE(TCentralOfficeSMX::BookkeepingPerHotel(102));
    EXPECT_TRUE(TCentralOfficeSMX::ExportOnDuriro(0));
    EXPECT_FALSE(TCentralOfficeSMX::CentralOfficeSeperateResSeries(0));
    EXPECT_FALSE(TCentralOfficeSMX::CentralBookingRefreshPlansOnActivate(0));
}

// The calls build on each other, since each expectation depends on where the earlier ones left the
// cursor. Code that reads the shared dataset after calling one of these functions relies on this
// behaviour.
TEST_F(HotelFactsTest, WhichFactsMoveTheSharedCursor)
{
    SeveralHotels(true);
    THotelSMX::HotelName(5, false);
    EXPECT_EQ(CurrentHotel(), 5);
    // A search that finds nothing leaves the cursor where it was, on hotel 5.
    THotelSMX::HotelName(77, false);
    EXPECT_EQ(CurrentHotel(), 5);
    THotelSMX::Address(3);
    EXPECT_EQ(CurrentHotel(), 3);
    // All three concern hotel 5, so the cursor would stand there and no longer on 3 if one of them
    // moved it.
    THotelSMX::CountryCode(5);
    THotelSMX::CurrencyCode(5);
    TCentralOfficeSMX::HotelNumberLocal();
    EXPECT_EQ(CurrentHotel(), 3);
    // Joining the names walks through the whole list and leaves the cursor at the end; a caller
    // that needs a certain hotel afterwards has to search for it again.
    THotelSMX::HotelNames(QStringLiteral("/"));
    EXPECT_TRUE(TCustomerFX::SharedHotels()->Client()->Eof());

    // One hotel: HotelName still moves it, the other facts do not.
    SeveralHotels(false);
    THotelSMX::HotelName(3, false);
    // With one hotel the address comes from the settings, so hotel 5 is not searched for.
    THotelSMX::Address(5);
    EXPECT_EQ(CurrentHotel(), 3);
}

// A language in which every text of the customer and search captions reads "xx:" and the text.
class PrefixTranslator : public QTranslator
{
public:
    // No translation file is loaded, so the base class would report itself as empty and
    // installTranslator would return false.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char * = nullptr, int = -1) const override
    {
        const QLatin1String unit(context);
        // A null text tells Qt that this translator has no answer, so other units keep their own
        // texts. Empty captions are passed over too, or they would turn into a bare "xx:".
        if ((unit != QLatin1String("CustomerKL") && unit != QLatin1String("SearchKL")) || !*sourceText)
            return QString();
        return QStringLiteral("xx:") + QString::fromUtf8(sourceText);
    }
};

// Resolves each column named "Orvanta.table.item" in the schema object and compares the field
// names, so a field renamed on one side only is noticed. The other columns, 17 of the 50, have no
// schema entry to compare with.
TEST(CustomerConstants, TheSearchLayoutFollowsTheSchemaObject)
{
    // Stops the test at once, because fixed positions up to 49 are read below.
    ASSERT_EQ(CustomerSearchColumns.size(), 50U);
    int databaseColumns = 0;
    for (const TColumnProperty &column : CustomerSearchColumns) {
        EXPECT_TRUE(column.Caption.isEmpty()) << qPrintable(column.Field);
        EXPECT_FALSE(column.LockedWidth || column.LookUp) << qPrintable(column.Field);
        EXPECT_EQ(column.SortOrder, column.FieldName == QStringLiteral("FullName") ? TSortOrder::sortAscending
                                                                                   : TSortOrder::sortNone);
        const QStringList parts = column.Field.split(u'.');
        if (parts.first() != QStringLiteral("Orvanta"))
            continue;
        ++databaseColumns;
        const TTableDef *table = OrvantaDef->GetTableByName(parts.at(1));
        // Both checks must end the test on null, since the pointer is used right after them.
        ASSERT_NE(table, nullptr) << qPrintable(column.Field);
        ASSERT_NE(table->GetItem(parts.at(2)), nullptr) << qPrintable(column.Field);
        EXPECT_EQ(column.FieldName, table->GetItem(parts.at(2))->FieldName) << qPrintable(column.Field);
    }
    // Without this count the loop would also pass if a changed prefix made it skip every column.
    EXPECT_EQ(databaseColumns, 33);
    // Samples that pin the order: a column inserted at position 20 would leave 12 alone but shift
    // 27, 35 and 49.
    EXPECT_EQ(CustomerSearchColumns[0].FieldName, QStringLiteral("MARKASDELETED"));
    EXPECT_EQ(CustomerSearchColumns[12].FieldName, QStringLiteral("ZipCodeOverwrite"));
    EXPECT_EQ(CustomerSearchColumns[27].FieldName, QStringLiteral("UserIDCode"));
    EXPECT_EQ(CustomerSearchColumns[35].FieldName, QStringLiteral("Segments1"));
    EXPECT_EQ(CustomerSearchColumns[49].Width, 48);
    EXPECT_EQ(CustomerSearchColumns[5].Width, 128);
}

// These arrays are read by position, so empty entries have to keep their place. Customer status 3
// has no text, for example, and "Active" must still stand at 4.
TEST(CustomerConstants, ArraysAndDefaults)
{
    EXPECT_EQ(CustomerTypeCaptions[TChosenType::ctSalesChannel], QStringLiteral("Sales channel"));
    EXPECT_EQ(CustomerTypeImageNames[TChosenType::ctContactPerson], QStringLiteral("CustomerContact"));
    EXPECT_EQ(CustomerTypeImageNames[TChosenType::ctNotDefined], QString());
    EXPECT_EQ(CustomerGenderTitles[6], QStringLiteral("Miss"));
    EXPECT_EQ(CustomerFieldCaptions[15], QStringLiteral("[Blank]"));
    EXPECT_EQ(CustomerStatusCaptions[3], QString());
    EXPECT_EQ(CustomerStatusCaptions[4], QStringLiteral("Active"));
    for (const QString &caption : CustomerMailTypeCaptions)
        EXPECT_TRUE(caption.isEmpty());
    EXPECT_EQ(CustomerMailTypeCaptions.size(), 9U);
    EXPECT_EQ(CustomerLocationTypeCaptions[4], QStringLiteral("Region"));
    EXPECT_EQ(CustomerSendByCaptions[2], QStringLiteral("EAN no."));
    EXPECT_EQ(CustomerCaption(), QStringLiteral("Customer"));

    EXPECT_EQ(CustomerSearchDefaults.size(), 20U);
    EXPECT_EQ(CustomerSearchDefaults[0],
              (TSlideGroupDefault{QStringLiteral("cbCompany"), {TSlideGroup::sgCharacter, TSlideGroup::sgMySearch2}}));
    EXPECT_EQ(CustomerSearchDefaults[12],
              (TSlideGroupDefault{QStringLiteral("cbCustomerNo"), {TSlideGroup::sgNone, TSlideGroup::sgNumeric}}));
    EXPECT_EQ(CustomerSearchDefaults[15], (TSlideGroupDefault{QStringLiteral("cbEANNo"), {TSlideGroup::sgNumeric}}));
    // An entry without slide groups still belongs in the list; it is not the same as a missing
    // entry.
    EXPECT_EQ(CustomerSearchDefaults[19], (TSlideGroupDefault{QStringLiteral("cbOwnerInvoice"), {}}));

    // The text opens a bracket that it does not close, so the code that joins conditions with it
    // has to add the closing one.
    EXPECT_EQ(SearchConnectors[0], QStringLiteral("AND ("));
    EXPECT_EQ(SearchConnectors[1], QStringLiteral("OR "));
    EXPECT_EQ(SearchSlideGroupCaptions[4], QStringLiteral("M2"));
    EXPECT_EQ(SearchSlideDirectionCaptions[3], QStringLiteral("ABC <-> 123"));
    EXPECT_EQ(SearchActionCaptions[13], QStringLiteral("Group"));
}

// The arrays hold texts that were fetched earlier, so installing a translator is not enough:
// ChangeLanguage makes the registered handlers fetch them again.
TEST(CustomerConstants, ALanguageChangeReloadsTheResourceStringArrays)
{
    PrefixTranslator translator;
    QCoreApplication::installTranslator(&translator);
    TRessourceHandlerList::ChangeLanguage();
    EXPECT_EQ(CustomerLocationTypeCaptions[5], QStringLiteral("xx:Camping"));
    EXPECT_EQ(CustomerSendByCaptions[0], QStringLiteral("xx:None"));
    EXPECT_EQ(SearchActionCaptions[0], QStringLiteral("xx:Change"));
    EXPECT_EQ(CustomerCaption(), QStringLiteral("xx:Customer"));
    // The fixed texts stay.
    EXPECT_EQ(CustomerTypeCaptions[TChosenType::ctGuest], QStringLiteral("Guest"));
    EXPECT_EQ(SearchSlideGroupCaptions[1], QStringLiteral("ABC"));
    // Removing the translator leaves the "xx:" texts in the arrays, so a second reload must follow
    // or later tests would read them. The checks above do not end the test on failure, so this
    // part is still reached.
    QCoreApplication::removeTranslator(&translator);
    TRessourceHandlerList::ChangeLanguage();
    EXPECT_EQ(CustomerLocationTypeCaptions[5], QStringLiteral("Camping"));
    EXPECT_EQ(SearchActionCaptions[0], QStringLiteral("Change"));

    QStringList handlers;
    TRessourceHandlerList *list = TRessourceHandlerList::Shared();
    for (int i = 0; i < list->Count(); ++i)
        handlers << list->Items(i)->ClassName();
    // The list may hold handlers of other units as well; only these two are counted, and each must
    // be registered exactly once.
    EXPECT_EQ(handlers.count(QStringLiteral("TCustomerRAH")), 1);
    EXPECT_EQ(handlers.count(QStringLiteral("TSearchRAH")), 1);
}

} // namespace
