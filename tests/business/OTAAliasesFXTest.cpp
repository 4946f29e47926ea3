/*
 * Checks how partner aliases are translated to own numbers and back, and which rows and columns
 * the setup queries return. The constructor inserts one fixed set of alias rows that the tests
 * share, so a changed row can affect several expected lists. A row whose reference is NULL or 0 is
 * a main row; any other reference is the key of the main row it extends. Tests of the queries
 * build them with a Select call, open them, and then look at the values or at the statement that
 * was sent.
 */
#include "business/OTAAliasesFX.h"

#include "support/QStringPrinter.h"

#include "OTAFixture.h"

#include <gtest/gtest.h>

namespace {

// Partner 1's room types: "DBL" (row 1, room type 3, SortOrder 1) extended by rows 2 (7,
// SortOrder 2) and 3 (9, SortOrder 0); "SGL" (row 5, 8); "TWN" (row 14, 3) extended by row 15
// (5). Partner 2's "DBL" (row 4). Partner 1's currencies "GON" (the deleted country 4) and
// "DKK" (1), cancellation codes "CXL1" (20, type 1) and "CXL2" (21, type 2), rate "RO"
// (product 50), reservation statuses "GTD" (rsGuaranteed, Aux1 "CC") extended by "PRV" (row
// 13), booking channel "WEB" (customer 300, Aux1 to Aux6 "b1" to "b6").
class OTAAliasesFXTest : public OTAFixture
{
protected:
    // Both forms of a main row are present on purpose: row 5 stores a reference of 0, the others
    // NULL. Rows 2 and 3 have sort orders that differ from their key order, so a test can tell
    // which of the two is used.
    OTAAliasesFXTest()
    {
        Run({
            "INSERT INTO RoomTypes (RoomTypeNumber, Type, Text, MaxPax) VALUES (3, 'DBL', 'Double', 2), "
            "(7, 'SUI', 'Suite', 4), (9, 'FAM', 'Family', 5), (8, 'SGL', 'Single', 1)",
            "INSERT INTO CancellationCodes (Number, Text, CancellationCodeType) VALUES (20, 'Free', 1), (21, 'Strict', 2)",
            "INSERT INTO OTAAliases (PK_ID, FK_RequestorID, Kind, FK_LookupID, Alias, Aux1, Aux2, Aux3, Aux4, Aux5, Aux6, "
            "FK_ReferenceID, SortOrder) VALUES "
            "(1, 1, 0, 3, 'DBL', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1), "
            "(2, 1, 0, 7, 'DBL', NULL, NULL, NULL, NULL, NULL, NULL, 1, 2), "
            "(3, 1, 0, 9, 'DBL', NULL, NULL, NULL, NULL, NULL, NULL, 1, 0), "
            "(4, 2, 0, 3, 'DBL', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 5), "
            "(5, 1, 0, 8, 'SGL', NULL, NULL, NULL, NULL, NULL, NULL, 0, 0), "
            "(6, 1, 7, 4, 'GON', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0), "
            "(7, 1, 7, 1, 'DKK', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0), "
            "(8, 1, 8, 20, 'CXL1', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0), "
            "(9, 1, 8, 21, 'CXL2', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0), "
            "(10, 1, 1, 50, 'RO', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0), "
            "(11, 1, 16, 2, 'GTD', 'CC', NULL, NULL, NULL, NULL, NULL, NULL, 0), "
            "(12, 1, 6, 300, 'WEB', 'b1', 'b2', 'b3', 'b4', 'b5', 'b6', NULL, 0), "
            "(13, 1, 16, 1, 'PRV', 'CC', NULL, NULL, NULL, NULL, NULL, 11, 0), "
            "(14, 1, 0, 3, 'TWN', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0), "
            "(15, 1, 0, 5, 'TWN', NULL, NULL, NULL, NULL, NULL, NULL, 14, 1)",
        });
    }

