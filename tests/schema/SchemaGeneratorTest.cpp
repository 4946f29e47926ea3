// The schema generator's checks of the table list and of the base-object list, run as the
// build runs it on copies of the lists with one fault each: the build stops, naming what broke.
// And what it writes of the typed column accessors.
#include "support/QStringPrinter.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Runs the schema generator as a child process on lists written to a temporary folder, and judges
// it by exit code, error text and written files. A test reads a list from the source tree, passes
// it on as it is or edited by ApplyChanges, and gets a GeneratorRun back from Generate. An
// unedited list must pass; a broken copy must end with a non-zero code and the texts its case
// names. The edits search for exact text and the expected totals are fixed numbers, so a change to
// the lists has to be followed here.
struct GeneratorRun {
    // -1 stands for a generator that crashed or did not finish. That is non-zero too, so the tests
    // of broken lists also look for the error texts.
    int exitCode;
    QString errors;
};

QByteArray SourceFile(const char *APath)
{
    QFile file(QStringLiteral(ORVANTA_TEST_SOURCE_DIR) + u'/' + QString::fromUtf8(APath));
    // A file that cannot be opened gives an empty array; the tests that edit a list assert first
    // that it holds something.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray TableList()
{
    return SourceFile("schema/Tables.tsv");
}

QByteArray BaseObjectList()
{
    return SourceFile("business/base/BaseObjects.txt");
}

// Runs the generator on the table list, writing the accessors into ADir, and with a
// base-object list the base objects too.
GeneratorRun Generate(const QByteArray &list, const TempDir &ADir, const QByteArray &ABaseList = {})
{
    QStringList arguments{QStringLiteral(ORVANTA_SCHEMA_GENERATOR), QStringLiteral("--data"),
                          ADir.writeFile(QStringLiteral("Tables.tsv"), list), QStringLiteral("--access-out"),
                          ADir.path()};
    // An empty list leaves out both base options, which is how the tests of the table list alone
    // run.
    if (!ABaseList.isEmpty())
        arguments << QStringLiteral("--base-list") << ADir.writeFile(QStringLiteral("BaseObjects.txt"), ABaseList)
                  << QStringLiteral("--base-out") << ADir.path();
    QProcess generator;
    generator.start(QStringLiteral(ORVANTA_PYTHON), arguments);
    // Waits up to 60,000 ms. The result is false as well when the process could not be started,
    // and a generator still running is killed when the QProcess goes out of scope.
    if (!generator.waitForFinished(60000))
        return {-1, QStringLiteral("the generator did not finish")};
    // exitCode() means something only after a normal exit, so a crash is turned into -1.
    return {generator.exitStatus() == QProcess::NormalExit ? generator.exitCode() : -1,
            QString::fromUtf8(generator.readAllStandardError())};
}

// For tests that need only the exit code and the messages: the folder is local to this call, so
// the caller cannot reach what was written.
GeneratorRun Generate(const QByteArray &list, const QByteArray &ABaseList = {})
{
    TempDir dir;
    return Generate(list, dir, ABaseList);
}

// A copy of AText with each change made where its text first occurs.
struct Change {
    const char *from;
    const char *to;
};

// Returns void because ASSERT_GE needs it. A failed assertion leaves only this function, and the
// caller goes on with the changes made so far.
void ApplyChanges(QByteArray &AText, const std::vector<Change> &AChanges)
{
    for (const Change &change : AChanges) {
        // Each search runs on the text as the earlier changes left it. A text not found fails the
        // test, so a case cannot pass on a list that never got its fault.
        const qsizetype at = AText.indexOf(change.from);
        ASSERT_GE(at, 0) << change.from;
        AText.replace(at, qstrlen(change.from), change.to);
    }
}

TEST(SchemaGeneratorTest, TheListAsItIsPasses)
{
    const QByteArray list = TableList();
    ASSERT_FALSE(list.isEmpty());
    const GeneratorRun run = Generate(list);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
}

TEST(SchemaGeneratorTest, BrokenCopiesStopTheBuild)
{
    struct Case {
        const char *fault;
        std::vector<Change> changes;
        std::vector<const char *> errors;
    };
    // Turning the flag K of ZipCodeNumber into - lowers the key columns from 737 to 736. Writing
    // GiftToken as GIFTTOKEN moves two totals: relations on their own table go from 8 to 7, and
    // foreign tables in another case from 52 to 53.
    const Case cases[] = {
        {"a key flag lost",
         {{"ZipCodeNumber\tAutoInc\t4\tK\n", "ZipCodeNumber\tAutoInc\t4\t-\n"}},
         {"key columns: 736, expected 737"}},
        {"a currency precision other than 10",
         {{"Discount\tBCD\t4\tV\tcurrency\t10\n", "Discount\tBCD\t4\tV\tcurrency\t12\n"}},
         {"BCD column Discount: only BCD columns, and all of them, use the currency form, with precision 10"}},
        {"the currency form moved from a BCD column to an FMTBcd column",
         {{"Discount\tBCD\t4\tV\tcurrency\t10\n", "Discount\tBCD\t4\tV\n"},
          {"TurnOverCredit\tFMTBcd\t4\tV\n", "TurnOverCredit\tFMTBcd\t4\tV\tcurrency\t10\n"}},
         {"BCD column Discount: only BCD columns", "FMTBcd column TurnOverCredit: only BCD columns"}},
        {"a lookup on two columns",
         {{"DEPARTMENTS\tString\t50\t-\tlookup\tFK_DepartmentNumber\tDepartments\tPK_Department\tName\n",
           "DEPARTMENTS\tString\t50\t-\tlookup\tFK_DepartmentNumber;Date\tDepartments\tPK_Department;Date\tName\n"}},
         {"lookup DEPARTMENTS: a lookup's key lists name one column"}},
        {"a plain column after a lookup",
         {{"ZipCodeNumber\tAutoInc\t4\tK\nCOUNTRIES\tString\t30\t-\tlookup\tCountryNumber\tCountries\tCountryNumber"
           "\tCountryName\n",
           "COUNTRIES\tString\t30\t-\tlookup\tCountryNumber\tCountries\tCountryNumber\tCountryName\n"
           "ZipCodeNumber\tAutoInc\t4\tK\n"}},
         {"plain column ZipCodeNumber of ZipCodes after the lookup COUNTRIES: plain columns come first"}},
        {"a lookup on its own table",
         {{"ZipCodeNumber\tAutoInc\t4\tK\nCOUNTRIES\tString\t30\t-\tlookup\tCountryNumber\tCountries\t",
           "ZipCodeNumber\tAutoInc\t4\tK\nCOUNTRIES\tString\t30\t-\tlookup\tCountryNumber\tZipCodes\t"}},
         {"lookup columns on their own table: 3, expected 2"}},
        {"a relation on its own table written in another case",
         {{"GIFTTOKEN_GIFTTOKEN\tUnknown\t0\t-\trelation\tId\tGiftToken\tId\n",
           "GIFTTOKEN_GIFTTOKEN\tUnknown\t0\t-\trelation\tId\tGIFTTOKEN\tId\n"}},
         {"relation entries on their own table: 7, expected 8", "foreign tables written in another case: 53, expected 52"}},
        {"a foreign table written in another case",
         {{"lookup\tCountryNumber\tCountries\tCountryNumber\tCountryName\n",
           "lookup\tCountryNumber\tcountries\tCountryNumber\tCountryName\n"}},
         {"foreign tables written in another case: 53, expected 52"}},
    };
    const QByteArray list = TableList();
    ASSERT_FALSE(list.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        // A fresh copy for each case, so that the faults do not add up.
        QByteArray broken = list;
        ApplyChanges(broken, c.changes);
        const GeneratorRun run = Generate(broken);
        EXPECT_NE(run.exitCode, 0);
        for (const char *error : c.errors)
            EXPECT_TRUE(run.errors.contains(QString::fromUtf8(error))) << run.errors.toStdString();
    }
}

TEST(SchemaGeneratorTest, TheBaseObjectListAsItIsPassesWithOneBaseObjectPerTable)
{
    TempDir dir;
    const GeneratorRun run = Generate(TableList(), dir, BaseObjectList());
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QDir base(dir.filePath(QStringLiteral("business/base")));
    // 72 is also the total of tables the list states, so there is one header and, below, one
    // source file per table.
    EXPECT_EQ(base.entryList({QStringLiteral("Base*FX.h")}, QDir::Files).size(), 72);
    EXPECT_EQ(base.entryList({QStringLiteral("Base*FX.cpp")}, QDir::Files).size(), 72);
    // The schema's spelling of the listed names, for SYSTEM too.
    EXPECT_TRUE(base.exists(QStringLiteral("BaseSystemFX.h")));
    EXPECT_TRUE(base.exists(QStringLiteral("BaseCountriesFX.h")));
}

TEST(SchemaGeneratorTest, BrokenBaseObjectListsStopTheBuild)
{
    struct Case {
        const char *fault;
        std::vector<Change> changes;
        std::vector<const char *> errors;
    };
    // The line breaks around a name make the search match a whole line, not the end of a longer
    // name. In the messages the counted number comes first and the list's stated total second.
    // Leaving out Countries takes away one table, 72 to 71, and its 26 properties, 1074 to 1048.
    const Case cases[] = {
        {"a name the schema lacks",
         {{"\nCountries\n", "\nCountrys\n"}},
         {"table Countrys is not in the schema"}},
        {"a name in another case than the schema's",
         {{"\nSystem\n", "\nSYSTEM\n"}},
         {"table SYSTEM is written System in the schema"}},
        {"a table left out",
         {{"\nCountries\n", "\n"}},
         {"tables: 71, expected 72", "properties: 1048, expected 1074"}},
        {"a table listed twice",
         {{"\nCard\n", "\nCard\nCountries\n"}},
         {"table countries listed 2 times", "tables: 73, expected 72"}},
        {"a stated total that does not hold",
         {{"properties\t1074\n", "properties\t1075\n"}},
         {"properties: 1074, expected 1075"}},
        {"no stated total",
         {{"tables\t72\n", ""}},
         {"the list states no total of tables"}},
    };
    const QByteArray tables = TableList();
    const QByteArray list = BaseObjectList();
    ASSERT_FALSE(list.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        QByteArray broken = list;
        ApplyChanges(broken, c.changes);
        const GeneratorRun run = Generate(tables, broken);
        EXPECT_NE(run.exitCode, 0);
        for (const char *error : c.errors)
            EXPECT_TRUE(run.errors.contains(QString::fromUtf8(error))) << run.errors.toStdString();
    }
}

// The accessors have one getter and setter per stored column: none for lookup and relation
// entries.
TEST(SchemaGeneratorTest, AccessorsHaveOnePropertyPerStoredColumn)
{
    TempDir dir;
    ASSERT_EQ(Generate(TableList(), dir).exitCode, 0);
    // Counts the setters by the text of their declarations, indented by four spaces. The -1 for a
    // header that cannot be opened matches no expected number.
    const auto setters = [&dir](const QString &ATable) {
        QFile file(dir.filePath(QStringLiteral("framework/access/%1Access.h").arg(ATable)));
        return file.open(QIODevice::ReadOnly) ? file.readAll().count("    void Set") : -1;
    };
    // If lookups were given setters, Customer would come to 112 instead of 102.
    const struct {
        const char *table;
        int properties;
    } tables[] = {
        // 103 plain columns, one of them unpublished (zzzCompanyForm), and 10 lookups.
        {"Customer", 102},
        {"Countries", 26},
        {"Personel", 50},
        {"Departments", 31},
        {"CashBox", 11},
        {"Terminals", 17},
        {"CustomerOTA", 78},
        {"OTAAliases", 13},
        {"Maillog", 21},
    };
    for (const auto &table : tables)
        EXPECT_EQ(setters(QString::fromLatin1(table.table)), table.properties) << table.table;
}

} // namespace
