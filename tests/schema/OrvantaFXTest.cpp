/*
 * Compares the schema object built at unit start-up with the table list in Tables.tsv, which is
 * parsed here by separate code so that an error in one does not hide in the other. ReadTableList
 * turns the file into tables and rows, and the main test walks both sides in step, by position.
 * The remaining tests pin down exceptions of naming, order and repeated columns, and ownership and
 * copying. OrvantaDef is shared by the whole run, so a test that wants to change a descriptor
 * works on a copy.
 */
#include "schema/OrvantaFX.h"
#include "schema/Units.h"
#include "schema/tables/AccountDailyDef.h"
#include "schema/tables/AllocationProfileDef.h"
#include "schema/tables/CustomerDef.h"
#include "schema/tables/OTAAliasesDef.h"
#include "schema/tables/OTARequestorDef.h"
#include "schema/tables/OrvantaExecuterLogDef.h"
#include "schema/tables/TemplatesDef.h"
#include "schema/tables/ZipCodesDef.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QTextStream>

#include <vector>

namespace {

// One row of the committed table list, read independently of the generator.
struct Declared
{
    QString name, type;
    int size = 0;
    QString flags, keyNames, fTableName, fKeyNames, resultField;
    bool currency = false;
    int precision = 0;
};

struct ListedTable
{
    QString name;
    std::vector<Declared> rows;
};

// Needs the first four fields to be there. The kind is optional and decides what the fields from 5
// on mean: the precision for a currency, otherwise key names, table and foreign key names. The
// result field may be absent and is then empty.
Declared ReadRow(const QStringList &f)
{
    Declared row;
    row.name = f[0];
    row.type = f[1];
    row.size = f[2].toInt();
    row.flags = f[3];
    const QString kind = f.value(4);
    if (kind == QLatin1String("currency")) {
        row.currency = true;
        row.precision = f[5].toInt();
    } else if (kind == QLatin1String("lookup") || kind == QLatin1String("relation")) {
        row.keyNames = f[5];
        row.fTableName = f[6];
        row.fKeyNames = f[7];
        row.resultField = f.value(8);
    }
    return row;
}

std::vector<ListedTable> ReadTableList()
{
    QFile file(QStringLiteral(ORVANTA_TEST_SOURCE_DIR "/schema/Tables.tsv"));
    // An unreadable file gives an empty list, which the test using it rejects before comparing
    // anything.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    std::vector<ListedTable> tables;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Empty parts are kept by split, so a blank field does not move the later ones to a wrong
        // index.
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A line whose first field is exactly "table" opens a new table, and the rows after it
        // belong to that one. Rows before the first table are dropped.
        if (fields[0] == QLatin1String("table"))
            tables.push_back({fields.value(1), {}});
        else if (!tables.empty())
            tables.back().rows.push_back(ReadRow(fields));
    }
    return tables;
}

// The schema object as the unit start-up of the test program created it.
class OrvantaFXTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests of this fixture may use
    // the pointer unchecked.
    void SetUp() override { ASSERT_NE(OrvantaDef, nullptr); }
};

TEST(OrvantaFXUnitTest, StartsAfterThePlatformCore)
{
    TUnitList units;
    RegisterSchemaUnits(units);
    const QStringList names = units.Names();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.last(), QStringLiteral("OrvantaFX"));
    TUnitList core;
    RegisterPlatformCoreUnits(core);
    // One more than the core alone: together with the last name this shows that the schema adds a
    // single unit, after the others.
    EXPECT_EQ(names.size(), core.Count() + 1);
}