    // NULL is written as "null", so a row whose join found nothing can be told from an empty text.
    // The query must have been opened.
    static QStringList Values(TExtQuery &AQuery, const QString &AFieldName)
    {
        QStringList values;
        TDataSet &rows = *AQuery.ActiveDataset();
        for (rows.First(); !rows.Eof(); rows.Next())
            values << (rows.FieldByName(AFieldName)->IsNull() ? QStringLiteral("null")
                                                               : rows.FieldByName(AFieldName)->AsString());
        return values;
    }
};

// Each case is run in both directions with the same kind, partner and reference. Without a match
// the number is -1 and the alias an empty string.
TEST_F(OTAAliasesFXTest, OTAToOrvantaAndOrvantaToOTA)
{
    using K = TOTAAliasKind;
    // A reference of -1 does not restrict the search, so own number 5 finds "TWN" through the
    // extension row 15. A reference of 14 admits only rows that extend row 14: number 5 is found,
    // but number 3 is not, because it stands in row 14 itself. A reference of 0 is a real value to
    // compare and meets row 5.
    const struct {
        const char *name;
        QString alias;
        int32_t own;
        K kind;
        int32_t requestor, reference;
        int32_t expectedOwn;
        QString expectedAlias;
    } cases[] = {
        {"mapped", QStringLiteral("SGL"), 8, K::oakRoomType, 1, -1, 8, QStringLiteral("SGL")},
        {"another partner's", QStringLiteral("SGL"), 8, K::oakRoomType, 2, -1, -1, QString()},
        {"another kind", QStringLiteral("SGL"), 8, K::oakRate, 1, -1, -1, QString()},
        {"unmapped", QStringLiteral("NOPE"), 99, K::oakRoomType, 1, -1, -1, QString()},
        {"a priority row with -1", QStringLiteral("XXX"), 5, K::oakRoomType, 1, -1, -1, QStringLiteral("TWN")},
        {"among a main row's extensions", QStringLiteral("TWN"), 5, K::oakRoomType, 1, 14, 5, QStringLiteral("TWN")},
        {"the main row is no extension of itself", QStringLiteral("XXX"), 3, K::oakRoomType, 1, 14, -1, QString()},
        {"a reference of 0 meets a stored 0", QStringLiteral("SGL"), 8, K::oakRoomType, 1, 0, 8, QStringLiteral("SGL")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TOTAAliasesFX::OTAToOrvanta(c.alias, c.kind, c.requestor, c.reference), c.expectedOwn);
        EXPECT_EQ(TOTAAliasesFX::OrvantaToOTA(c.own, c.kind, c.requestor, c.reference), c.expectedAlias);
    }
    // "TWN" stands in rows 14 and 15 with the numbers 3 and 5, and with -1 both qualify, so the
    // test accepts either.
    const int32_t any = TOTAAliasesFX::OTAToOrvanta(QStringLiteral("TWN"), K::oakRoomType, 1, -1);
    EXPECT_TRUE(any == 3 || any == 5) << any << ": -1 does not tell main rows from priority rows";
}

// The outputs keep their values between the calls, so a lookup that finds nothing must empty them
// itself; otherwise the texts "b1" to "b6" would still be there.
TEST_F(OTAAliasesFXTest, GetAuxesClearsTheOutputsFirst)
{
    QString aux[6];
    // Captures the array by reference, so each call gives the present contents.
    const auto filled = [&aux] { return QStringList(std::begin(aux), std::end(aux)); };
    TOTAAliasesFX::GetAuxes(1, 300, TOTAAliasKind::oakBookingChannel, aux[0], aux[1], aux[2], aux[3], aux[4], aux[5]);
    EXPECT_EQ(filled(), (QStringList{"b1", "b2", "b3", "b4", "b5", "b6"}));
    // Customer 301 has no alias row, while the array is still filled from the call before.
    TOTAAliasesFX::GetAuxes(1, 301, TOTAAliasKind::oakBookingChannel, aux[0], aux[1], aux[2], aux[3], aux[4], aux[5]);
    EXPECT_EQ(filled(), QStringList(6, QString()));

    // This variant also matches the alias. The second call below uses the same customer with
    // "OTHER" and must find nothing.
    TOTAAliasesFX::GatAuxesAL(1, 300, TOTAAliasKind::oakBookingChannel, QStringLiteral("WEB"), aux[0], aux[1], aux[2],
                              aux[3], aux[4], aux[5]);
    EXPECT_EQ(filled(), (QStringList{"b1", "b2", "b3", "b4", "b5", "b6"}));
    TOTAAliasesFX::GatAuxesAL(1, 300, TOTAAliasKind::oakBookingChannel, QStringLiteral("OTHER"), aux[0], aux[1],
                              aux[2], aux[3], aux[4], aux[5]);
    EXPECT_EQ(filled(), QStringList(6, QString()));
}

// The status is found by Aux1 and alias together: "CC" with "GTD" meets row 11, whose number 2 is
// rsGuaranteed. With "XX" the alias still fits but Aux1 does not.
TEST_F(OTAAliasesFXTest, GetAuxesNewStatusGivesTheStatusOrNone)
{
    EXPECT_EQ(TOTAAliasesFX::GetAuxesNewStatus(1, TOTAAliasKind::oakBookStatusType, QStringLiteral("CC"),
                                               QStringLiteral("GTD")),
              TReservationStatus::rsGuaranteed);
    const TReservationStatus none = TOTAAliasesFX::GetAuxesNewStatus(1, TOTAAliasKind::oakBookStatusType,
                                                                     QStringLiteral("XX"), QStringLiteral("GTD"));
    EXPECT_EQ(none, TReservationStatus::rsNone);
    // Having no status is a value of the enumeration itself, not -1 as in the number lookup, and
    // its ordinal is fixed here.
    EXPECT_EQ(static_cast<int>(none), 9);
}

// The kind decides the table, its key column and its text column. An unknown number gives an empty
// string.
TEST_F(OTAAliasesFXTest, GetLookupReadsTheKindsTextColumn)
{
    EXPECT_EQ(TOTAAliasesFX::GetLookup(3, TOTAAliasKind::oakRoomType, 1), QStringLiteral("DBL"));
    EXPECT_EQ(TOTAAliasesFX::GetLookup(20, TOTAAliasKind::oakCancellationCode, 1), QStringLiteral("Free"));
    EXPECT_EQ(TOTAAliasesFX::GetLookup(300, TOTAAliasKind::oakBookingChannel, 1), QStringLiteral("Booking Channel"));
    EXPECT_EQ(TOTAAliasesFX::GetLookup(99, TOTAAliasKind::oakRoomType, 1), QString());
    // Reads the trace of the lookup for number 99 just above, so it must come before any further
    // call. The number is sent as a parameter and the text stays the same for each room type.
    const auto entry = TXState::GetDefaultState()->SQLConnection()->Trace().Last();
    EXPECT_EQ(entry.text.trimmed(), QStringLiteral("/*TOTAAliasesFX.GetLookup*/SELECT Type FROM RoomTypes WITH (NOLOCK) "
                                                   "WHERE RoomTypeNumber = :Number"));
    EXPECT_TRUE(entry.ToString().endsWith(QStringLiteral("Params: Number=99"))) << entry.ToString().toStdString();
    // Counted before the loop so that the check after it shows that these kinds return early,
    // without reaching the database.
    const qsizetype before = SentCount();
    for (TOTAAliasKind kind : {TOTAAliasKind::oakCurrency, TOTAAliasKind::oakPaymentType, TOTAAliasKind::oakWare,
                               TOTAAliasKind::oakCreditCardType, TOTAAliasKind::oakBookStatusType,
                               TOTAAliasKind::oakTable, TOTAAliasKind::oakNoType})
        EXPECT_EQ(TOTAAliasesFX::GetLookup(1, kind, 1), QString()) << static_cast<int>(kind);
    EXPECT_EQ(SentCount(), before) << "no statement for a kind without a text column";
}

// Only main rows are listed, each joined to the table that belongs to its kind. The extended form
// adds further columns but selects the same rows.
TEST_F(OTAAliasesFXTest, SelectAliasesForSetupPerKind)
{
    using K = TOTAAliasKind;
    // For room types the rows 1, 5 and 14 remain, with the numbers 3, 8 and 3, which gives DBL,
    // SGL, DBL and the MaxPax values 2, 1, 2. Row 6 points to a deleted country: it stays in the
    // list, but its currency code is NULL. "PRV" is missing because it extends row 11, and "CXL2"
    // because its code has type 2.
    const struct {
        const char *name;
        K kind;
        bool extended;
        const char *field;
        QStringList values;
        // Columns the result must not have, mainly those that belong to the extended form.
        QStringList absent;
    } cases[] = {
        {"room types", K::oakRoomType, false, "Type", {"DBL", "SGL", "DBL"}, {"MaxPax"}},
        {"room types extended", K::oakRoomType, true, "MaxPax", {"2", "1", "2"}, {}},
        {"currencies: a deleted country is not joined", K::oakCurrency, false, "CurrencyCode", {"null", "DKK"}, {}},
        {"rates", K::oakRate, false, "ProductName", {"Room only"}, {"RateLevelName", "SendRateToCRS"}},
        {"rates extended", K::oakRate, true, "RateLevelName", {"Standard"}, {}},
        {"rates extended: the product's flags", K::oakRate, true, "SendStatusToCRS", {"True"}, {}},
        {"only cancellation codes of type 1", K::oakCancellationCode, false, "Alias", {"CXL1"}, {}},
        {"reservation statuses: no priority rows, no joined columns", K::oakBookStatusType, false, "Alias", {"GTD"},
         {"Type", "Text", "Name"}},
        {"booking channels", K::oakBookingChannel, false, "LastName", {"Booking Channel"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TOTAAliasesFX aliases;
        aliases.SelectAliasesForSetup(1, c.kind, c.extended);
        aliases.Open();
        EXPECT_EQ(Values(aliases, QString::fromLatin1(c.field)), c.values);
        for (const QString &absent : c.absent)
            EXPECT_FALSE(aliases.FieldExist(absent)) << absent.toStdString();
        // The statement is sent by Open, so it is read after that; SelectAliasesForSetup alone
        // only prepares it.
        const QString sent = SentSince(0).last();
        EXPECT_TRUE(sent.startsWith(QStringLiteral("/*TOTAAliasesFX.SelectAliasesForSetup*/SELECT OTAAliases.*")));
        // IsNull(FK_ReferenceID, 0) = 0 is what lets both NULL and 0 count as a main row.
        EXPECT_TRUE(sent.contains(QStringLiteral("\nWHERE Kind = %1 AND FK_RequestorID = 1 AND IsNull(FK_ReferenceID, 0) = 0 ")
                                      .arg(static_cast<int>(c.kind))))
            << sent.toStdString();
        // Compares two booleans, so the extra condition must be there for cancellation codes and
        // must be absent for the other kinds.
        EXPECT_EQ(sent.contains(QStringLiteral("\nAND CancellationCodeType = 1")), c.kind == K::oakCancellationCode);
    }
    TOTAAliasesFX statuses;
    statuses.SelectAliasesForSetup(1, K::oakBookStatusType, true);
    statuses.Open();
    // PK_ID, FK_RequestorID, Kind, FK_LookupID, Alias, the six Aux columns, FK_ReferenceID and
    // SortOrder make 13, so asking for the extended form adds nothing for this kind.
    EXPECT_EQ(statuses.ActiveDataset()->FieldCount(), 13) << "the columns of OTAAliases only";
}

// SelectAliases is limited to one partner and one kind, and gives the alias of the deleted country
// too. SelectForNoTypeSetup has no limit and returns every row the constructor inserted,
// extensions and the other partner's row included.
TEST_F(OTAAliasesFXTest, SelectAliasesAndSelectForNoTypeSetup)
{
    TOTAAliasesFX aliases;
    aliases.SelectAliases(1, TOTAAliasKind::oakCurrency);
    aliases.Open();
    QStringList codes = Values(aliases, QStringLiteral("Alias"));
    // Sorted here so that the check does not depend on the order in which the rows arrive.
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"DKK", "GON"}));

