// Each rule of the dialect bridge: the text the system sends, the SQLite text it becomes,
// and its result on a real database file.
#include "BridgeTestTexts.h"
#include "EmbeddedDatabaseFixture.h"

#include <sqlite3.h>

namespace {

class DialectBridgeTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE dbo.Customer (CustomerNumber INTEGER PRIMARY KEY AUTOINCREMENT, Name varchar(40) NOT NULL, "
            "Amount money NULL, Birth datetime NULL, Active bit NOT NULL)"));
        m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE Note (Text nvarchar(100))"));
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE HotelSetup (SearchKey varchar(50), LabelName varchar(50), UserGroup int, KeyValue varchar(10), TextValue text)"));
        m_connection->ExecuteDirect(QStringLiteral(
            "INSERT INTO Customer (Name, Amount, Birth, Active) VALUES ('ÆBLE', 12.5, '2026-01-02 00:00:00.000', 1)"));
        m_connection->ExecuteDirect(QStringLiteral("INSERT Customer (Name, Active) VALUES ('Bob', 0)"));
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Customer (Name, Amount, Active) VALUES ('carl', 3, 1)"));
    }

    std::unique_ptr<SqliteConnection> m_connection;
};

struct RuleCase {
    const char *rule;
    const char *input;
    const char *translated;
    const char *result; // the first value of the first row (of `check` when it is given)
    const char *check = nullptr; // a query run after the input, which then returns no rows
};

#define ORVANTA_UPDATE_IN_TRANSACTION(value)                                                                          \
    "DECLARE @Value BIT, @Varchar VARCHAR(1)\rSET @Value = " value "\rSET @Varchar = CONVERT (VARCHAR, @Value)\r"              \
    "IF NOT EXISTS (SELECT * FROM HotelSetup WITH (NOLOCK) WHERE SearchKey = 'WebupdateInTransaction')\r"                   \
    "  INSERT INTO HotelSetup (SearchKey, LabelName, UserGroup, KeyValue, TextValue) VALUES\r"                              \
    "    ('WebupdateInTransaction', 'WebupdateInTransaction', NULL, @Varchar, @Varchar)\r"                                  \
    "ELSE\r"                                                                                                               \
    "  UPDATE HotelSetup SET KeyValue = @Varchar, TextValue = @Varchar WHERE SearchKey = 'WebupdateInTransaction'"
const char *const UpdateInTransaction1 = ORVANTA_UPDATE_IN_TRANSACTION("1");
const char *const UpdateInTransaction0 = ORVANTA_UPDATE_IN_TRANSACTION("0");
#undef ORVANTA_UPDATE_IN_TRANSACTION