TEST_F(OrvantaFXTest, EveryListedRowIsOneDeclarationOfItsTable)
{
    const std::vector<ListedTable> listed = ReadTableList();
    ASSERT_FALSE(listed.empty());
    // Must hold before the loop, which uses the schema's index on the list as well. It also means
    // that the order of the tables in the file counts.
    ASSERT_EQ(OrvantaDef->Count(), int(listed.size()));

    int declarations = 0;
    int descriptors = 0;
    int keys = 0;
    for (int t = 0; t < OrvantaDef->Count(); ++t) {
        const TTableDef *table = OrvantaDef->Items(t);
        const ListedTable &expected = listed[t];
        SCOPED_TRACE(expected.name.toStdString());
        ASSERT_EQ(table->TableName(), expected.name);

        // A name declared again changes the type and key names of the first declaration.
        std::vector<Declared> entries;
        // Maps the lower-case name to a position in entries, not to a pointer, which growth of the
        // vector would make invalid. The position is the size before the row is appended.
        QHash<QString, int> first;
        for (const Declared &row : expected.rows) {
            const auto known = first.constFind(row.name.toLower());
            if (known == first.cend()) {
                first.insert(row.name.toLower(), int(entries.size()));
                entries.push_back(row);
                continue;
            }
            // Size, flags and table name stay those of the first row. The Invoice column of
            // Templates shows the outcome: size 1 and no table name, but an unknown type and key
            // names.
            Declared &entry = entries[*known];
            entry.type = row.type;
            entry.keyNames = row.keyNames;
            entry.fKeyNames = row.fKeyNames;
        }
        declarations += int(expected.rows.size());
        descriptors += table->Count();
        ASSERT_EQ(table->Count(), int(entries.size()));

        for (int i = 0; i < table->Count(); ++i) {
            const TAttribute *a = table->Items(i);
            const Declared &row = entries[i];
            SCOPED_TRACE(row.name.toStdString());
            EXPECT_EQ(a->FieldName, row.name);
            EXPECT_EQ(FieldTypeIdent(a->DataType), QStringLiteral("ft") + row.type);
            EXPECT_EQ(a->FieldSize, row.size);
            EXPECT_EQ(a->Required, row.flags.contains(QLatin1Char('R')));
            EXPECT_EQ(a->KeyField, row.flags.contains(QLatin1Char('K')));
            EXPECT_EQ(a->Visible, row.flags.contains(QLatin1Char('V')));
            EXPECT_EQ(a->KeyNames, row.keyNames);
            EXPECT_EQ(a->FTableName, row.fTableName);
            EXPECT_EQ(a->FKeyNames, row.fKeyNames);
            EXPECT_EQ(a->ResultField, row.resultField);
            EXPECT_EQ(a->IsSpecial, row.currency);
            EXPECT_EQ(a->IsCurrency, row.currency);
            EXPECT_EQ(a->Precision, row.precision);
            // From here on the values do not depend on the list: they are the state of a
            // descriptor no query has touched.
            EXPECT_TRUE(a->Original);
            EXPECT_EQ(a->SortNumber, 0);
            EXPECT_EQ(a->GroupNumber, 0);
            EXPECT_EQ(a->FieldOperator, TOperatorInWhereSet{TOperatorInWhere::oiwEquals});
            EXPECT_TRUE(VarIsEmpty(a->FieldValue));
            keys += a->KeyField;
        }
    }
    // The two totals differ by one, so a single row in the whole list repeats a column name. Fixed
    // numbers also catch rows lost from the file and the schema alike, which the comparison above
    // would pass.
    EXPECT_EQ(declarations, 4774);
    EXPECT_EQ(descriptors, 4773);
    EXPECT_EQ(keys, 737);
}

TEST_F(OrvantaFXTest, OrderFollowsTheTableNamesWithOTAAliasesAfterOTARequestor)
{
    EXPECT_EQ(OrvantaDef->Items(0), OrvantaDef->AccountDaily());
    EXPECT_EQ(OrvantaDef->Items(0)->TableName(), QStringLiteral("AccountDaily"));
    EXPECT_EQ(OrvantaDef->Items(OrvantaDef->Count() - 1), OrvantaDef->ZipCodes());
    const int requestor = OrvantaDef->IndexOf(OrvantaDef->OTARequestor());
    // Without this check an index of -1 would make the next line look at item 0.
    ASSERT_GE(requestor, 0);
    EXPECT_EQ(OrvantaDef->Items(requestor + 1), OrvantaDef->OTAAliases());
}

TEST_F(OrvantaFXTest, ZipCodesIsTheModelOfTheFamily)
{
    const TZipCodesDef *zipCodes = OrvantaDef->ZipCodes();
    EXPECT_EQ(zipCodes->ZipCodeNumber(), QStringLiteral("ZipCodeNumber"));
    EXPECT_EQ(OrvantaDef->GetTableByName(QStringLiteral("zipcodes")), zipCodes);
    EXPECT_EQ(zipCodes->GetKeyFieldNames(), QStringLiteral("ZipCodeNumber"));
    const TAttribute *countries = zipCodes->GetItem(zipCodes->COUNTRIES());
    EXPECT_EQ(countries->DataType, TFieldType::ftString);
    EXPECT_EQ(countries->FieldSize, 30);
    EXPECT_EQ(countries->FTableName, QStringLiteral("Countries"));
    EXPECT_EQ(countries->ResultField, QStringLiteral("CountryName"));
    EXPECT_FALSE(countries->Visible);
}

