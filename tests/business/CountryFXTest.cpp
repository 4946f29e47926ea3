/*
 * Checks the country lookups, the named selections and the pooled shared queries against a small
 * seeded Countries table. The fixture inserts its rows before it starts the CountryFX unit and
 * finalizes the unit before the base class and the unit list go away. Tests of selections compare
 * both the statement text, through Statement, and the rows it gives, through Rows. Most
 * expectations depend on details of the seed, such as the deleted row, the null codes and the sort
 * numbers, so a change there reaches many tests.
 */
#include "business/CountryFX.h"

#include "platform/core/Units.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The tables that refer to countries (their rows decide CanBeDeleted).
const QStringList ReferringTables = {
    QStringLiteral("ArrangementLines"),  QStringLiteral("Customer"),
    QStringLiteral("Geographic"),        QStringLiteral("OnlineRoomTypesTranslated"),
    QStringLiteral("ProductDescription"), QStringLiteral("ReservationAddress"),
    QStringLiteral("ReservationConferenceLine"), QStringLiteral("ReservationRoomline"),
    QStringLiteral("Reservations"),      QStringLiteral("Templates"),
    QStringLiteral("Titles"),            QStringLiteral("Translation"),
    QStringLiteral("Ware"),              QStringLiteral("ZipCodes"),
};

// A money value as its shortest decimal text ("850.25", "100").
QString Money(Currency AValue)
{
    // QString::number writes at most six significant digits by default. The rates here need five
    // at most (850.25), so nothing is rounded; a longer amount in a test would be.
    return QString::number(AValue.ToDouble());
}

QStringList CountryTables()
{
    // Countries comes first, then the tables with the products, room types, halls and ware groups
    // that translations are matched with, then those whose rows refer to a country. A test that
    // inserts into another table has to add it here.
    return QStringList{QStringLiteral("Countries"), QStringLiteral("Products"), QStringLiteral("RoomTypes"),
                       QStringLiteral("ConferenceRooms"), QStringLiteral("Waregroups")}
        + ReferringTables;
}

// Five countries: Denmark, Great Britain (no language code), Germany (deleted), the currency
// union "EMU" (no phone mask) and Italy.
class CountryFXTest : public TestDatabaseFixture
{
protected:
    CountryFXTest() : TestDatabaseFixture(CountryTables())
    {
        // The sort numbers differ from the key order: by SortNumber the rows come as 2, 1, 3, 5,
        // 4, so a missing ORDER BY shows up. Three rows share the currency code EUR with the rates
        // 746, 744 and 743, which tells a lookup by country code "EMU" from one that takes just
        // any EUR row.
        m_database.Execute(QStringLiteral(
            "INSERT INTO Countries (CountryNumber, CountryGroupNumber, CountryName, CountryCode, ISO_3166_A2, "
            "ISO_3166_A3, CurrencyCode, CurrencyName, CurrencyProduct, LanguageCode, PhoneFormat, SortNumber, "
            "MarkAsDeleted) VALUES "
            "(1, 1, 'Denmark', 'DK', 'DK', 'DNK', 'DKK', 'Danish krone', 745.5, 'da', '\\+\\4\\500', 2, 0), "
            "(2, 1, 'Great Britain', 'GB', 'GB', 'GBR', 'GBP', 'Pound', 850.25, NULL, '\\+\\4\\4', 1, 0), "
            "(3, 1, 'Germany', 'D', 'DE', 'DEU', 'EUR', 'Euro', 746, 'de', '\\+\\4\\900', 3, 1), "
            "(4, 1, 'Euro zone', 'EMU', NULL, NULL, 'EUR', 'Euro', 744, 'xx', '', 5, 0), "
            "(5, 1, 'Italy', 'I', 'IT', 'ITA', 'EUR', 'Euro', 743, 'it', '00000', 4, 0)"));
        // The unit must be running before a test asks for a shared instance, as its controller
        // looks after the globals that hold them.
        m_units.Add<CountryFX::TUnitController>(QStringLiteral("CountryFX"));
        m_units.Initialize();
    }
    // Runs before m_units and the base fixture are destroyed, so the unit shuts down while the
    // test database is still there.
    ~CountryFXTest() override { m_units.Finalize(); }