const RuleCase Rules[] = {
    {"origin tag, brackets, dbo", "/*TCustomerFX.SelectEdit*/SELECT [Name] FROM dbo.[Customer] WHERE [CustomerNumber] = 1",
     "/*TCustomerFX.SelectEdit*/SELECT \"Name\" FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', \"CustomerNumber\") = 1", "ÆBLE"},
    {"an alias that only SQLite reserves", "SELECT Name AS Limit, NULL AS Nothing FROM Customer WHERE CustomerNumber = 2",
     "SELECT Name AS \"Limit\", NULL AS \"Nothing\" FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 2", "Bob"},
    {"line comment", "SELECT Name -- the name\nFROM Customer WHERE CustomerNumber = 2",
     "SELECT Name /* the name*/\nFROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 2", "Bob"},
    {"WITH (NOLOCK)", "SELECT Name FROM dbo.Customer WITH (NOLOCK) WHERE CustomerNumber = 2",
     "SELECT Name FROM \"Customer\"  WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 2", "Bob"},
    {"WITH(NOLOCK) without blank", "SELECT COUNT(*) FROM SysObjects WITH(NOLOCK) WHERE Name = 'customer'",
     "SELECT COUNT(*) FROM \"SysObjects\"  WHERE Name = 'customer'", "1"},
    {"(NOLOCK) after an alias", "SELECT c.Name FROM Customer c (NOLOCK) WHERE c.CustomerNumber = 3",
     "SELECT c.Name FROM \"Customer\" \"c\"  WHERE orv_text_int('Customer', 'CustomerNumber', c.CustomerNumber) = 3", "carl"},
    {"hint combination", "SELECT Name FROM dbo.Customer WITH (READPAST,READCOMMITTED,UPDLOCK,ROWLOCK) WHERE CustomerNumber = 1",
     "SELECT Name FROM \"Customer\"  WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 1", "ÆBLE"},
    {"hints in a join", "SELECT b.Name FROM Customer a WITH (NOLOCK) INNER JOIN Customer b (NOLOCK) ON b.CustomerNumber = a.CustomerNumber + 1 WHERE a.CustomerNumber = 1",
     "SELECT b.Name FROM \"Customer\" \"a\"  INNER JOIN \"Customer\" \"b\"  ON b.CustomerNumber = orv_add(a.CustomerNumber, 1) WHERE orv_text_int('Customer', 'CustomerNumber', a.CustomerNumber) = 1", "Bob"},
    {"TOP with ORDER BY", "SELECT TOP 1 Name FROM Customer ORDER BY Name",
     "SELECT Name FROM \"Customer\" ORDER BY Name LIMIT 1", "ÆBLE"}, // Æ sorts with the A
    {"TOP in a subquery", "SELECT (SELECT TOP 1 Name FROM Customer ORDER BY CustomerNumber DESC)",
     "SELECT (SELECT Name FROM \"Customer\" ORDER BY CustomerNumber DESC LIMIT 1)", "carl"},
    {"OPTION (FAST n)", "SELECT Name FROM Customer WHERE CustomerNumber = 3\nOPTION (FAST 50)",
     "SELECT Name FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 3\n", "carl"},
    {"N'...' literal", "SELECT Name FROM Customer WHERE Name = N'carl'",
     "SELECT Name FROM \"Customer\" WHERE Name = 'carl'", "carl"},
    {"string + string", "SELECT Name + ', ' + 'x' FROM Customer WHERE CustomerNumber = 2",
     "SELECT orv_add(orv_add(Name, ', '), 'x') FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 2", "Bob, x"},
    {"number + number", "SELECT 1 + 2 * 3", "SELECT orv_add(1, 2 * 3)", "7"},
    {"text + number converts the text", "SELECT '40' + 2", "SELECT orv_add('40', 2)", "42"},
    {"+ with NULL", "SELECT Name + Amount FROM Customer WHERE CustomerNumber = 2",
     "SELECT orv_add(Name, Amount) FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 2", "<null>"},
    {"+ and - left to right", "SELECT 10 - 2 + 3", "SELECT orv_add((10 - 2), 3)", "11"},
    {"+ inside CASE", "SELECT CASE WHEN Active = 1 THEN 'A' + 'B' ELSE '' END + '!' FROM Customer WHERE CustomerNumber = 1",
     "SELECT orv_add(CASE WHEN orv_text_int('Customer', 'Active', Active) = 1 THEN orv_add('A', 'B') ELSE '' END, '!') FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 1", "AB!"},
    {"alias form 'Name' = expr", "SELECT 'Total' = Amount * 2 FROM Customer WHERE CustomerNumber = 1",
     "SELECT Amount * 2 AS \"Total\" FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 1", "25"},
    {"IsNull", "SELECT IsNull(Amount, 0) FROM Customer WHERE CustomerNumber = 2",
     "SELECT ifnull(Amount, 0) FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 2", "0"},
    {"SPACE", "SELECT '[' + SPACE(3) + ']'", "SELECT orv_add(orv_add('[', SPACE(3)), ']')", "[   ]"},
    {"getdate from the installed clock", "/*TSQLQuery.GetServerDateTime*/ SELECT getdate()",
     "/*TSQLQuery.GetServerDateTime*/ SELECT getdate()", "2026-03-14 09:26:53.590"}, // datetime counts in 1/300 s
    {"Len ignores trailing blanks", "SELECT Len('ab  ')", "SELECT Len('ab  ')", "2"},
    {"CharIndex ignores case", "SELECT CHARINDEX('BL', Name) FROM Customer WHERE CustomerNumber = 1",
     "SELECT CHARINDEX('BL', Name) FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 1", "2"},
    {"CONVERT with a style", "SELECT CONVERT(varchar(8), Birth, 112) FROM Customer WHERE CustomerNumber = 1",
     "SELECT orv_convert('varchar(8)',orv_money_text( Birth, 'Customer', 'Birth'), 112) FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 1", "20260102"},
    {"CAST", "SELECT CAST('12' AS int) + 1", "SELECT orv_add(orv_convert('int','12' ), 1)", "13"},
    {"CAST of a date to text", "SELECT CAST(Birth AS varchar(20)) FROM Customer WHERE CustomerNumber = 1",
     "SELECT orv_convert('varchar(20)',orv_money_text(Birth , 'Customer', 'Birth')) FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 1", "Jan  2 2026 12:00AM"},
    {"DateAdd", "SELECT DATEADD(month, 1, Birth) FROM Customer WHERE CustomerNumber = 1",
     "SELECT DATEADD('month', 1, Birth) FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 1", "2026-02-02 00:00:00.000"},
    {"DateDiff counts boundaries", "SELECT DATEDIFF(day, '2026-01-01 23:59:00.000', '2026-01-02 00:01:00.000')",
     "SELECT DATEDIFF('day', '2026-01-01 23:59:00.000', '2026-01-02 00:01:00.000')", "1"},
    {"Upper and Lower over Unicode", "SELECT Lower(Name) + Upper('ø') FROM Customer WHERE CustomerNumber = 1",
     "SELECT orv_add(Lower(Name), Upper('ø')) FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 1", "æbleØ"},
    {"LEFT and RIGHT", "SELECT LEFT(Name, 2) + RIGHT(Name, 1) FROM Customer WHERE CustomerNumber = 3",
     "SELECT orv_add(orv_left(Name, 2), orv_right(Name, 1)) FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 3", "cal"},
    {"collation: case and trailing blanks", "SELECT Name FROM Customer WHERE Name = 'æble  '",
     "SELECT Name FROM \"Customer\" WHERE Name = 'æble  '", "ÆBLE"},
    {"LIKE with the collation", "SELECT COUNT(*) FROM Customer WHERE Name LIKE 'æb%'",
     "SELECT COUNT(*) FROM \"Customer\" WHERE (Name >= 'æb' COLLATE UNICODE_CI AND Name < max('æb\uFFFF' COLLATE "
     "UNICODE_CI, 'æb\U0010FFFF') AND Name LIKE 'æb%')", "1"},
    {"LIKE with a set", "SELECT COUNT(*) FROM Customer WHERE Name LIKE '[a-c]%'",
     "SELECT COUNT(*) FROM \"Customer\" WHERE Name LIKE '[a-c]%'", "3"}, // Æ is in a range of the collation's order
    {"batch without separators", "SET NOCOUNT ON SELECT Name FROM Customer WHERE CustomerNumber = 2 SELECT 1",
     " | SELECT Name FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 2  | SELECT 1", "Bob"},
    {"SELECT @@spid", "/*TSQLQuery.SetSPID*/SELECT @@spid", "/*TSQLQuery.SetSPID*/SELECT orv_spid()", "51"},
    {"@@trancount outside a transaction", "/*TPSQLConnection.TransactionCount*/SELECT @@trancount",
     "/*TPSQLConnection.TransactionCount*/SELECT orv_trancount()", "0"},
    {"sysobjects by name and type", "SELECT COUNT(*) FROM sysobjects WITH(NOLOCK) WHERE Name = :Name AND sysobjects.xType = 'u'",
     "SELECT COUNT(*) FROM \"sysobjects\"  WHERE Name = ?1 AND sysobjects.xType = 'u'", "1"},
    {"syscolumns joined with sysobjects",
     "SELECT DISTINCT SysColumns.Name FROM SysColumns WITH(NOLOCK)  INNER JOIN SysObjects WITH(NOLOCK) ON SysColumns.ID = SysObjects.ID "
     "WHERE SysObjects.Name = 'Customer' AND SysColumns.Name = 'amount'",
     "SELECT DISTINCT SysColumns.Name FROM \"SysColumns\"   INNER JOIN \"SysObjects\"  ON SysColumns.ID = SysObjects.ID "
     "WHERE SysObjects.Name = 'Customer' AND SysColumns.Name = 'amount'",
     "Amount"},
    {"CREATE TABLE ... ON [Primary], key and lengths",
     "CREATE TABLE dbo.[Room] (\r\n[Number] Int NOT NULL,\r\n[Name] varchar (4) NULL,\r\nCONSTRAINT [PK_Room] PRIMARY KEY ([Number])) ON [Primary]",
     "CREATE TABLE \"Room\" (\r\n\"Number\" Int NOT NULL,\r\n\"Name\" varchar (4) COLLATE UNICODE_CI NULL CONSTRAINT \"orv_length_Name\" CHECK (length(rtrim(\"Name\", ' ')) <= 4),\r\nCONSTRAINT \"PK_Room\" PRIMARY KEY (\"Number\"))", "1", "INSERT INTO Room (Number, Name) VALUES (1, 'Sea') SELECT COUNT(*) FROM sysobjects WHERE name = 'room'"},
    {"(MAX) types", "CREATE TABLE dbo.[Memo] (\r\n[A] nvarchar(MAX) NULL,\r\n[B] varchar(MAX) NULL,\r\n[C] varbinary(MAX) NULL) ON [Primary]",
     "CREATE TABLE \"Memo\" (\r\n\"A\" nvarchar(-1) COLLATE UNICODE_CI NULL,\r\n\"B\" varchar(-1) COLLATE UNICODE_CI NULL,\r\n\"C\" varbinary(-1) NULL)", "nvarchar(-1)", "SELECT typename FROM syscolumns WHERE id = object_id('Memo') AND name = 'A'"},
    {"IDENTITY beside another key", "CREATE TABLE dbo.[Stay] (\r\n[Id] Int IDENTITY (1, 1) NOT NULL,\r\n[Room] Int NOT NULL,\r\nCONSTRAINT [PK_Stay] PRIMARY KEY ([Room])) ON [Primary]",
     "CREATE TABLE \"Stay\" (\r\n\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT  NOT NULL,\r\n\"Room\" Int NOT NULL,\r\nCONSTRAINT \"PK_Stay\" UNIQUE (\"Room\"))", "1", "INSERT INTO Stay (Room) VALUES (7) SELECT @@identity"},
    {"IDENTITY without a key", "CREATE TABLE dbo.[Visit] (\r\n[Id] smallint IDENTITY (1, 1) NOT NULL,\r\n[A] Int NULL) ON [Primary]",
     "CREATE TABLE \"Visit\" (\r\n\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT  NOT NULL,\r\n\"A\" Int NULL)", "2", "INSERT INTO Visit (A) VALUES (1) INSERT INTO Visit (A) VALUES (1) SELECT @@identity"},
    {"SET IDENTITY_INSERT", "SET IDENTITY_INSERT dbo.[Visit] ON", "", "10",
     "INSERT INTO Visit (Id, A) VALUES (10, 2) SELECT MAX(Id) FROM Visit"},
    {"ALTER TABLE ... ADD ... DEFAULT ... WITH VALUES", "ALTER TABLE [Room] ADD [Beds] Int NOT NULL DEFAULT (2) WITH VALUES ",
     "ALTER TABLE \"Room\" ADD COLUMN \"Beds\" Int NOT NULL DEFAULT (2) ", "2", "SELECT Beds FROM Room"},
    {"ALTER TABLE ... DROP COLUMN", "ALTER TABLE [Room] DROP COLUMN [Name]", "ALTER TABLE \"Room\" DROP COLUMN \"Name\"", "2",
     "SELECT COUNT(*) FROM syscolumns WHERE id = object_id('Room')"},
    {"ALTER TABLE ... ADD ... AS expr", "ALTER TABLE [Room] ADD [Places]  AS Beds * 2", "ALTER TABLE \"Room\" ADD COLUMN \"Places\"  AS (Beds * 2) VIRTUAL", "4", "SELECT Places FROM Room"},
    {"sp_rename of a column", "EXEC Sp_rename 'Room.Beds','Bedding','COLUMN'", "ALTER TABLE \"Room\" RENAME COLUMN \"Beds\" TO \"Bedding\"", "4", "SELECT Bedding * 2 FROM Room"},
    {"sp_rename of a column, N'dbo.T.c'", "EXECUTE sp_rename N'dbo.Room.Bedding', N'Beds', 'COLUMN'", "ALTER TABLE \"Room\" RENAME COLUMN \"Bedding\" TO \"Beds\"", "2", "SELECT Beds FROM Room"},
    {"sp_rename of a table", "EXEC sp_rename 'Room', 'Chamber'", "ALTER TABLE \"Room\" RENAME TO \"Chamber\"", "1", "SELECT COUNT(*) FROM Chamber"},
    {"sp_recompile", "EXEC sp_recompile N'Chamber';", "", "<no row>"},
    {"CREATE INDEX with clustering, fill factor and filegroup",
     "CREATE UNIQUE NONCLUSTERED INDEX [IX_Stay] ON [Stay] ([Room] DESC) WITH FILLFACTOR = 90 ON [Primary]", "CREATE UNIQUE INDEX \"IX_Stay\" ON \"Stay\" (\"Room\" DESC)", "1",
     "SELECT is_unique FROM sysindexes WHERE name = 'IX_Stay'"},
    {"DROP INDEX [T].[X]", "DROP INDEX [Stay].[IX_Stay]", "DROP INDEX \"IX_Stay\"", "0", "SELECT COUNT(*) FROM sysindexes WHERE name = 'IX_Stay'"},
    {"object_id and OBJECTPROPERTY", "SELECT OBJECTPROPERTY(object_id(N'[dbo].[Stay]'), 'IsUserTable')", "SELECT (SELECT orv_object.xtype = 'U' FROM sysobjects AS orv_object WHERE orv_object.id = ((SELECT orv_object.id FROM sysobjects AS orv_object WHERE orv_object.name = orv_object_name('[dbo].[Stay]'))))", "1"},
    {"OBJECTPROPERTY of no object", "SELECT OBJECTPROPERTY(object_id('Missing'), N'IsConstraint')", "SELECT (SELECT 0 FROM sysobjects AS orv_object WHERE orv_object.id = ((SELECT orv_object.id FROM sysobjects AS orv_object WHERE orv_object.name = orv_object_name('Missing'))))", "<null>"},
    {"IF EXISTS (...) statement", "IF EXISTS(SELECT * FROM [Stay])\r\nINSERT INTO dbo.[Note] ([Text]) SELECT 'stay' FROM [Stay] WITH (TABLOCKX)",
     "SELECT CASE WHEN EXISTS(SELECT * FROM \"Stay\")\r\n THEN 1 ELSE 0 END | INSERT INTO \"Note\" (\"Text\") SELECT 'stay' FROM \"Stay\" ", "1", "SELECT COUNT(*) FROM Note WHERE Text = 'stay'"},
    {"IF NOT EXISTS (...) BEGIN CREATE TABLE ... END",
     "if not exists (select * from sysobjects where id = object_id(N'[ScriptsOnce]')) \r\nbegin\r\n  CREATE TABLE [ScriptsOnce] (\r\n"
     "\t\t[FileName] [varchar] (50) COLLATE SQL_Latin1_General_CP1_CI_AS NOT NULL ,\r\n\t\t[Done] [datetime] NOT NULL\r\n\t) ON [PRIMARY]\r\nend",
     "SELECT CASE WHEN not exists (select * from \"sysobjects\" where id = (SELECT orv_object.id FROM sysobjects AS orv_object WHERE orv_object.name = orv_object_name('[ScriptsOnce]'))) \r\n THEN 1 ELSE 0 END | \r\n  CREATE TABLE \"ScriptsOnce\" (\r\n\t\t\"FileName\" varchar (50) COLLATE UNICODE_CI NOT NULL CONSTRAINT \"orv_length_FileName\" CHECK (length(rtrim(\"FileName\", ' ')) <= 50) ,\r\n\t\t\"Done\" datetime NOT NULL\r\n\t)", "1", "INSERT INTO ScriptsOnce (FileName, Done) VALUES ('A.SQL', getdate()) SELECT COUNT(*) FROM ScriptsOnce WHERE FileName = 'a.sql'"},
    {"IF ... ELSE", "IF OBJECTPROPERTY(object_id('IX_Missing'), N'IsConstraint') = 1 INSERT INTO Note (Text) VALUES ('then') ELSE INSERT INTO Note (Text) VALUES ('else')",
     "SELECT CASE WHEN (SELECT 0 FROM sysobjects AS orv_object WHERE orv_object.id = ((SELECT orv_object.id FROM sysobjects AS orv_object WHERE orv_object.name = orv_object_name('IX_Missing')))) = 1  THEN 1 ELSE 0 END | INSERT INTO \"Note\" (Text) VALUES ('then')  |  |  INSERT INTO \"Note\" (Text) VALUES ('else')", "else", "SELECT Text FROM Note WHERE Text IN ('then', 'else')"},
    {"the transaction check's marker batch, first", UpdateInTransaction1,
     "\rSELECT CASE WHEN NOT EXISTS (SELECT * FROM \"HotelSetup\"  WHERE SearchKey = 'WebupdateInTransaction')\r   THEN 1 ELSE 0 END | INSERT INTO \"HotelSetup\" (SearchKey, LabelName, UserGroup, KeyValue, TextValue) VALUES\r    ('WebupdateInTransaction', 'WebupdateInTransaction', NULL, '1', '1')\r |  | \r  UPDATE \"HotelSetup\" SET \"KeyValue\" = '1', \"TextValue\" = '1' WHERE SearchKey = 'WebupdateInTransaction'",
     "1",
     "SELECT SUM(CASE WHEN KeyValue = '1' AND TextValue = '1' THEN 1 ELSE 10 END) FROM HotelSetup"},
    {"the transaction check's marker batch, again", UpdateInTransaction0,
     "\rSELECT CASE WHEN NOT EXISTS (SELECT * FROM \"HotelSetup\"  WHERE SearchKey = 'WebupdateInTransaction')\r   THEN 1 ELSE 0 END | INSERT INTO \"HotelSetup\" (SearchKey, LabelName, UserGroup, KeyValue, TextValue) VALUES\r    ('WebupdateInTransaction', 'WebupdateInTransaction', NULL, '0', '0')\r |  | \r  UPDATE \"HotelSetup\" SET \"KeyValue\" = '0', \"TextValue\" = '0' WHERE SearchKey = 'WebupdateInTransaction'",
     "1",
     "SELECT SUM(CASE WHEN KeyValue = '0' AND TextValue = '0' THEN 1 ELSE 10 END) FROM HotelSetup"},
    {"CREATE INDEX", "CREATE INDEX IX_Stay2 ON Stay (Id)", "CREATE INDEX \"IX_Stay2\" ON \"Stay\" (Id)", "1", "SELECT COUNT(*) FROM sysindexes WHERE name = 'IX_Stay2'"},
    {"IF with a branch that is never chosen here",
     "IF OBJECTPROPERTY(object_id('IX_Stay2'), N'IsConstraint') = 1  ALTER TABLE [Stay] DROP CONSTRAINT [IX_Stay2]  ELSE DROP INDEX [Stay].[IX_Stay2] ",
     "SELECT CASE WHEN (SELECT 0 FROM sysobjects AS orv_object WHERE orv_object.id = ((SELECT orv_object.id FROM sysobjects AS orv_object WHERE orv_object.name = orv_object_name('IX_Stay2')))) = 1   THEN 1 ELSE 0 END | The embedded database does not support ALTER TABLE ... DROP CONSTRAINT (at position 83 of the statement). |  |  DROP INDEX \"IX_Stay2\"",
     "0", "SELECT COUNT(*) FROM sysindexes WHERE name = 'IX_Stay2'"},
    {"the statistics list",
     "/*TRDBFX.SelectStatisticIndexColumnList*/ SELECT sysobjects.name AS nameTable\r\n, syscolumns.name AS nameColumn, sysindexes.name\r\n"
     "FROM sysindexkeys WITH (NOLOCK)\r\nINNER JOIN sysindexes WITH (NOLOCK) ON sysindexkeys.id = sysindexes.id and sysindexkeys.indid = sysindexes.indid\r\n"
     "INNER JOIN sysobjects WITH (NOLOCK) ON sysobjects.id = sysindexkeys.id\r\n"
     "INNER JOIN syscolumns WITH (NOLOCK) ON sysobjects.id = syscolumns.id AND syscolumns.colid = sysindexkeys.colid\r\n"
     "WHERE (sysobjects.parent_obj = 0)\r\nAND OBJECTPROPERTY(sysobjects.id,'IsUserTable') = 1\r\nAND NOT sysindexes.name LIKE '_WA%'\r\n"
     "AND INDEXPROPERTY(sysobjects.id, sysindexes.Name,'IsStatistics') > 0\r\nORDER BY sysobjects.name, sysindexkeys.keyno",
     "/*TRDBFX.SelectStatisticIndexColumnList*/ SELECT sysobjects.name AS nameTable\r\n, syscolumns.name AS nameColumn, sysindexes.name\r\nFROM \"sysindexkeys\" \r\nINNER JOIN \"sysindexes\"  ON sysindexkeys.id = sysindexes.id and sysindexkeys.indid = sysindexes.indid\r\nINNER JOIN \"sysobjects\"  ON sysobjects.id = sysindexkeys.id\r\nINNER JOIN \"syscolumns\"  ON sysobjects.id = syscolumns.id AND syscolumns.colid = sysindexkeys.colid\r\nWHERE (orv_text_int('sysobjects', 'parent_obj', sysobjects.parent_obj) = 0)\r\nAND (SELECT orv_object.xtype = 'U' FROM sysobjects AS orv_object WHERE orv_object.id = (sysobjects.id)) = 1\r\nAND NOT sysindexes.name LIKE '_WA%'\r\nAND (SELECT 0 FROM sysindexes AS orv_index WHERE orv_index.id = (sysobjects.id) AND orv_index.name = ( sysindexes.Name)) > 0\r\nORDER BY sysobjects.name, sysindexkeys.keyno", "<no row>"},
    {"the index list holds the key's index",
     "SELECT syscolumns.name FROM sysindexkeys INNER JOIN sysindexes ON sysindexkeys.id = sysindexes.id and sysindexkeys.indid = sysindexes.indid "
     "INNER JOIN syscolumns ON syscolumns.id = sysindexkeys.id AND syscolumns.colid = sysindexkeys.colid "
     "WHERE sysindexes.id = object_id('Stay') AND INDEXPROPERTY(sysindexes.id, sysindexes.name, 'IsStatistics') = 0",
     "SELECT syscolumns.name FROM \"sysindexkeys\" INNER JOIN \"sysindexes\" ON sysindexkeys.id = sysindexes.id and sysindexkeys.indid = sysindexes.indid INNER JOIN \"syscolumns\" ON syscolumns.id = sysindexkeys.id AND syscolumns.colid = sysindexkeys.colid WHERE sysindexes.id = (SELECT orv_object.id FROM sysobjects AS orv_object WHERE orv_object.name = orv_object_name('Stay')) AND (SELECT 0 FROM sysindexes AS orv_index WHERE orv_index.id = (sysindexes.id) AND orv_index.name = ( sysindexes.name)) = 0", "Room"},
};