    TOTAAliasesFX every;
    every.SelectForNoTypeSetup();
    every.Open();
    EXPECT_EQ(every.ActiveDataset()->RecordCount(), 15);
    EXPECT_TRUE(SentSince(0).last().startsWith(QStringLiteral("/*TOTAAliasesFX.SelectForNoTypeSetup*/SELECT * FROM OTAAliases")));
}

// Rows 3, 1 and 2 have the sort orders 0, 1 and 2, so an extension can come before its main row.
// Partner 2 also has a "DBL", row 4, which must not appear.
TEST_F(OTAAliasesFXTest, SelectPrioritizedRoomTypesListsTheMainRowAndItsExtensionsInSortOrder)
{
    TOTAAliasesFX aliases;
    aliases.SelectPrioritizedRoomTypes(1, QStringLiteral("DBL"));
    aliases.Open();
    EXPECT_EQ(Values(aliases, QStringLiteral("PK_ID")), (QStringList{"3", "1", "2"}));
    const auto entry = TXState::GetDefaultState()->SQLConnection()->Trace().Last();
    // The alias must be missing from the statement text and present among the parameters.
    EXPECT_FALSE(entry.text.contains(QStringLiteral("'DBL'")));
    EXPECT_TRUE(entry.ToString().contains(QStringLiteral("pAlias='DBL'"))) << entry.ToString().toStdString();

    TOTAAliasesFX quoted;
    // As a parameter the quotes are ordinary characters of one value. No alias equals it, so the
    // result is empty.
    quoted.SelectPrioritizedRoomTypes(1, QStringLiteral("D' OR '1'='1"));
    quoted.Open();
    EXPECT_TRUE(quoted.ActiveDataset()->IsEmpty());
}