    // The statement the query runs, one line per entry.
    static QStringList Statement(TCountryFX &AQuery)
    {
        // The selection methods only collect parts; the text is put together here, so SQL() is
        // read after this call.
        AQuery.PrepareStatement();
        return AQuery.SQL().ToStringList();
    }

    // A column (by default the first) of every row of the query's client.
    static QStringList Rows(TCountryFX &AQuery, const QString &AFieldName = QString())
    {
        // Goes back to the first row before reading, so a client that is already open and stands
        // elsewhere, such as that of a shared instance, still gives all rows. Afterwards the
        // client stays open at its end.
        QStringList rows;
        TDataSet *client = AQuery.Client();
        client->Open();
        for (client->First(); !client->Eof(); client->Next())
            rows << (AFieldName.isEmpty() ? client->Fields(0) : client->FieldByName(AFieldName))->AsString();
        return rows;
    }

    TUnitList m_units;
};

// Each lookup has its own answer for a missing row, and callers depend on the difference: an empty
// text for codes and names, 0 for country numbers, -1 for GetCountryIDFromCurrencyCode and 100 for
// a currency rate. GetLanguage also tells a missing row from a null language: country 2 has a row
// without a code and gives "en", country 99 has no row and gives an empty text.
TEST_F(CountryFXTest, ClassFunctionsFindTheRowOrAnswerTheEmptyResult)
{
    const struct
    {
        const char *name;
        // Wrapped in a function so that the lookup runs in the loop and not while the table is
        // built. Every result is turned into text to fit one table; a bool becomes "1" or "0".
        std::function<QString()> call;
        const char *expected;
    } cases[] = {
        {"CountryName", [] { return TCountryFX::CountryName(2); }, "Great Britain"},
        {"CountryName missing", [] { return TCountryFX::CountryName(99); }, ""},
        {"CountryNumber", [] { return QString::number(TCountryFX::CountryNumber("GB")); }, "2"},
        {"CountryNumber any case", [] { return QString::number(TCountryFX::CountryNumber("gb")); }, "2"},
        {"CountryNumber missing", [] { return QString::number(TCountryFX::CountryNumber("XX")); }, "0"},
        {"CountryCodeFromISO3", [] { return TCountryFX::CountryCodeFromISO3("DEU"); }, "D"},
        {"CountryCodeFromISO3 missing", [] { return TCountryFX::CountryCodeFromISO3("XXX"); }, ""},
        {"IsISO2", [] { return QString::number(TCountryFX::IsISO2("IT")); }, "1"},
        {"IsISO2 missing", [] { return QString::number(TCountryFX::IsISO2("XX")); }, "0"},
        {"ISO2FromCountryCode", [] { return TCountryFX::ISO2FromCountryCode("D"); }, "DE"},
        {"ISO2FromCountryName", [] { return TCountryFX::ISO2FromCountryName("Denmark"); }, "DK"},
        {"ISO2FromCountryName missing", [] { return TCountryFX::ISO2FromCountryName("Atlantis"); }, ""},
        {"ISO2FromCountryNumber", [] { return TCountryFX::ISO2FromCountryNumber(5); }, "IT"},
        {"ISO3FromCountryNumber", [] { return TCountryFX::ISO3FromCountryNumber(1); }, "DNK"},
        {"ISO3FromCountryNumber null", [] { return TCountryFX::ISO3FromCountryNumber(4); }, ""},
        {"CountryNumberFromISO2", [] { return QString::number(TCountryFX::CountryNumberFromISO2("DE")); }, "3"},
        {"CountryNumberFromISO3", [] { return QString::number(TCountryFX::CountryNumberFromISO3("ITA")); }, "5"},
        {"CountryNumberFromISO3 missing", [] { return QString::number(TCountryFX::CountryNumberFromISO3("X")); }, "0"},
        {"CountryNumberFromContryName",
         [] { return QString::number(TCountryFX::CountryNumberFromContryName("Italy")); }, "5"},
        {"CurrencyCode", [] { return TCountryFX::CurrencyCode(2); }, "GBP"},
        {"GetCurrencyCodeById", [] { return TCountryFX::GetCurrencyCodeById(1); }, "DKK"},
        {"GetCurrencyCodeById missing", [] { return TCountryFX::GetCurrencyCodeById(99); }, ""},
        {"GetLanguageCode", [] { return TCountryFX::GetLanguageCode(1); }, "da"},
        {"GetLanguageCode null", [] { return TCountryFX::GetLanguageCode(2); }, ""},
        {"GetCurrencyLatest", [] { return Money(TCountryFX::GetCurrencyLatest(2)); }, "850.25"},
        {"GetCurrencyLatest missing", [] { return Money(TCountryFX::GetCurrencyLatest(99)); }, "100"},
        {"GetCurrencyFromCurrencyCode first row",
         [] { return Money(TCountryFX::GetCurrencyFromCurrencyCode("DKK")); }, "745.5"},
        {"GetCurrencyFromCurrencyCode missing",
         [] { return Money(TCountryFX::GetCurrencyFromCurrencyCode("XYZ")); }, "100"},
        {"GetLanguage by number", [] { return TCountryFX::GetLanguage(1); }, "da"},
        {"GetLanguage null by number", [] { return TCountryFX::GetLanguage(2); }, "en"},
        {"GetLanguage missing by number", [] { return TCountryFX::GetLanguage(99); }, ""},
        {"GetLanguage by code", [] { return TCountryFX::GetLanguage(QStringLiteral("I")); }, "it"},
        {"GetLanguage null by code", [] { return TCountryFX::GetLanguage(QStringLiteral("GB")); }, "en"},
        {"GetLanguage missing by code", [] { return TCountryFX::GetLanguage(QStringLiteral("XX")); }, ""},
        {"GetLanguage code is a value", [] { return TCountryFX::GetLanguage(QStringLiteral("' OR 1=1 --")); }, ""},
        // On the shared instances.
        {"GetCountryIDFromCurrencyCode",
         [] { return QString::number(TCountryFX::GetCountryIDFromCurrencyCode("gbp")); }, "2"},
        {"GetCountryIDFromCurrencyCode missing",
         [] { return QString::number(TCountryFX::GetCountryIDFromCurrencyCode("XYZ")); }, "-1"},
        {"GetEURORate", [] { return Money(TCountryFX::GetEURORate()); }, "744"},
        {"CountryCode", [] { return TCountryFX::CountryCode(5); }, "I"},
        {"CountryCode deleted", [] { return TCountryFX::CountryCode(3); }, ""},
        {"CountryCode missing", [] { return TCountryFX::CountryCode(99); }, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.call(), QString::fromUtf8(c.expected)) << c.name;
}

// The euro rate is read from the row with the code "EMU". Without it the answer is zero, not the
// 100 that GetCurrencyLatest gives for a missing country, even though Germany and Italy still
// carry EUR rates.
TEST_F(CountryFXTest, EuroRateWithoutTheCurrencyUnionIsZero)
{
    m_database.Execute(QStringLiteral("DELETE FROM Countries WHERE CountryCode = 'EMU'"));
    EXPECT_EQ(TCountryFX::GetEURORate(), Currency());
}

TEST_F(CountryFXTest, CanBeDeletedOnlyWhenNoRowReferToTheCountry)
{
    // Country 0 needs a row of its own, because a country that is not in the table can never be
    // deleted, whatever refers to it.
    m_database.Execute(QStringLiteral("INSERT INTO Countries (CountryNumber, CountryGroupNumber, CountryName) "
                                      "VALUES (0, 1, 'None')"));
    // Taken before any referring row exists, so the later refusals for 0 and 1 come from the
    // inserted references alone.
    EXPECT_TRUE(TCountryFX::CanBeDeleted(1));
    EXPECT_TRUE(TCountryFX::CanBeDeleted(0));
    // A country that does not exist gives no row.
    EXPECT_FALSE(TCountryFX::CanBeDeleted(99));
    // A null reference counts as country 0, which can then never be deleted.
    m_database.Execute(QStringLiteral("INSERT INTO ArrangementLines (FK_CurrencyCountryNumber) VALUES (NULL)"));
    EXPECT_FALSE(TCountryFX::CanBeDeleted(0));
    // References in several of the tables, a deleted row among them.
    m_database.Execute(QStringLiteral("INSERT INTO ZipCodes (CountryNumber) VALUES (1)"));
    m_database.Execute(QStringLiteral("INSERT INTO Titles (CountryNumber, UserIdNumber) VALUES (2, 1)"));
    // The ware is itself marked as deleted but still refers to country 5, and that is enough to
    // keep the country.
    m_database.Execute(QStringLiteral("INSERT INTO Ware (WareName, WareGroupNumber, Arrangement, Payment, SortNumber, "
                                      "CountryNumber, MarkAsDeleted) VALUES ('Old', 1, 0, 0, 1, 5, 1)"));
    EXPECT_FALSE(TCountryFX::CanBeDeleted(1));
    EXPECT_FALSE(TCountryFX::CanBeDeleted(2));
    EXPECT_FALSE(TCountryFX::CanBeDeleted(5));
    // Country 4 has no reference in any table, which shows that the rows above block their own
    // countries only.
    EXPECT_TRUE(TCountryFX::CanBeDeleted(4));
}

// The number is normalised and then tried against the masks of the countries that are not deleted.
// Denmark's mask takes +45 and two digits and lets more follow, so +4512345678 matches. Great
// Britain's mask is the bare prefix: +44 matches and +441234 does not. Italy's five digits catch
// 12345678, while 1234 is too short. The empty mask of country 4 never matches.
TEST_F(CountryFXTest, PhoneToCountryFindsTheFirstActiveCountryWhoseMaskMatches)
{
    const struct
    {
        const char *number;
        bool found;
        // -1 when no country is found, never 0, which is a usable country number.
        int32_t country;
        const char *countryCode;
    } cases[] = {
        {"+4512345678", true, 1, "DK"},
        {"00 45 12 34-56 78", true, 1, "DK"},
        {"(+45) 1234 5678", true, 1, "DK"},
        {"+44", true, 2, "GB"},
        {"+441234", false, -1, ""},
        // The deleted country's mask is not tried.
        {"+4912345678", false, -1, ""},
        {"12345678", true, 5, "I"},
        {"1234", false, -1, ""},
        {"", false, -1, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        const TCountryData data = TCountryFX::PhoneToCountry(QString::fromUtf8(c.number));
        EXPECT_EQ(data.Found, c.found);
        EXPECT_EQ(data.CountryNumber, c.country);
        EXPECT_EQ(data.CountryCode, QString::fromUtf8(c.countryCode));
        // The number comes back just as it was given, with its blanks and brackets, also when no
        // country was found; the normalised form is used for matching only.
        EXPECT_EQ(data.PhoneNumber, QString::fromUtf8(c.number));
    }
    // The loop covers number and code; these are the remaining texts copied from the row found.
    const TCountryData denmark = TCountryFX::PhoneToCountry(QStringLiteral("+4512345678"));
    EXPECT_EQ(denmark.CountryName, "Denmark");
    EXPECT_EQ(denmark.CurrencyCode, "DKK");
    EXPECT_EQ(denmark.CurrencyName, "Danish krone");
}

TEST_F(CountryFXTest, CountryNumbersWithTranslations)
{
    // Translations (type, object, country): products 10 and 11, room type 7, wares 20 and 21.
    m_database.Execute(QStringLiteral(
        "INSERT INTO Translation (Type, ObjectNumber, CountryNumber) VALUES "
        "(2, 10, 1), (2, 11, 5), (2, 11, 1), (2, 12, 2), (10, 7, 2), (2, 10, 3), (7, 20, 1), (7, 21, 3), (7, 22, 5)"));
    // Only products 10 and 11 exist. The translation of object 12 into country 2 therefore has
    // nothing to belong to, and 2 must not appear among the product keys.
    m_database.Execute(QStringLiteral("INSERT INTO Products (ProductNumber, DayProduct, FixedPrice, MarkAsDeleted, "
                                      "PriceOverWrite) VALUES (10, 0, 0, 0, 0), (11, 0, 0, 0, 0)"));
    m_database.Execute(QStringLiteral("INSERT INTO RoomTypes (RoomTypeNumber) VALUES (7)"));
    m_database.Execute(QStringLiteral("INSERT INTO Waregroups (WareGroupNumber, Payment, SortNumber) VALUES "
                                      "(1, 0, 1), (2, 0, 2)"));
    // Wares 20 and 21 are in group 1 and allow online filtering, ware 22 in group 2 does not.
    // Group 1 thus leads to countries 1 and 3, of which 3 is deleted, and group 2 leads to none
    // although ware 22 is translated into 5.
    m_database.Execute(QStringLiteral("INSERT INTO Ware (WareNumber, WareName, WareGroupNumber, Arrangement, Payment, "
                                      "SortNumber, AllowFilterOrvantaOnline) VALUES "
                                      "(20, 'A', 1, 0, 0, 1, 1), (21, 'B', 1, 0, 0, 2, 1), (22, 'C', 2, 0, 0, 3, 0)"));
    const TXState state = TXState::GetDefaultState();

    // The order of the keys is not part of what is checked where several come back, so they are
    // sorted first. The sort compares text, which suits the one-digit numbers used here.
    auto sorted = [](const QString &ACSV) {
        QStringList items = ACSV.split(u',', Qt::SkipEmptyParts);
        items.sort();
        return items.join(u',');
    };
    // Products 10 and 11 are translated into 1, 5 and deleted 3 (left out); 12 is no product.
    EXPECT_EQ(sorted(TCountryFX::GetCSVKeysForProducts(state)), "1,5");
    EXPECT_EQ(TCountryFX::GetCSVKeysForRoomTypes(state), "2");
    // No conference room has been inserted, so the list is empty; the result is an empty text and
    // not a placeholder key.
    EXPECT_EQ(TCountryFX::GetCSVKeysForHalls(state), "");
    // Without a ware group every country with a translation of the type, deleted ones too.
    EXPECT_EQ(sorted(TCountryFX::GetCSVKeysForWare(state, 7, 0)), "1,3,5");
    // With a group: its wares that allow online filtering, countries not deleted.
    EXPECT_EQ(TCountryFX::GetCSVKeysForWare(state, 7, 1), "1");
    EXPECT_EQ(TCountryFX::GetCSVKeysForWare(state, 7, 2), "");
}

TEST_F(CountryFXTest, NamedSelectionsHaveTheirTextsAndRows)
{
    // The blanks around the hint belong to the expected text. The statements are compared
    // character by character, so a doubled or missing blank fails the test.
    const QString hint = QStringLiteral(" WITH (NOLOCK) ");
    // Country 2 has two addresses but must come out of SelectUsed once, which the DISTINCT sees
    // to. Country 3 has an address too and is left out as deleted, leaving 2 and 5.
    m_database.Execute(QStringLiteral("INSERT INTO ReservationAddress (AddressNumber, LASTNAME, CountryNumber) VALUES "
                                      "(1, 'A', 2), (2, 'B', 2), (3, 'C', 3), (4, 'D', 5)"));
    m_database.Execute(
        QStringLiteral("INSERT INTO Templates (Name, CountryNumber) VALUES ('A', 1), ('B', 1), ('C', 5)"));
    m_database.Execute(QStringLiteral("INSERT INTO Waregroups (WareGroupNumber, Payment, SortNumber) VALUES "
                                      "(1, 1, 1), (2, 0, 2)"));
    // One ware passes and two fail the joins of SelectPayments: ware 20 is in payment group 1 and
    // refers to country 2, ware 21 is in group 2, which is not for payment, and ware 22 refers to
    // country 0, which the condition CountryNumber>0 drops.
    m_database.Execute(QStringLiteral("INSERT INTO Ware (WareNumber, WareName, WareGroupNumber, Arrangement, Payment, "
                                      "SortNumber, CountryNumber) VALUES "
                                      "(20, 'A', 1, 0, 0, 1, 2), (21, 'B', 2, 0, 0, 2, 5), (22, 'C', 1, 0, 0, 3, 0)"));
    const struct
    {
        const char *name;
        // Applied to a fresh query, so no condition or order from an earlier case is carried over.
        std::function<void(TCountryFX &)> select;
        QStringList statement;
        // The countries selected, in the order of the statement (sorted when it has none).
        QStringList rows;
    } cases[] = {
        {"SelectActive", [](TCountryFX &q) { q.SelectActive(); },
         {"/*TCountryFX.SelectDefaultCountries*/SELECT * FROM Countries  " + hint, "WHERE MarkAsDeleted = 0"},
         {"1", "2", "4", "5"}},
        {"SelectUsed", [](TCountryFX &q) { q.SelectUsed(); },
         {"/*TCountryFX.SelectUsedCountries*/SELECT Distinct Countries.CountryCode, Countries.CountryName, "
          "Countries.CountryNumber, Countries.SortNumber FROM Countries"
              + hint + " inner join RESERVATIONADDRESS r " + hint + " on r.CountryNumber= Countries.CountryNumber ",
          "WHERE MarkAsDeleted = 0"},
         {"2", "5"}},
        {"SelectAllCountries", [](TCountryFX &q) { q.SelectAllCountries(); },
         {"/*TCountryFX.SelectAllCountries*/ Select Countryname, CountryNumber from Countries WITH (NOLOCK)"},
         {"1", "2", "3", "4", "5"}},
        {"SelectDefaultCountries", [](TCountryFX &q) { q.SelectDefaultCountries(); },
         {"/*TCountryFX.SelectDefaultCountries*/SELECT CountryNumber, CountryName FROM Countries  " + hint,
          "WHERE MarkAsDeleted = 0", "AND CountryCode IN ('GB','D','I')", "ORDER BY CountryName"},
         {"2", "5"}},
        {"SelectWithCSV", [](TCountryFX &q) { q.SelectWithCSV(QStringLiteral("5,3,1")); },
         {"/*TCountryFX.SelectWithCSV*/SELECT CountryNumber, CountryName FROM Countries  " + hint,
          "WHERE MarkAsDeleted=0", "AND CountryNumber IN (5,3,1)", "ORDER BY CountryName"},
         {"1", "5"}},
        {"SelectWithCSV empty", [](TCountryFX &q) { q.SelectWithCSV(QString()); },
         {"/*TCountryFX.SelectWithCSV*/SELECT CountryNumber, CountryName FROM Countries  " + hint,
          "WHERE MarkAsDeleted=0", "AND CountryNumber IN (-1)", "ORDER BY CountryName"},
         {}},
        {"SelectPayments", [](TCountryFX &q) { q.SelectPayments(); },
         {"/*TCountryFX.SelectPayments*/SELECT * FROM Countries" + hint,
          "INNER JOIN Ware WITH (NOLOCK) ON Countries.CountryNumber=Ware.CountryNumber AND Ware.CountryNumber>0",
          "INNER JOIN WareGroups WITH (NOLOCK) ON Ware.WareGroupNumber=WareGroups.WareGroupNumber AND "
          "WareGroups.Payment=1/*wgtPayment*/"},
         {"2"}},
        {"SelectTemplateRel", [](TCountryFX &q) { q.SelectTemplateRel(); },
         {"/*TCountryFX.SelectTemplateRel*/SELECT Countries.*, (SELECT COUNT(*) FROM Templates T WITH (NOLOCK) "
          "WHERE T.CountryNumber = Countries.CountryNumber) AS TemplateRelCount FROM Countries"
              + hint},
         {"1", "2", "3", "4", "5"}},
        {"SelectOnlyActive and the other additions",
         [](TCountryFX &q) {
             // No base selection is made here, so the additions go onto the default SELECT *. The
             // first condition opens the WHERE and the following ones continue with AND.
             // MemberOfEUMoney is null in all seeded rows and counts as 0, so the four active
             // countries remain, in the order 2, 1, 5, 4.
             q.SelectOnlyActive();
             q.SelectOnlyWithCurrencyProduct();
             q.SelectOnlyWithCurrencyCode();
             q.SelectWithoutMemberOfEUMoney();
             q.SelectOrderBySortNumber();
         },
         {"/*TCountryFX.CreateSQL*/ SELECT * FROM dbo.Countries" + hint, "WHERE MarkAsDeleted = 0",
          "AND ISNULL(CurrencyProduct, 0) > 0", "AND ISNULL(CurrencyCode, '') <> ''",
          "AND ISNULL(MemberOfEUMoney, 0) = 0", "ORDER BY SortNumber ASC"},
         {"2", "1", "5", "4"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TCountryFX query;
        c.select(query);
        EXPECT_EQ(Statement(query), c.statement);
        // Read by name because the first column varies: SelectUsed starts with CountryCode and
        // SelectAllCountries with the name.
        QStringList rows = Rows(query, QStringLiteral("CountryNumber"));
        // Without an ORDER BY the database may give the rows in any order, so they are sorted
        // before comparing. With one, the order is part of the check and is left alone.
        if (!c.statement.last().startsWith(QStringLiteral("ORDER BY")))
            rows.sort();
        EXPECT_EQ(rows, c.rows);
    }
}

// The items go into the text of the IN list, so each must convert to an integer. "1,2) OR (1=1"
// splits at the comma and fails on its second item; "1,,2" fails on the empty one in the middle.
// Only a wholly empty list is accepted, as the case with IN (-1) shows.
TEST_F(CountryFXTest, SelectWithCSVTakesEveryItemAsAnInteger)
{
    TCountryFX query;
    EXPECT_THROW(query.SelectWithCSV(QStringLiteral("1,2) OR (1=1")), Exception);
    EXPECT_THROW(query.SelectWithCSV(QStringLiteral("1,,2")), Exception);
}

TEST_F(CountryFXTest, FindAndCSVKeysWorkOnTheOpenResult)
{
    TCountryFX query;
    query.SelectActive();
    query.SelectOrderBySortNumber();
    query.Client()->Open();
    // A successful Find leaves the client on the row, which is why Properties reads Italy right
    // after it. Country 3 is not found because SelectActive left it out of the result, not because
    // the table lacks it.
    EXPECT_TRUE(query.Find(5));
    EXPECT_EQ(query.Properties()->CountryName(), "Italy");
    EXPECT_FALSE(query.Find(3));
    // The keys are collected from the first row on, although Find(5) had moved past 2 and 1. The
    // walk ends at Eof and does not restore the earlier position, so a caller that needs its row
    // must find it again.
    EXPECT_EQ(query.GetCSVKeys(), "2,1,5,4");
    EXPECT_TRUE(query.Client()->Eof());
    query.Client()->Close();
    // A closed client is not opened on demand.
    EXPECT_THROW(query.GetCSVKeys(), Exception);
}

TEST_F(CountryFXTest, SharedInstancesArePooledPerDefaultState)
{
    // The first call creates the instance and later ones return the same pointer. The pool owns
    // it, so a caller must not delete it.
    TCountryFX *shared = TCountryFX::Shared();
    EXPECT_EQ(TCountryFX::Shared(), shared);
    EXPECT_EQ(shared->Owner(), GetPool());
    const QString number = QStringLiteral("CountryNumber");
    // Shared holds the deleted country 3 as well, sorted by SortNumber; SharedActive drops it.
    // SharedByCode sorts by code: D, DK, EMU, GB, I, which are the numbers 3, 1, 4, 2, 5.
    EXPECT_EQ(Rows(*shared, number), QStringList({"2", "1", "3", "5", "4"}));
    EXPECT_EQ(Rows(*TCountryFX::SharedActive(), number), QStringList({"2", "1", "5", "4"}));
    EXPECT_EQ(Rows(*TCountryFX::SharedByCode(), number), QStringList({"3", "1", "4", "2", "5"}));
    EXPECT_NE(TCountryFX::SharedByCode(), shared);
    // Inserted before the first use of SharedUsed in this test, so the rows are there when it is
    // opened. Two addresses in Italy still give a single row, whose first column is the country
    // code.
    m_database.Execute(QStringLiteral("INSERT INTO ReservationAddress (AddressNumber, LASTNAME, CountryNumber) VALUES "
                                      "(1, 'A', 5), (2, 'B', 5)"));
    EXPECT_EQ(Rows(*TCountryFX::SharedUsed()), QStringList({"I"}));

    // A new pool: a new default state, the old instances freed, the globals emptied.
    delete FindPool();
    // The finder has to be set again before the next Shared call, since the new default state
    // needs it to reach the test database.
    GetStateCollection()->SetDbUserFileFinder(m_database.Finder());
    // Both globals must be empty by now; a pointer left in them would lead the next call to a
    // freed query.
    EXPECT_EQ(CountryFX::FShared.Get(), nullptr);
    EXPECT_EQ(CountryFX::FSharedByCode.Get(), nullptr);
    TCountryFX *renewed = TCountryFX::Shared();
    EXPECT_TRUE(renewed->State() == TXState::GetDefaultState());
    // A lookup that works on a shared instance succeeds again, so the renewed one is usable and
    // not merely present.
    EXPECT_EQ(TCountryFX::GetCountryIDFromCurrencyCode(QStringLiteral("DKK")), 1);
}

} // namespace