TEST_F(DialectBridgeTest, EachRuleTranslatesAndRuns)
{
    for (const RuleCase &rule : Rules) {
        SCOPED_TRACE(rule.rule);
        EXPECT_EQ(Translated(QString::fromUtf8(rule.input)), QString::fromUtf8(rule.translated));
        QList<QPair<QString, Variant>> parameters;
        if (QString::fromUtf8(rule.input).contains(QLatin1String(":Name")))
            parameters.append({QStringLiteral("name"), Variant(QStringLiteral("CUSTOMER"))});
        if (rule.check) {
            m_connection->ExecuteDirect(QString::fromUtf8(rule.input));
            EXPECT_EQ(Shown(Scalar(*m_connection, QString::fromUtf8(rule.check))), QString::fromUtf8(rule.result));
        } else {
            EXPECT_EQ(Shown(Scalar(*m_connection, QString::fromUtf8(rule.input), parameters)), QString::fromUtf8(rule.result));
        }
    }
}

TEST_F(DialectBridgeTest, StringPlusDecidesByTheParameterValues)
{
    const QString text = QStringLiteral("SELECT :A + :B");
    EXPECT_EQ(Translated(text), QStringLiteral("SELECT orv_add(?1, ?2)"));
    EXPECT_EQ(Shown(Scalar(*m_connection, text, {{"A", Variant(1)}, {"B", Variant(2)}})), QStringLiteral("3"));
    EXPECT_EQ(Shown(Scalar(*m_connection, text, {{"A", Variant("ab")}, {"B", Variant("cd")}})), QStringLiteral("abcd"));
    EXPECT_EQ(Shown(Scalar(*m_connection, text, {{"A", Variant("ab")}, {"B", Null()}})), QStringLiteral("<null>"));
    try {
        Scalar(*m_connection, text, {{"A", Variant("ab")}, {"B", Variant(1)}});
        FAIL() << "text + number that is no number";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), 245);
        EXPECT_EQ(e.Message(), QStringLiteral("Conversion failed when converting the varchar value 'ab' to data type int."));
    }
}

