#include "framework/RDBFX_Sql.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

namespace {

using Sql = TMSSQLRDBFXSql;

struct GoldenText
{
    const char *what;
    QString actual;
    QString expected;
};

void ExpectTexts(std::initializer_list<GoldenText> cases)
{
    for (const GoldenText &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

QString Lines(const QStringList &ALines)
{
    return ALines.join(u'\n');
}

TEST(RDBFXSql, TypeNamesAndSizes)
{
    ASSERT_EQ(Sql::SqlTypeNames()[0], QStringLiteral("Binary"));
    ASSERT_EQ(Sql::SqlTypeNames()[23], QStringLiteral("None"));
    ASSERT_EQ(Sql::SqlTypeNames()[29], QStringLiteral("varbinary(MAX)"));
    const struct
    {
        const char *type;
        int length;
        int index;
    } cases[] = {
        {"binary", 10, 0},   {"INT", 4, 7},        {"NVARCHAR", 100, 12}, {"NVarchar", -1, 25},
        {"varchar", -1, 24}, {"VARBINARY", -1, 29}, {"varchar", 0, 22},   {"Char", -1, 2},
        {"xml", 10, 23},     {"", 0, 23},          {"date", 3, 27},      {"time", 3, 28},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sql::SqlTypeIndex(QString::fromLatin1(c.type), c.length), c.index) << c.type << " " << c.length;

    ExpectTexts({
        {"unknown type keeps its size", Sql::ColumnTypeSQL("xml", 10, false, true), "None (10) NULL"},
        {"varchar MAX has no size", Sql::ColumnTypeSQL("VARCHAR", -1, false, false), "varchar(MAX) NOT NULL"},
        {"nvarchar bytes halved", Sql::ColumnTypeSQL("NVARCHAR", 100, false, true), "NVarchar (50) NULL"},
        {"nvarchar odd bytes rounded", Sql::ColumnTypeSQL("nvarchar", 101, false, true), "NVarchar (51) NULL"},
        {"identity", Sql::ColumnTypeSQL("int", 4, true, false), "Int IDENTITY (1, 1) NOT NULL"},
        {"decimal takes its size", Sql::ColumnTypeSQL("decimal", 18, false, true), "Decimal (18) NULL"},
    });
}

TEST(RDBFXSql, ColumnTexts)
{
    ExpectTexts({
        {"plain", Sql::AddColumnSQL("Rooms", "Price", "money", "", 8, 8, false, false, false, false, ""),
         "ALTER TABLE [Rooms] ADD [Price] Money NOT NULL"},
        {"temporary column with default, nullable",
         Sql::AddColumnSQL("Rooms", "Price", "money", "0", 8, 8, true, true, false, false, ""),
         "ALTER TABLE [Rooms] ADD [Tmp_Price] Money NULL DEFAULT (0) WITH VALUES "},
        {"computed: two blanks, no type", Sql::AddColumnSQL("Rooms", "Total", "int", "1", 4, 4, false, false, true, true, "A + B"),
         "ALTER TABLE [Rooms] ADD [Total]  AS A + B"},
        {"names quoted", Sql::AddColumnSQL("Ro]oms", "x] DROP TABLE y--", "int", "", 4, 4, true, false, false, false, ""),
         "ALTER TABLE [Ro]]oms] ADD [x]] DROP TABLE y--] Int NULL"},
        {"drop column", Sql::DeleteColumnSQL("Rooms", "Price"), "ALTER TABLE [Rooms] DROP COLUMN [Price]"},
        {"drop table", Sql::DeleteTableSQL("Rooms"), "DROP TABLE [dbo].[Rooms]"},
        {"rename with table and type", Sql::RenameObjectSQL("Tmp_Price", "Price", "Rooms", "COLUMN"),
         "EXEC Sp_rename 'Rooms.Tmp_Price','Price','COLUMN'"},
        {"rename without table and type", Sql::RenameObjectSQL("Old", "New", "", ""), "EXEC Sp_rename 'Old','New'"},
        {"rename literals doubled", Sql::RenameObjectSQL("O'ld", "N'ew", "R'", "COLUMN"),
         "EXEC Sp_rename 'R''.O''ld','N''ew','COLUMN'"},
        {"rename column", Sql::RenameColumnSQL("Rooms", "Prize", "Price"),
         "EXECUTE sp_rename N'dbo.Rooms.Prize', N'Price', 'COLUMN'"},
        {"copy with name change", Sql::CopyColumnSQL("Rooms", "Price", "Prize"),
         "UPDATE [Rooms] SET [Price] = [Prize] WHERE [Prize] IS NOT NULL "},
        {"copy into temporary column", Sql::CopyColumnSQL("Rooms", "Price", ""),
         "UPDATE [Rooms] SET [Tmp_Price] = [Price] WHERE [Price] IS NOT NULL "},
    });
}

TEST(RDBFXSql, AddTableUsesAndRemovesDefaults)
{
    const QList<TRDBFXColumn> columns = {
        {.Name = "Id", .Type = "int", .Length = 4, .AllowNull = false, .IsIdentity = true},
        {.Name = "Name", .Type = "NVARCHAR", .Length = 100, .AllowNull = true},
        {.Name = "Total", .IsComputed = true, .Text = "Id * 2"},
        {.Name = "Flag", .Type = "bit", .Length = 1, .AllowNull = false},
    };
    QList<TRDBFXDefault> defaults = {{"Other", "1"}, {"FLAG", "(0)"}, {"flag", "(1)"}};
    QStringList sql{"-- before"};
    Sql::AddTableSQL(sql, "Rooms", columns, &defaults);
    EXPECT_EQ(Lines(sql), Lines({"-- before", "CREATE TABLE dbo.[Rooms] (", "[Id] Int IDENTITY (1, 1) NOT NULL,",
                                 "[Name] NVarchar (50) NULL,", "[Total]  AS Id * 2,",
                                 "[Flag] Bit NOT NULL DEFAULT (0)) ON [Primary]"}));
    // The default used is gone, so constraint creation does not add it again.
    ASSERT_EQ(defaults.size(), 2);
    EXPECT_EQ(defaults[0].NameColumn, "Other");
    EXPECT_EQ(defaults[1].NameColumn, "flag");

    QStringList keyed;
    Sql::AddTableSQL(keyed, "Rooms", {columns[0]}, nullptr, {"Id", "Ho]tel"});
    EXPECT_EQ(Lines(keyed), Lines({"CREATE TABLE dbo.[Rooms] (", "[Id] Int IDENTITY (1, 1) NOT NULL,",
                                   "CONSTRAINT [PK_Rooms] PRIMARY KEY ([Id],[Ho]]tel])) ON [Primary]"}));

    QStringList empty;
    Sql::AddTableSQL(empty, "Rooms", {}, nullptr);
    EXPECT_EQ(empty, QStringList{"CREATE TABLE dbo.[Rooms] ("});
}

TEST(RDBFXSql, TemporaryTablePath)
{
    ExpectTexts({
        {"null check when adding", Lines(Sql::NullCheckSQL("Rooms", "Price", true)),
         "SELECT COUNT(*) FROM [Rooms] WITH (NOLOCK) "},
        {"null check when changing", Lines(Sql::NullCheckSQL("Rooms", "Price", false)),
         "SELECT COUNT(*) FROM [Rooms] WITH (NOLOCK) \nWHERE [Price] IS NULL"},
        {"add message", Sql::NullCheckMessage("Rooms", "Price", true, 3),
         "Can not add column 'Price', table 'Rooms'; the new column does not allow nulls and do not have a specified "
         "default value. (3) records exists."},
        {"update message keeps %-signs", Sql::NullCheckMessage("Ro%1oms", "Pr%2ice", false, 12),
         "Can not update column 'Pr%2ice', table 'Ro%1oms'; column does not allow nulls. (12) illegal records found."},
        {"identity on", Sql::IdentityInsertSQL("Rooms", true), "SET IDENTITY_INSERT dbo.[Tmp_Rooms] ON"},
        {"identity off", Sql::IdentityInsertSQL("Rooms", false), "SET IDENTITY_INSERT dbo.[Tmp_Rooms] OFF"},
        {"copy", Lines(Sql::CopyIntoTempTableSQL("Rooms", {"Id", "Price"}, {"Id", "Prize"})),
         "IF EXISTS(SELECT * FROM [Rooms])\n"
         "INSERT INTO dbo.[Tmp_Rooms] ([Id],[Price]) SELECT [Id],[Prize] FROM [Rooms] WITH (TABLOCKX)"},
        {"nothing to copy", Lines(Sql::CopyIntoTempTableSQL("Rooms", {}, {})), ""},
        {"drop", Sql::DropTableSQL(Sql::TempTableName("Rooms")), "DROP TABLE [Tmp_Rooms]"},
        {"rename the copy", Sql::RenameTempTableSQL("Rooms"), "EXEC sp_rename 'Tmp_Rooms', 'Rooms'"},
    });
}

TEST(RDBFXSql, ConstraintsAndIndexes)
{
    TRDBFXConstraint index{.Name = "IX_Rooms", .IsUnique = true, .Clustered = false, .FillFactor = 90};
    const QList<TRDBFXConstraintColumn> indexColumns = {{.Name = "Floor"}, {.Name = "Number", .Descending = true}};
    const TRDBFXKeyIndex keyIndex{.Clustered = true,
                                  .FillFactor = 0,
                                  .ColumnIndex = {{.Name = "HOTEL"}, {.Name = "number", .Descending = true}}};
    TRDBFXConstraint foreignKey{.Name = "FK_Rooms_Hotel", .NameTableRef = "Hotel", .CascadeDelete = true};
    const QList<TRDBFXConstraintColumn> foreignColumns = {{.NameColumn = "HotelId", .NameColumnRef = "Id"},
                                                          {.NameColumn = "Chain", .NameColumnRef = "ChainId"}};
    TRDBFXConstraint disabled = foreignKey;
    disabled.CascadeDelete = false;
    disabled.CascadeUpdate = true;
    disabled.Replication = true;
    disabled.Disabled = true;

    ExpectTexts({
        {"index", Sql::AddConstraintSQL(TConstraintType::ctIndex, "Rooms", index, indexColumns),
         "CREATE UNIQUE NONCLUSTERED INDEX [IX_Rooms] ON [Rooms] ([Floor],[Number] DESC) WITH FILLFACTOR = 90 ON [Primary]"},
        {"clustered index without fill factor",
         Sql::AddConstraintSQL(TConstraintType::ctIndex, "Rooms", {.Name = "IX", .Clustered = true}, {{.Name = "A"}}),
         "CREATE CLUSTERED INDEX [IX] ON [Rooms] ([A]) ON [Primary]"},
        {"primary key: descending from the index, by name without case",
         Sql::AddConstraintSQL(TConstraintType::ctPKey, "Rooms", {.Name = "PK_Rooms"}, {{.Name = "Hotel"}, {.Name = "Number"}},
                               keyIndex),
         "ALTER TABLE [Rooms] WITH NOCHECK ADD CONSTRAINT [PK_Rooms] PRIMARY KEY  CLUSTERED ([Hotel],[Number] DESC)"},
        {"unique with fill factor",
         Sql::AddConstraintSQL(TConstraintType::ctUnique, "Rooms", {.Name = "UQ"}, {{.Name = "A"}}, {.FillFactor = 80}),
         "ALTER TABLE [Rooms] WITH NOCHECK ADD CONSTRAINT [UQ] UNIQUE  NONCLUSTERED ([A]) WITH FILLFACTOR = 80"},
        {"default", Sql::AddConstraintSQL(TConstraintType::ctDefault, "Rooms", {.Name = "DF_Price", .Value = "(0)", .NameColumn = "Price"}, {}),
         "ALTER TABLE [Rooms] WITH NOCHECK ADD CONSTRAINT [DF_Price] DEFAULT (0) FOR [Price]"},
        {"foreign key", Sql::AddConstraintSQL(TConstraintType::ctFKey, "Rooms", foreignKey, foreignColumns),
         "ALTER TABLE [Rooms] WITH NOCHECK ADD CONSTRAINT [FK_Rooms_Hotel] FOREIGN KEY ([HotelId],[Chain]) REFERENCES "
         "[Hotel] ([Id],[ChainId]) ON DELETE CASCADE NOT FOR REPLICATION"},
        {"disabled foreign key", Sql::AddConstraintSQL(TConstraintType::ctFKey, "Rooms", disabled, foreignColumns),
         "ALTER TABLE [Rooms] WITH NOCHECK ADD CONSTRAINT [FK_Rooms_Hotel] FOREIGN KEY ([HotelId],[Chain]) REFERENCES "
         "[Hotel] ([Id],[ChainId]) ON UPDATE CASCADE ALTER TABLE [Rooms] NOCHECK CONSTRAINT [FK_Rooms_Hotel]"},
        {"drop foreign key", Sql::DeleteConstraintSQL("Rooms", "FK_Rooms_Hotel", TConstraintType::ctFKey),
         "IF EXISTS (select TOP 1 id from sysobjects  WITH (NOLOCK) where id = object_id('FK_Rooms_Hotel'))BEGIN IF "
         "OBJECTPROPERTY(object_id('FK_Rooms_Hotel'), N'IsConstraint') = 1  ALTER TABLE [Rooms] DROP CONSTRAINT "
         "[FK_Rooms_Hotel] END ELSE DROP INDEX [Rooms].[FK_Rooms_Hotel] "},
        {"drop other kinds", Sql::DeleteConstraintSQL("Rooms", "IX_R'1", TConstraintType::ctIndex),
         "IF OBJECTPROPERTY(object_id('IX_R''1'), N'IsConstraint') = 1  ALTER TABLE [Rooms] DROP CONSTRAINT [IX_R'1]  "
         "ELSE DROP INDEX [Rooms].[IX_R'1] "},
        {"constraint query with ordinals", Lines(Sql::ConstraintExistsSQL()),
         "SELECT COUNT(*) from sysobjects  WITH (NOLOCK) where id = object_id( :Name ) AND (\n"
         ":ConstraintType =1 and OBJECTPROPERTY(id, N'IsPrimaryKey') = 1\n"
         "OR :ConstraintType =0 and OBJECTPROPERTY(id, N'IsForeignKey') = 1\n"
         "OR :ConstraintType =2 and OBJECTPROPERTY(id, N'IsDefaultCnst') = 1\n)"},
        {"drop statistics", Sql::DropStatisticsSQL("Rooms", "ST_Price"), "DROP STATISTICS [Rooms].[ST_Price]"},
    });

    const QStringList statistics = Sql::SelectIndexColumnStatisticList(true);
    ASSERT_EQ(statistics.size(), 12);
    EXPECT_EQ(statistics[0], "/*TRDBFX.SelectStatisticIndexColumnList*/ SELECT sysobjects.name AS nameTable");
    EXPECT_EQ(statistics[5], "  AND sysobjects.Name COLLATE DATABASE_DEFAULT NOT IN (SELECT TableName COLLATE "
                             "DATABASE_DEFAULT FROM _DizExcludeTable)");
    EXPECT_EQ(statistics[10], "AND INDEXPROPERTY(sysobjects.id, sysindexes.Name,'IsStatistics') > 0");
    EXPECT_EQ(Sql::SelectIndexColumnStatisticList(false).size(), 11);
    EXPECT_FALSE(Sql::SelectIndexColumnStatisticList(false).join(u' ').contains("_DizExcludeTable"));
}

TEST(RDBFXSql, TransactionCheck)
{
    ExpectTexts({
        {"marker on", Sql::UpdateInTransactionSQL(true),
         "DECLARE @Value BIT, @Varchar VARCHAR(1)\rSET @Value = 1\rSET @Varchar = CONVERT (VARCHAR, @Value)\r"
         "IF NOT EXISTS (SELECT * FROM HotelSetup WITH (NOLOCK) WHERE SearchKey = 'WebupdateInTransaction')\r"
         "  INSERT INTO HotelSetup (SearchKey, LabelName, UserGroup, KeyValue, TextValue) VALUES\r"
         "    ('WebupdateInTransaction', 'WebupdateInTransaction', NULL, @Varchar, @Varchar)\rELSE\r"
         "  UPDATE HotelSetup SET KeyValue = @Varchar, TextValue = @Varchar WHERE SearchKey = 'WebupdateInTransaction'"},
        {"read marker", Sql::TransactionStateSQL(),
         "/*TMSSQLRDBFX.IsTransactionStateInSync*/SELECT KeyValue FROM HotelSetup WITH (NOLOCK) WHERE SearchKey = "
         "'WebupdateInTransaction'"},
        {"rolled back", Sql::TransactionRolledBackMessage("DeleteTable", "Drop Table"),
         "DeleteTable: Transaction unexpecatbly rolled back by sql server performing following sql:\rDrop Table"},
    });
    EXPECT_TRUE(Sql::UpdateInTransactionSQL(false).contains("SET @Value = 0\r"));
}

TEST(RDBFXSql, ScriptBatches)
{
    EXPECT_TRUE(Sql::IsBatchSeparator(" go "));
    EXPECT_TRUE(Sql::IsBatchSeparator("Go"));
    EXPECT_TRUE(Sql::IsBatchSeparator("\tGO"));
    EXPECT_FALSE(Sql::IsBatchSeparator("GO 5"));
    EXPECT_FALSE(Sql::IsBatchSeparator("GO;"));
    EXPECT_FALSE(Sql::IsBatchSeparator("GOTO"));

    const struct
    {
        const char *what;
        QStringList script;
        QStringList batches;
    } cases[] = {
        {"empty", {}, {}},
        {"blank lines only", {"", "  ", "\t"}, {}},
        {"no separator: one batch", {"SELECT 1", "SELECT 2"}, {"SELECT 1\r\nSELECT 2\r\n"}},
        {"separator at the end sends nothing more", {"A", "go"}, {"A\r\n"}},
        {"separator first and two in a row send empty batches", {"GO", "A", "GO", " GO ", "B"}, {"", "A\r\n", "", "B\r\n"}},
        {"blank rest is not sent", {"A", "GO", " "}, {"A\r\n"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sql::ScriptBatches(c.script), c.batches) << c.what;
}

TEST(RDBFXSql, RunOnceRecord)
{
    const QDate day(2026, 3, 7);
    ExpectTexts({
        {"select", Sql::ScriptsOnceSelectSQL(), "SELECT * FROM dbo.ScriptsOnce WITH (NOLOCK)"},
        {"create", Lines(Sql::ScriptsOnceCreateSQL()),
         "if not exists (select * from sysobjects where id = object_id(N'[ScriptsOnce]')) \nbegin\n"
         "  CREATE TABLE [ScriptsOnce] (\n\t\t[FileName] [varchar] (50) COLLATE SQL_Latin1_General_CP1_CI_AS NOT NULL ,\n"
         "\t\t[Done] [datetime] NOT NULL\n\t) ON [PRIMARY]\nend"},
        {"done once: upper case, literal doubled", Sql::SaveScriptDoneOnceSQL("fix'01.sql", day),
         "insert into  ScriptsOnce(FileName, Done) Values('FIX''01.SQL', '20260307')"},
        {"list: marked entries only, case kept", Lines(Sql::SaveScriptListSQL({":Fix01.sql", "Fix02.sql", "", ":O'k"}, day)),
         "INSERT INTO ScriptsOnce(FileName, Done) VALUES ('Fix01.sql', '20260307')\n"
         "INSERT INTO ScriptsOnce(FileName, Done) VALUES ('O''k', '20260307')"},
    });
}

TEST(RDBFXSql, ObjectsTriggersAndOptions)
{
    ExpectTexts({
        {"procedure", Sql::DeleteSPObjectSQL("sp_X"),
         "IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = object_id(N'sp_X') and OBJECTPROPERTY(id, N'IsProcedure') = 1)"
         " DROP PROCEDURE [dbo].[sp_X]"},
        {"function", Sql::DeleteUDFObjectSQL("fn'X"),
         "IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = object_id(N'fn''X') and xtype in (N'FN', N'IF', N'TF'))"
         " DROP FUNCTION [dbo].[fn'X]"},
        {"view", Sql::DeleteViewObjectSQL("v]X"),
         "IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = object_id(N'v]X') and OBJECTPROPERTY(id, N'IsView') = 1)"
         " DROP VIEW [dbo].[v]]X]"},
        {"recompile", Sql::RecompileObjectSQL("Rooms"), "EXEC sp_recompile N'Rooms';"},
        {"objects", Sql::SelectObjectsSQL({"FN", "TF", "IF", "TR"}),
         "SELECT (CASE WHEN SO.XTYPE = 'V' THEN 2  WHEN SO.XTYPE = 'FN' OR SO.XTYPE = 'TF' THEN 1  WHEN SO.XType = 'P' "
         "THEN 3  ELSE 4 END) AS MyXType, SO.XType, SO.Name FROM dbo.SysObjects SO WITH (NOLOCK) INNER JOIN dbo.SysUsers "
         "SU WITH (NOLOCK) on SO.uid = SU.uid and SU.name = 'dbo' WHERE SO.status>=0 and (SO.XType = 'FN' OR SO.XType = "
         "'TF' OR SO.XType = 'IF' OR SO.XType = 'TR')  ORDER BY MyXType, SO.Name"},
        {"object text", Sql::SelectObjectTextSQL(), "EXEC sp_helptext :Name"},
        {"triggers", Sql::SelectTriggersSQL(), "SELECT DISTINCT sysobjects.name FROM sysobjects WHERE sysobjects.type in ('TR')"},
        {"enable triggers", Sql::EnableAllTriggersSQL(true),
         "exec sp_msforeachtable @command1 = 'ALTER TABLE ? ENABLE TRIGGER ALL'\r\n"},
        {"disable triggers", Sql::EnableAllTriggersSQL(false),
         "exec sp_msforeachtable @command1 = 'ALTER TABLE ? DISABLE TRIGGER ALL'\r\n"},
        {"set options", Sql::UpdateSetOptionsSQL(),
         "SET ANSI_NULLS ON SET ANSI_PADDING ON SET ANSI_WARNINGS ON SET ARITHABORT ON SET CONCAT_NULL_YIELDS_NULL ON "
         "SET QUOTED_IDENTIFIER ON SET NUMERIC_ROUNDABORT OFF"},
        {"single user", Lines(Sql::UpdateSingleModeSQL(true)),
         "DECLARE @DbName NVARCHAR(258)\rSET @DbName = QUOTENAME(:DbName)\r"
         "EXEC ('ALTER DATABASE ' + @DbName + ' SET AUTO_UPDATE_STATISTICS OFF;')\n"
         "DECLARE @DbName NVARCHAR(258)\rSET @DbName = QUOTENAME(:DbName)\r"
         "EXEC ('ALTER DATABASE ' + @DbName + ' SET SINGLE_USER WITH ROLLBACK IMMEDIATE;')"},
        {"multi user", Lines(Sql::UpdateSingleModeSQL(false)),
         "DECLARE @DbName NVARCHAR(258)\rSET @DbName = QUOTENAME(:DbName)\r"
         "EXEC ('ALTER DATABASE ' + @DbName + ' SET MULTI_USER')\n"
         "DECLARE @DbName NVARCHAR(258)\rSET @DbName = QUOTENAME(:DbName)\r"
         "EXEC ('ALTER DATABASE ' + @DbName + ' SET AUTO_UPDATE_STATISTICS ON;')"},
        {"mode", Lines(Sql::SelectModeSQL()),
         "/*TMSSQLRDBFX.SelectMode*/DECLARE @InSingleUserMode BIT, @DbName VARCHAR(100)\nSELECT @DbName = DB_NAME()\n"
         "IF (DATABASEPROPERTYEX(@DbName,'UserAccess') = 'SINGLE_USER')\n\u00A0 SET @InSingleUserMode = 1\nELSE\n"
         "  SET @InSingleUserMode = 0\nSELECT @InSingleUserMode"},
        {"demo database", Sql::SelectIsDemoDbSQL(),
         "/*TMSSQLRDBFX.SelectIsDemoDb*/select dbo.GetHotelSetupKeyValue('DemoHotel', -1)"},
        {"version", Sql::SelectVersionSQL(), "SELECT @@version"},
        {"product version", Sql::SelectVersionNewSQL(), "SELECT CAST(SERVERPROPERTY('productversion') AS VARCHAR(100))"},
        {"backup job", Sql::SelectBackupJobSQL("1A'; DROP"), "EXEC sp_get_composite_job_info '1A''; DROP'"},
        {"kill", Sql::KillSQL(57), "Kill 57"},
    });
    EXPECT_THROW(Sql::SelectObjectsSQL({}), Exception);

    const QStringList compatibility = Sql::UpdateCompatibilityModeSQL().split(u'\r');
    ASSERT_EQ(compatibility.size(), 28);
    EXPECT_EQ(compatibility[0], "/*TMSSQLRDBFX.UpdateCompatibilityMode*/DECLARE @s VARCHAR(250), @DbName VARCHAR(50), "
                                "@Major INT, @CbLevelCur INT, @CbLevelNew INT");
    EXPECT_EQ(compatibility[1], "SET @DbName = QUOTENAME(:DbName)");
    EXPECT_EQ(compatibility[15], "SET @CbLevelNew = 130");
    EXPECT_EQ(compatibility[18], "WHERE name = :DbName");
    EXPECT_EQ(compatibility[24], "SET @s = 'ALTER DATABASE '+@DbName+' SET COMPATIBILITY_LEVEL = '+CONVERT(VARCHAR, @CbLevelNew)");
    EXPECT_EQ(compatibility[27], "END");

    const QStringList containment = Sql::SelectContainmentSQL();
    ASSERT_EQ(containment.size(), 10);
    EXPECT_EQ(containment[5], QStringLiteral("\u00A0 SELECT @AContainment = CAST(CAST(DATABASEPROPERTYEX(@DbName, "
                                             "'containment') AS INT) AS BIT)"));
    EXPECT_EQ(containment[8], QStringLiteral("\u00A0 SET @AContainment = 1"));
}

TEST(RDBFXSql, VersionNames)
{
    const struct
    {
        const char *text;
        const char *name;
    } cases[] = {
        {"Microsoft SQL Server 2008 R2 (SP2) - 10.50.4000.0 (X64)", "2008 R2"},
        {"Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64)", "2019"},
        {"Microsoft SQL Server 2012 (SP1) - 11.0.3000.0", "2012"},
        {"Microsoft SQL Server 2000 - 8.00.2039 (Intel X86)", "2000"},
        {"Microsoft SQL Server 2016 (SP2-CU17) (KB5001092) - 13.0.5888.11", "2016"},
        {"Microsoft SQL Server vNext (CTP2.0) - 14.0.500.272", "vNext"},
        {"Microsoft SQL Server 2008 Rx - 10.0.1600.22", "2008"},
        {"Microsoft SQL Azure (RTM) - 12.0.2000.8", "Microsoft SQL Azure (RTM) - 12.0.2000.8"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sql::VersionName(QString::fromLatin1(c.text)), QString::fromLatin1(c.name)) << c.text;

    const struct
    {
        const char *text;
        uint16_t v1, v2, v3, v4;
    } versions[] = {
        {"15.0.2000.5", 15, 0, 2000, 5}, {"15.0", 15, 0, 0, 0},   {"", 0, 0, 0, 0},
        {"x.1.2.3", 0, 1, 2, 3},         {"13.0.5888.11.9", 13, 0, 5888, 11},
    };
    for (const auto &v : versions) {
        TVersionNumber version;
        version.SubVersionRevision = "kept";
        Sql::ParseProductVersion(QString::fromLatin1(v.text), version);
        EXPECT_EQ(version.V1, v.v1) << v.text;
        EXPECT_EQ(version.V2, v.v2) << v.text;
        EXPECT_EQ(version.V3, v.v3) << v.text;
        EXPECT_EQ(version.V4, v.v4) << v.text;
        EXPECT_EQ(version.Comments, QString::fromLatin1(v.text));
        EXPECT_EQ(version.SubVersionRevision, "kept");
    }
}

TEST(RDBFXSql, CatalogueQueries)
{
    const TRDBFXQueryText tables = Sql::SelectTableList("TMSSQLRDBFX", true);
    EXPECT_EQ(tables.SelectSQL, QStringList{"/*TMSSQLRDBFX.SelectTableList*/ SELECT SO.name as Name,user_name(SO.uid) as "
                                            "Tableowner FROM SysObjects SO WITH (NOLOCK)"});
    EXPECT_EQ(tables.WhereSQL,
              (QStringList{"AND OBJECTPROPERTY(SO.id,'IsUserTable') = 1 and SO.name <> 'dtproperties' AND SO.name <> 'sysdiagrams'",
                           "AND NOT SO.name LIKE 'zzz%'",
                           "AND SO.Name COLLATE DATABASE_DEFAULT NOT IN (SELECT TableName COLLATE DATABASE_DEFAULT FROM "
                           "_DizExcludeTable)"}));
    EXPECT_EQ(tables.OrderBySQL, "ORDER BY SO.Name");
    EXPECT_EQ(Sql::SelectTableList("TMSSQLRDBFX", false).WhereSQL.size(), 2);

    const TRDBFXQueryText columns8 = Sql::SelectTableColumnList("TMSSQLRDBFX", false, 8);
    const TRDBFXQueryText columns15 = Sql::SelectTableColumnList("TMSSQLRDBFX", true, 15);
    EXPECT_EQ(columns8.SelectSQL.front(), "/*TMSSQLRDBFX.SelectTableColumnList*/SELECT SO.name AS nameTable");
    EXPECT_EQ(columns8.SelectSQL.size(), 13);
    EXPECT_EQ(columns8.SelectSQL.back(), "LEFT JOIN sysProperties XP WITH (NOLOCK) on XP.id = SC.id and XP.smallId = "
                                         "SC.colorder AND XP.Name = 'MS_Description'");
    EXPECT_EQ(columns15.SelectSQL.size(), 14);
    EXPECT_EQ(columns15.SelectSQL[11], "  AND SO.Name COLLATE DATABASE_DEFAULT NOT IN (SELECT TableName COLLATE "
                                       "DATABASE_DEFAULT FROM _DizExcludeTable)");
    EXPECT_EQ(columns15.SelectSQL.back(), "LEFT JOIN sys.extended_properties XP WITH (NOLOCK) ON XP.major_id = SO.id and "
                                          "XP.minor_id = SC.colid AND XP.Name = 'MS_Description'");
    EXPECT_EQ(columns15.WhereSQL, (QStringList{"AND (SO.parent_obj = 0)", "AND OBJECTPROPERTY(SO.id,'IsUserTable') = 1",
                                               "AND NOT SO.name LIKE 'dtproperties'", "AND NOT SO.name LIKE 'sysdiagrams'"}));
    EXPECT_EQ(columns15.OrderBySQL, "ORDER BY nameTable");

    const TRDBFXQueryText indexes = Sql::SelectIndexColumnList(true);
    EXPECT_EQ(indexes.SelectSQL.size(), 12);
    EXPECT_EQ(indexes.SelectSQL[10].left(34), "  AND sysobjects.Name COLLATE DATA");
    EXPECT_EQ(indexes.WhereSQL.back(), "AND INDEXPROPERTY(sysobjects.id, sysindexes.Name,'IsStatistics') = 0");
    EXPECT_EQ(indexes.OrderBySQL, "ORDER BY sysobjects.name, sysindexkeys.keyno");
    EXPECT_EQ(Sql::SelectIndexColumnList(false).SelectSQL.size(), 11);

    ExpectTexts({
        {"pkey", Lines(Sql::SelectPkey("Ro'oms").SelectSQL), "exec sp_pkeys 'Ro''oms'"},
        {"pkey parameter", Lines(Sql::SelectPkey().SelectSQL), "exec sp_pkeys :TableName"},
        {"fkey", Lines(Sql::SelectFkey("Rooms").SelectSQL), "exec sp_fkeys @fktable_name = 'Rooms'"},
        {"fkey parameter", Lines(Sql::SelectFkey().SelectSQL), "exec sp_fkeys @fktable_name = :TableName"},
        {"disabled", Lines(Sql::SelectConstraintIsDisabled("FK'1").SelectSQL),
         "/*TMSSQLRDBFX.SelectConstraintIsDisabled*/ SELECT OBJECTPROPERTY(object_id('FK''1'), 'CnstIsDisabled')"},
        {"disabled parameter", Lines(Sql::SelectConstraintIsDisabled().SelectSQL),
         "/*TMSSQLRDBFX.SelectConstraintIsDisabled*/ SELECT OBJECTPROPERTY(object_id(:Name), 'CnstIsDisabled')"},
        {"replication", Lines(Sql::SelectConstraintIsForReplication("FK1").SelectSQL),
         "/*TMSSQLRDBFX.ConstraintIsForReplication*/ SELECT OBJECTPROPERTY(object_id('FK1'), 'CnstIsNotRepl')"},
        {"replication parameter", Lines(Sql::SelectConstraintIsForReplication().SelectSQL),
         "/*TMSSQLRDBFX.ConstraintIsForReplication*/ SELECT OBJECTPROPERTY(object_id(:Name), 'CnstIsNotRepl')"},
    });
    EXPECT_TRUE(Sql::SelectPkey("Rooms").WhereSQL.isEmpty());
    EXPECT_TRUE(Sql::SelectPkey("Rooms").OrderBySQL.isEmpty());

    const QStringList defaultsHead = {
        "/*TMSSQLRDBFX.SelectDefaultConstraint*/ SELECT INFORMATION_SCHEMA.COLUMNS.column_default,",
        "INFORMATION_SCHEMA.COLUMNS.column_name,INFORMATION_SCHEMA.COLUMNS.Table_name,sysobjects.name as DefaultConstraintName",
        "FROM information_schema.columns inner join syscolumns  WITH (NOLOCK) on",
        "object_id(INFORMATION_SCHEMA.COLUMNS.table_name) =syscolumns.id",
        "INNER JOIN sysobjects  WITH (NOLOCK) on sysobjects.id=syscolumns.cdefault"};
    const QString hasDefault = "AND column_default is not null and INFORMATION_SCHEMA.COLUMNS.column_name = syscolumns.name";
    const TRDBFXQueryText named = Sql::SelectDefaultConstraint("Rooms");
    EXPECT_EQ(named.SelectSQL, defaultsHead);
    EXPECT_EQ(named.WhereSQL, (QStringList{hasDefault, "AND INFORMATION_SCHEMA.COLUMNS.Table_name = 'Rooms'"}));
    const TRDBFXQueryText prepared = Sql::SelectDefaultConstraint();
    EXPECT_EQ(prepared.SelectSQL, (defaultsHead + QStringList{hasDefault, "AND INFORMATION_SCHEMA.COLUMNS.Table_name =:TableName"}));
    EXPECT_TRUE(prepared.WhereSQL.isEmpty());
}

} // namespace