// A new row takes its key from a stored series rather than from the highest key in the table: rows
// up to 15 exist, yet the new one gets 2.
TEST_F(OTAAliasesFXTest, ANewAliasRowGetsItsKeyFromTheSeries)
{
    // Frees key 2, which the series gives out first; with row 2 still there the insert would meet
    // an existing key.
    Run({"DELETE FROM OTAAliases WHERE PK_ID = 2"});
    TXState state = TXState::Get(QStringLiteral("AliasTest"));
    {
        // The inner block ends the life of this object before the state it works on is dropped.
        TOTAAliasesFX aliases(nullptr, state);
        aliases.GetClient()->Open();
        aliases.Insert();
        // The key is already there after Insert, before any other field is set or the row is
        // posted.
        EXPECT_EQ(aliases.Properties()->PK_ID(), 2) << "the series starts at 1 and draws 2 first";
        aliases.Properties()->SetFK_RequestorID(3);
        aliases.Properties()->SetKind(0);
        aliases.Properties()->SetFK_LookupID(3);
        aliases.Properties()->SetAlias(QStringLiteral("NEW"));
        aliases.Post();
        // Post only places the row in the client data set; ApplyUpdates sends it to the database,
        // and 0 means that no row failed.
        EXPECT_EQ(aliases.GetClient()->ApplyUpdates(0), 0);
    }
    // The state is ended before the table is read through the fixture's database object.
    TXState::Drop(state, true);
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT PK_ID FROM OTAAliases WHERE Alias = 'NEW'")), QStringList{"2"});
    // The series is kept as a row in IdentityFields under its own name, which is not the name of
    // the alias table, and drawing a key creates no other entry.
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT DBTableName FROM IdentityFields")),
              QStringList{QStringLiteral("OTAALIASIDENTITY")});
}

} // namespace