TEST_F(DialectBridgeTest, WritesDeleteWithoutFromAndIdentity)
{
    EXPECT_EQ(Translated(QStringLiteral("DELETE dbo.Customer WHERE CustomerNumber = 2")),
              QStringLiteral("DELETE FROM \"Customer\" WHERE orv_text_int('Customer', 'CustomerNumber', CustomerNumber) = 2"));
    EXPECT_EQ(m_connection->ExecuteDirect(QStringLiteral("DELETE dbo.Customer WHERE CustomerNumber = 2")), 1);

    const QString insert = QStringLiteral(
        "/*TCustomerFX.ExecSQLBuild.SQLInsertBuild*/ INSERT INTO dbo.Customer /* WITH (ROWLOCK) */ (Active,Name) VALUES (:Active,:Name)");
    EXPECT_EQ(Translated(insert), QStringLiteral("/*TCustomerFX.ExecSQLBuild.SQLInsertBuild*/ INSERT INTO \"Customer\" "
                                                 "/* WITH (ROWLOCK) */ (Active,Name) VALUES (?1,?2)"));
    const auto statement = m_connection->Prepare(insert);
    statement->Bind(QStringLiteral("Name"), Variant(QStringLiteral("Dora")));
    statement->Bind(QStringLiteral("ACTIVE"), Variant(true));
    statement->Execute();
    EXPECT_EQ(statement->RowsAffected(), 1);
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("/*TBaseQuery.GetIdentity*/ SELECT @@Identity"))), QStringLiteral("4"));
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT @@rowcount"))), QStringLiteral("1"));

    // An insert into a table without an identity column leaves @@identity Null, as SQL Server does.
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Note (Text) VALUES (N'x')"));
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT @@identity"))), QStringLiteral("<null>"));

    const QString update = QStringLiteral("UPDATE dbo.Customer WITH (ROWLOCK) SET Name = Name + '!', dbo.Customer.Active = 0 WHERE Active = 1");
    EXPECT_EQ(Translated(update), QStringLiteral("UPDATE \"Customer\"  SET \"Name\" = orv_add(Name, '!'), \"Active\" = 0 WHERE orv_text_int('Customer', 'Active', Active) = 1"));
    EXPECT_EQ(m_connection->ExecuteDirect(update), 3);
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT Name FROM Customer WHERE CustomerNumber = 4"))), QStringLiteral("Dora!"));
}