// A member of the descriptor class for a column, tested without naming it in code that
// would not compile when it is missing.
template <class Def>
concept PublishesZzzCompanyForm = requires { Def::zzzCompanyForm(); };
// A missing member makes the concept false instead of stopping the build, so static_assert can
// demand its absence.
template <class Def>
concept PublishesType = requires { Def::Type(); };

TEST_F(OrvantaFXTest, NamingExceptionsOfTheColumnMembers)
{
    // Type is published as Type_, and found by its own name.
    static_assert(!PublishesType<TAllocationProfileDef>);
    EXPECT_EQ(TAllocationProfileDef::Type_(), QStringLiteral("Type"));
    EXPECT_EQ(OrvantaDef->AllocationProfile()->GetItem(QStringLiteral("Type"))->FieldName,
              QStringLiteral("Type"));
    // Here the underscore is part of the column name, whereas in AllocationProfile it exists only
    // in the member. The two cases look alike from the calling side.
    EXPECT_EQ(TTemplatesDef::Type_(), QStringLiteral("Type_"));
    EXPECT_EQ(TTemplatesDef::Language_(), QStringLiteral("Language_"));
    // ClassName is every object's own; its column is published as ClassName_.
    EXPECT_EQ(TOrvantaExecuterLogDef::ClassName_(), QStringLiteral("ClassName"));
    EXPECT_EQ(OrvantaDef->OrvantaExecuterLog()->ClassName(),
              QStringLiteral("TOrvantaExecuterLogDef"));

    // Customer declares zzzCompanyForm without publishing it.
    static_assert(!PublishesZzzCompanyForm<TCustomerDef>);
    EXPECT_EQ(OrvantaDef->Customer()->Count(), 170);
    // Exist returns a position, so 0 also means found. The column can be reached by its text even
    // though it has no member.
    EXPECT_GE(OrvantaDef->Customer()->Exist(QStringLiteral("zzzCompanyForm")), 0);
    EXPECT_EQ(TCustomerDef::GDPRMailDate(), QStringLiteral("GDPRMailDate"));
}

TEST_F(OrvantaFXTest, TemplatesKeepsOneInvoiceWithTheRelationsTypeAndKeys)
{
    // Invoice is declared twice, and the second declaration changes the first instead of adding a
    // column, so the count stays at 31.
    const TTemplatesDef *templates = OrvantaDef->Templates();
    EXPECT_EQ(templates->Count(), 31);
    const TAttribute *invoice = templates->GetItem(TTemplatesDef::Invoice());
    EXPECT_EQ(invoice->DataType, TFieldType::ftUnknown);
    EXPECT_TRUE(invoice->Visible);
    EXPECT_EQ(invoice->FieldSize, 1);
    EXPECT_TRUE(invoice->FTableName.isEmpty());
    EXPECT_FALSE(invoice->KeyNames.isEmpty());
    EXPECT_FALSE(invoice->FKeyNames.isEmpty());
}

TEST_F(OrvantaFXTest, LookupColumnsAreNeverVisibleInTheDeclarations)
{
    int lookups = 0;
    for (const TTableDef *table : *OrvantaDef)
        for (const TAttribute *attribute : *table)
            if (!attribute->ResultField.isEmpty()) {
                ++lookups;
                EXPECT_FALSE(attribute->Visible) << attribute->FieldName.toStdString();
            }
    EXPECT_EQ(lookups, 284);
}

TEST(OrvantaDefTest, ASchemaObjectWhoseListDoesNotOwnFreesItsDescriptorsItself)
{
    // The leak check of the test run fails when a descriptor is not freed.
    const TOrvantaDef schema(false);
    EXPECT_FALSE(schema.OwnsObjects());
    EXPECT_EQ(schema.Count(), OrvantaDef->Count());
    EXPECT_EQ(schema.GetTableByName(QStringLiteral("CUSTOMER"))->Count(), 170);
}

TEST_F(OrvantaFXTest, AQueryCopyLeavesTheSchemaObjectAlone)
{
    TTableDef copy;
    // Assign must copy the descriptors themselves. If it shared them, the value 1 and the sort
    // number 3 set on the copy would appear in the schema object, where an empty value and 0 are
    // expected.
    copy.Assign(*OrvantaDef->Customer());
    ASSERT_EQ(copy.Count(), 170);
    copy.SetValues(TCustomerDef::GDPRMailDate(), 1);
    copy.Items(0)->SortNumber = 3;
    EXPECT_TRUE(VarIsEmpty(OrvantaDef->Customer()->GetValues(TCustomerDef::GDPRMailDate())));
    EXPECT_EQ(OrvantaDef->Customer()->Items(0)->SortNumber, 0);
}

} // namespace