TEST_F(DialectBridgeTest, SessionSettingsAndSavepoints)
{
    EXPECT_EQ(Translated(QStringLiteral("/*TPSQLConnection.SetLockTimeOut*/SET LOCK_TIMEOUT 2000")),
              QStringLiteral("/*TPSQLConnection.SetLockTimeOut*/"));
    m_connection->ExecuteDirect(QStringLiteral("/*TPSQLConnection.SetLockTimeOut*/SET LOCK_TIMEOUT 2000"));
    EXPECT_EQ(m_connection->LockTimeOut(), 2000);
    m_connection->ExecuteDirect(QStringLiteral(
        "/*TPSQLConnection.SetExplicitDefaults*/SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));

    const QString save = QStringLiteral("/*TPDbxNestedTransaction.BeginTran*/IF (SELECT @@trancount) >= 1 Save Transaction ");
    const QString rollback = QStringLiteral(
        "/* TPDbxNestedTransaction.Rollback*/DECLARE @Version VARCHAR(60), @IX INT\rSELECT @Version = @@version\r"
        "SELECT @IX =CHARINDEX('2000', @Version)\rIF @IX = 0\rBEGIN\r  IF (SELECT @@trancount) >= 1 AND XACT_STATE() <> -1 "
        "Rollback Transaction %1\rEND\r  ELSE IF (SELECT @@trancount) >= 1 Rollback Transaction %1");
    const Translation saveShape = DialectBridge::TranslateUncached(save + QStringLiteral("Level0"));
    ASSERT_EQ(saveShape.statements.size(), 1U);
    EXPECT_EQ(saveShape.statements[0].kind, BridgeStatement::Kind::SaveTransaction);
    EXPECT_EQ(saveShape.statements[0].savepoint, QStringLiteral("Level0"));
    const Translation rollbackShape = DialectBridge::TranslateUncached(rollback.arg(QStringLiteral("Level1")));
    ASSERT_EQ(rollbackShape.statements.size(), 1U);
    EXPECT_EQ(rollbackShape.statements[0].kind, BridgeStatement::Kind::RollbackTransaction);
    EXPECT_EQ(rollbackShape.statements[0].savepoint, QStringLiteral("Level1"));

    // Outside a transaction both do nothing, as their IF says.
    m_connection->ExecuteDirect(save + QStringLiteral("Level0"));
    m_connection->ExecuteDirect(rollback.arg(QStringLiteral("Level0")));

    m_connection->BeginTransaction();
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT @@trancount"))), QStringLiteral("1"));
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Note (Text) VALUES ('kept')"));
    m_connection->ExecuteDirect(save + QStringLiteral("Level0"));
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Note (Text) VALUES ('level 0')"));
    m_connection->ExecuteDirect(save + QStringLiteral("Level1"));
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Note (Text) VALUES ('level 1')"));
    m_connection->ExecuteDirect(rollback.arg(QStringLiteral("Level1")));
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT COUNT(*) FROM Note"))), QStringLiteral("2"));
    m_connection->ExecuteDirect(rollback.arg(QStringLiteral("Level0")));
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT COUNT(*) FROM Note"))), QStringLiteral("1"));
    m_connection->Commit();
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT @@trancount"))), QStringLiteral("0"));
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT Text FROM Note"))), QStringLiteral("kept"));

    // The plain statements, which outside a transaction fail as on SQL Server.
    for (const auto &[text, native] : {std::pair{"SAVE TRAN Plain", 628}, {"ROLLBACK TRANSACTION Plain", 3903}}) {
        try {
            m_connection->ExecuteDirect(QString::fromLatin1(text));
            ADD_FAILURE() << text;
        } catch (const ESqlError &e) {
            EXPECT_EQ(e.NativeError(), native) << text;
        }
    }
    m_connection->BeginTransaction();
    m_connection->ExecuteDirect(QStringLiteral("SAVE TRANSACTION [Plain]"));
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Note (Text) VALUES ('plain')"));
    m_connection->ExecuteDirect(QStringLiteral("ROLLBACK TRAN Plain"));
    m_connection->Commit();
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT COUNT(*) FROM Note"))), QStringLiteral("1"));
}

TEST_F(DialectBridgeTest, ColumnsCarryTheFieldTypesOfTheirDeclaredTypes)
{
    SqlRowSet rows;
    m_connection->Prepare(QStringLiteral("SELECT CustomerNumber, Name, Amount, Birth, Active, getdate(), COUNT(*) FROM Customer WHERE CustomerNumber = 1"))
        ->Execute(&rows);
    ASSERT_EQ(rows.columns.size(), 7U);
    const TFieldType expected[] = {TFieldType::ftAutoInc, TFieldType::ftString, TFieldType::ftCurrency, TFieldType::ftDateTime,
                                   TFieldType::ftBoolean, TFieldType::ftDateTime, TFieldType::ftInteger};
    for (size_t c = 0; c < rows.columns.size(); ++c)
        EXPECT_EQ(rows.columns[c].type, expected[c]) << rows.columns[c].name.toStdString();
    EXPECT_EQ(rows.columns[1].size, 40);
    const QList<Variant> &row = rows.rows.front();
    EXPECT_EQ(row[2].VarType(), varCurrency);
    EXPECT_EQ(row[2].ToCurrency(), Currency::FromUnits(125000));
    EXPECT_EQ(row[3].VarType(), varDate);
    EXPECT_EQ(row[4].VarType(), varBoolean);
    EXPECT_TRUE(row[4].ToBoolean());

    // The (MAX) types, declared as (-1), read back as memos and blobs.
    m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE dbo.[Memo] ([A] nvarchar(MAX) NULL, [B] varchar(MAX) NULL, [C] varbinary(MAX) NULL) ON [Primary]"));
    SqlRowSet memo;
    m_connection->Prepare(QStringLiteral("SELECT A, B, C FROM Memo"))->Execute(&memo);
    ASSERT_EQ(memo.columns.size(), 3U);
    EXPECT_EQ(memo.columns[0].type, TFieldType::ftWideMemo);
    EXPECT_EQ(memo.columns[1].type, TFieldType::ftMemo);
    EXPECT_EQ(memo.columns[2].type, TFieldType::ftBlob);
}

TEST_F(DialectBridgeTest, UnknownConstructsFailNamingThem)
{
    const std::pair<const char *, const char *> cases[] = {
        {"EXEC sp_who", "the statement EXEC"},
        {"SELECT spid FROM master..sysprocesses", "master"},
        {"SELECT DISTINCT TOP 10 WITH TIES Name FROM Customer ORDER BY Name", "TOP ... WITH TIES with DISTINCT"},
        {"SELECT Name INTO Copy FROM Customer", "SELECT ... INTO"},
        {"SELECT Name FROM Customer WITH (NOWAIT)", "the table hint 'NOWAIT'"},
        {"UPDATE Customer SET Name = 'x' FROM Customer c", "UPDATE with FROM"},
        {"SELECT @@fetch_status", "the system variable @@fetch_status"},
        {"SELECT Name FROM Customer OPTION (MAXDOP 1)", "this OPTION clause"},
        {"SELECT 'unterminated", "unterminated string"},
        {"SELECT TOP 1 Name FROM Customer UNION SELECT Name FROM Customer", "TOP in a UNION"},
        {"CREATE TABLE X (Id int IDENTITY(100,1) PRIMARY KEY)", "IDENTITY(100,1)"},
        {"CREATE TABLE X (Id int IDENTITY, Id2 int IDENTITY)", "a second IDENTITY column"},
        {"CREATE TABLE X (A varchar(10) COLLATE Latin1_General_CS_AS)", "the collation 'Latin1_General_CS_AS'"},
        {"CREATE TABLE X (A int) ON [Primary] TEXTIMAGE_ON [Primary]", "'TEXTIMAGE_ON' at the end of CREATE TABLE"},
        {"CREATE INDEX IX ON Customer (Name) WITH (PAD_INDEX = ON)", "this WITH clause of CREATE INDEX"},
        {"ALTER TABLE [Customer] WITH NOCHECK ADD CONSTRAINT [FK_X] FOREIGN KEY ([Name]) REFERENCES [Note] ([Text])",
         "ALTER TABLE ... WITH NOCHECK ADD CONSTRAINT"},
        {"ALTER TABLE [Customer] DROP CONSTRAINT [PK_Customer]", "ALTER TABLE ... DROP CONSTRAINT"},
        {"ALTER TABLE [Customer] ADD [Extra] Int NULL DEFAULT (1)", "DEFAULT but without WITH VALUES"},
        {"ALTER TABLE [Customer] ADD [Number2] Int IDENTITY (1, 1) NOT NULL", "an IDENTITY column"},
        {"DROP STATISTICS [Customer].[ST_Name]", "DROP STATISTICS"},
        {"EXEC sp_rename 'Customer.IX_Name', 'IX_Other', 'INDEX'", "sp_rename of the kind 'INDEX'"},
        {"EXEC sp_rename 'Other.dbo.Customer', 'Client'", "sp_rename of 'Other.dbo.Customer'"},
        {"exec sp_fkeys @fktable_name = 'Customer'", "the statement EXEC sp_fkeys"},
        {"SAVE TRANSACTION", "SAVE (a savepoint name is needed)"},
        {"IF EXISTS (SELECT * FROM Customer)", "IF without a statement"},
        {"SELECT OBJECTPROPERTY(object_id('Customer'), 'IsMSShipped')", "the property 'IsMSShipped' of OBJECTPROPERTY"},
    };
    for (const auto &[input, named] : cases) {
        SCOPED_TRACE(input);
        try {
            m_connection->ExecuteDirect(QString::fromUtf8(input));
            ADD_FAILURE() << "translated";
        } catch (const ESqlError &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(named))) << e.Message().toStdString();
            EXPECT_EQ(e.NativeError(), SqlErrors::NotSupported);
            EXPECT_FALSE(e.ReachedServer());
        }
    }
}

TEST_F(DialectBridgeTest, AnUntranslatedIfBranchFailsWhenChosen)
{
    try {
        m_connection->ExecuteDirect(QStringLiteral("IF 1 = 1 ALTER TABLE [Customer] DROP CONSTRAINT [PK_Customer] ELSE SELECT 1"));
        FAIL() << "the branch ran";
    } catch (const ESqlError &e) {
        EXPECT_EQ(e.NativeError(), SqlErrors::NotSupported);
        EXPECT_TRUE(e.Message().contains(QLatin1String("ALTER TABLE ... DROP CONSTRAINT"))) << e.Message().toStdString();
        EXPECT_TRUE(e.ReachedServer());
    }
}

TEST_F(DialectBridgeTest, TranslationsAreCachedPerText)
{
    const QString text = QStringLiteral("SELECT Name FROM Customer WHERE CustomerNumber = :N");
    EXPECT_EQ(DialectBridge::Translate(text).get(), DialectBridge::Translate(text).get());
}

TEST_F(DialectBridgeTest, IdentityPrimaryKeyBecomesAutoincrement)
{
    const std::pair<const char *, const char *> translated[] = {
        {"CREATE TABLE dbo.Folio (FolioNumber int IDENTITY(1,1) NOT NULL PRIMARY KEY CLUSTERED, Text varchar(10))",
         "CREATE TABLE \"Folio\" (\"FolioNumber\" INTEGER PRIMARY KEY AUTOINCREMENT  NOT NULL   , \"Text\" varchar(10) COLLATE UNICODE_CI "
         "CONSTRAINT \"orv_length_Text\" CHECK (length(rtrim(\"Text\", ' ')) <= 10))"},
        {"CREATE TABLE Folio2 ([Id] int IDENTITY NOT NULL, Text varchar(10), CONSTRAINT PK_Folio2 PRIMARY KEY CLUSTERED ([Id]))",
         "CREATE TABLE \"Folio2\" (\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT  NOT NULL, \"Text\" varchar(10) COLLATE UNICODE_CI "
         "CONSTRAINT \"orv_length_Text\" CHECK (length(rtrim(\"Text\", ' ')) <= 10))"},
    };
    for (const auto &[input, output] : translated) {
        SCOPED_TRACE(input);
        EXPECT_EQ(Translated(QString::fromUtf8(input)), QString::fromUtf8(output));
        m_connection->ExecuteDirect(QString::fromUtf8(input));
    }
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Folio2 (Text) VALUES ('a')"));
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Folio2 (Text) VALUES ('b')"));
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT @@IDENTITY"))), QStringLiteral("2"));

    // Beside a key on other columns the identity is the row id and the key a UNIQUE
    // constraint: a duplicate is still refused.
    m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE Folio3 (Id int IDENTITY, Code int NOT NULL PRIMARY KEY)"));
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Folio3 (Code) VALUES (7)"));
    EXPECT_THROW(m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Folio3 (Code) VALUES (7)")), ESqlError);
    SqlRowSet rows;
    m_connection->Prepare(QStringLiteral("SELECT Id FROM Folio3"))->Execute(&rows);
    EXPECT_EQ(rows.columns.at(0).type, TFieldType::ftAutoInc);

}

TEST_F(DialectBridgeTest, CreateTablePlacesTheAutonomousTablesInTheirFile)
{
    EXPECT_EQ(Translated(QStringLiteral("CREATE TABLE dbo.ErrorLog (Id INTEGER PRIMARY KEY AUTOINCREMENT, Msg varchar(255) NULL)")),
              QStringLiteral("CREATE TABLE \"autonomous\".\"ErrorLog\" (\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Msg\" varchar(255) COLLATE UNICODE_CI NULL "
                             "CONSTRAINT \"orv_length_Msg\" CHECK (length(rtrim(\"Msg\", ' ')) <= 255))"));
    m_connection->ExecuteDirect(QStringLiteral("CREATE TABLE dbo.ErrorLog (Id INTEGER PRIMARY KEY AUTOINCREMENT, Msg varchar(255) NULL)"));
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO dbo.ErrorLog (Msg) VALUES ('failed')"));
    sqlite3 *autonomous = nullptr;
    ASSERT_EQ(sqlite3_open(SqliteConnection::AutonomousFileOf(DatabaseFile()).toUtf8().constData(), &autonomous), SQLITE_OK);
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(autonomous, "SELECT COUNT(*) FROM ErrorLog", -1, &count, nullptr);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 1);
    sqlite3_finalize(count);
    sqlite3_close(autonomous);
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT Msg FROM ErrorLog"))), QStringLiteral("failed"));
    EXPECT_EQ(Shown(Scalar(*m_connection, QStringLiteral("SELECT xtype FROM sysobjects WHERE name = 'errorlog'"))), QStringLiteral("U"));
}

} // namespace
