// The database's own functions and procedures written in C++: the registry of scalar and
// table functions, and the routines of the suite's schema, on a real database file.
#include "BridgeTestTexts.h"
#include "EmbeddedDatabaseFixture.h"

#include "platform/sql/SqlError.h"
#include "platform/sql/sqlite/SqliteUserFunctions.h"

namespace {

// Calls database functions and procedures through SQL text and compares the answer, an error or
// the translated statement with an expected text. SetUp opens the connection and creates the
// settings tables, Setting and HotelValue fill them, and Run reduces a statement to one string.
// Settings are numbered in the order of the Setting calls and HotelValue refers to those numbers,
// so settings come first. Some tests register functions of their own in a registry that is not
// bound to the connection, and TearDown takes those out again.
class DatabaseRoutinesTest : public EmbeddedDatabaseFixture
{
protected:
    void SetUp() override
    {
        m_connection = Open();
        // The settings tables as the schema creates them.
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE [HotelSetup] ([HotelSetUpNumber] int IDENTITY (1, 1) NOT NULL, [KeyValue] varchar(2000) NULL, "
            "[LabelName] varchar(100) NULL, [SearchKey] varchar(60) NOT NULL, [TextValue] varchar(2000) NULL, [UserGroup] smallint NULL, "
            "CONSTRAINT [PK_HotelSetup] PRIMARY KEY ([HotelSetUpNumber]))"));
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE [HotelSetupValue] ([KeyValue] varchar(2000) NULL, [PK_ValueNumber] int IDENTITY (1, 1) NOT NULL, "
            "CONSTRAINT [PK_HotelSetupValue] PRIMARY KEY ([PK_ValueNumber]))"));
        // The key is customer and setting, so a hotel has at most one value of its own for a
        // setting. The value itself sits in HotelSetupValue and is reached by FK_ValueNumber.
        m_connection->ExecuteDirect(QStringLiteral(
            "CREATE TABLE [HotelSetupValueXTab] ([CustomerNumber] int NOT NULL, [FK_ValueNumber] int NOT NULL, "
            "[HotelSetupNumber] int NOT NULL, CONSTRAINT [PK_HotelSetupValueXTab] PRIMARY KEY ([CustomerNumber], [HotelSetupNumber]))"));
    }

    void TearDown() override
    {
        // All three names are removed after each test, whichever of them it registered, and also
        // when an ASSERT ended the test early.
        SqliteUserFunctions::Unregister(QStringLiteral("TestStays"));
        SqliteUserFunctions::Unregister(QStringLiteral("TestKeyCount"));
        SqliteUserFunctions::Unregister(QStringLiteral("TestWrites"));
    }

    // The first value of a statement's first row as the tables write it, or "error N: text".
    QString Run(const QString &text, const QList<QPair<QString, Variant>> &parameters = {})
    {
        try {
            return Shown(Scalar(*m_connection, text, parameters));
        } catch (const ESqlError &e) {
            return QStringLiteral("error %1: %2").arg(e.NativeError()).arg(e.Message());
        }
    }

    void Setting(const char *key, const char *value)
    {
        const auto statement = m_connection->Prepare(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES (:K, :V)"));
        statement->Bind(QStringLiteral("K"), Variant(QString::fromUtf8(key)));
        // A null pointer stores NULL: the setting exists without a value, which is a different
        // case from a key with no row.
        statement->Bind(QStringLiteral("V"), value ? Variant(QString::fromUtf8(value)) : Null());
        statement->Execute();
    }

    void HotelValue(int setting, int customer, const char *value)
    {
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO HotelSetupValue (KeyValue) VALUES ('%1')").arg(QString::fromUtf8(value)));
        // @@identity is the number of the row inserted just before, so the two statements must
        // follow each other on the same connection with no other insert between them.
        m_connection->ExecuteDirect(QStringLiteral("INSERT INTO HotelSetupValueXTab (CustomerNumber, FK_ValueNumber, HotelSetupNumber) "
                                                   "VALUES (%1, @@identity, %2)").arg(customer).arg(setting));
    }

    std::unique_ptr<SqliteConnection> m_connection;
};

TEST_F(DatabaseRoutinesTest, GetHotelSetupKeyValueGivesTheHotelsValueElseTheInstallationsElseNull)
{
    Setting("DemoHotel", "1");   // 1
    Setting("EMail_Host", "mail.example.org"); // 2
    Setting("NoStars", nullptr); // 3
    // Hotel 7 gets a value beside the installation's for setting 2, and the only value there is
    // for setting 3.
    HotelValue(2, 7, "hotel7.example.org");
    HotelValue(3, 7, "4");

    const QString call = QStringLiteral("SELECT [dbo].[GetHotelSetupKeyValue] (:SearchKey, :CustomerNumber)");
    // Hotel 8 has no values of its own, so it gets the installation's mail host, and null for
    // NoStars, whose row holds NULL. The key that lacks its last letter finds nothing: the
    // comparison ignores case and trailing blanks, but a prefix is no match.
    const struct {
        const char *key;
        int customer;
        const char *expected;
    } cases[] = {
        {"EMail_Host", 7, "hotel7.example.org"},
        {"email_host  ", 7, "hotel7.example.org"}, // the key without case and trailing blanks
        {"EMail_Host", 8, "mail.example.org"},     // no value of its own
        {"EMail_Host", 0, "mail.example.org"},
        {"NoStars", 7, "4"},
        {"NoStars", 8, "<null>"},
        {"Unknown", 7, "<null>"},
        {"EMail_Hos", 7, "<null>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(Run(call, {{"SearchKey", Variant(QString::fromUtf8(c.key))}, {"CustomerNumber", Variant(c.customer)}}),
                  QString::fromUtf8(c.expected));
    }
    // The schema maintenance's question, in its own spelling.
    EXPECT_EQ(Run(QStringLiteral("select dbo.GetHotelSetupKeyValue('DemoHotel', -1)")), QStringLiteral("1"));
    EXPECT_EQ(Run(QStringLiteral("select dbo.GetHotelSetupKeyValue(NULL, -1)")), QStringLiteral("<null>"));
    // The function is called for rows of the very table it reads. All three settings count,
    // NoStars through hotel 7's own value 4; without that the answer would be 2.
    EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM HotelSetup WHERE dbo.GetHotelSetupKeyValue(SearchKey, 7) IS NOT NULL")),
              QStringLiteral("3"));
    // Inside a transaction it reads the transaction's own rows.
    m_connection->BeginTransaction();
    // Not committed, so a function reading through another connection would still answer 1.
    m_connection->ExecuteDirect(QStringLiteral("UPDATE HotelSetup SET KeyValue = '0' WHERE SearchKey = 'DemoHotel'"));
    EXPECT_EQ(Run(QStringLiteral("select dbo.GetHotelSetupKeyValue('DemoHotel', -1)")), QStringLiteral("0"));
    m_connection->Rollback();
    EXPECT_EQ(Run(QStringLiteral("SELECT xtype FROM sysobjects WHERE name = 'GetHotelSetupKeyValue'")), QStringLiteral("FN"));
    EXPECT_EQ(Run(QStringLiteral("SELECT OBJECTPROPERTY(object_id('dbo.GetHotelSetupKeyValue'), 'IsScalarFunction')")), QStringLiteral("1"));
    EXPECT_EQ(Run(QStringLiteral("SELECT OBJECTPROPERTY(object_id('dbo.GetHotelSetupKeyValue'), 'IsTableFunction')")), QStringLiteral("0"));
}

TEST_F(DatabaseRoutinesTest, ATableFunctionIsReadInFrom)
{
    Setting("A", "1");
    Setting("B", "2");
    Setting("C", "3");
    // The 2 is the number of arguments, and the list gives the columns with their declared types.
    // The function must return the values of a row in that column order.
    SqliteUserFunctions::RegisterTable(
        QStringLiteral("TestStays"), 2, {{QStringLiteral("Number"), QStringLiteral("int")}, {QStringLiteral("Name"), QStringLiteral("varchar(20)")},
                                         {QStringLiteral("Arrival"), QStringLiteral("datetime")}},
        [](const SqliteFunctionCall &call) {
            std::vector<QList<Variant>> rows;
            const SqlRowSet settings = call.Query(QStringLiteral("SELECT SearchKey FROM HotelSetup WHERE HotelSetUpNumber >= :First ORDER BY 1"),
                                                  {{QStringLiteral("First"), call.arguments.at(0)}});
            // The size before the push plus 1 numbers the rows from 1. TestStays(2, 'x') skips
            // setting 1 and gives (1, xB) and (2, xC).
            for (const QList<Variant> &row : settings.rows)
                rows.push_back({Variant(static_cast<int>(rows.size()) + 1), Variant(call.arguments.at(1).ToString() + row.front().ToString()),
                                Variant(TDateTime::FromQDateTime(QDateTime(QDate(2026, 3, 14), QTime(12, 0))))});
            return rows;
        });
    // Registered after the connection opened: the connection still finds it.
    EXPECT_EQ(Translated(QStringLiteral("SELECT COUNT(*) FROM dbo.TestStays(2, 'x') S WHERE S.Number > 0")),
              QStringLiteral("SELECT COUNT(*) FROM \"orv_function_teststays\"(2, 'x') \"S\" WHERE orv_text_int('TestStays', 'Number', S.Number) > 0"));
    EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM dbo.TestStays(2, 'x') S WHERE S.Number > 0")), QStringLiteral("2"));
    // From setting 1 on, the names are xA, xB and xC. The comparison passes over case and the
    // trailing blank, and the answer keeps the spelling the function gave.
    EXPECT_EQ(Run(QStringLiteral("SELECT Name FROM [dbo].[TestStays](:First, 'x') WHERE Name = 'XC '"), {{"First", Variant(1)}}),
              QStringLiteral("xC"));
    EXPECT_EQ(Run(QStringLiteral("SELECT H.KeyValue FROM HotelSetup H INNER JOIN TestStays(1, '') T ON T.Name = H.SearchKey WHERE T.Number = 2")),
              QStringLiteral("2"));
    // Scalar gives a single value, so checking the column types takes the whole row set. The
    // asserts on the two sizes guard the indexing after them.
    SqlRowSet rows;
    m_connection->Prepare(QStringLiteral("SELECT * FROM dbo.TestStays(3, 'y')"))->Execute(&rows);
    ASSERT_EQ(rows.columns.size(), 3U);
    EXPECT_EQ(rows.columns[0].type, TFieldType::ftInteger);
    EXPECT_EQ(rows.columns[1].type, TFieldType::ftString);
    EXPECT_EQ(rows.columns[1].size, 20);
    EXPECT_EQ(rows.columns[2].type, TFieldType::ftDateTime);
    ASSERT_EQ(rows.rows.size(), 1U);
    EXPECT_EQ(rows.rows[0][1].ToString(), QStringLiteral("yC"));

    // The function was registered with two arguments: one gives error 313, three give 8144.
    EXPECT_EQ(Run(QStringLiteral("SELECT * FROM dbo.TestStays(1)")),
              QStringLiteral("error 313: An insufficient number of arguments were supplied for the procedure or function dbo.TestStays."));
    EXPECT_EQ(Run(QStringLiteral("SELECT * FROM dbo.TestStays(1, 'a', 3)")),
              QStringLiteral("error 8144: Procedure or function dbo.TestStays has too many arguments specified."));
    // A table function used as a value counts as not found, although the same name works in FROM.
    EXPECT_EQ(Run(QStringLiteral("SELECT dbo.TestStays(1, 'a')")),
              QStringLiteral("error 4121: Cannot find either column \"dbo\" or the user-defined function or aggregate \"dbo.TestStays\", or "
                             "the name is ambiguous."));
    // Listed for connections opened after the registration.
    EXPECT_EQ(Shown(Scalar(*Open(), QStringLiteral("SELECT xtype FROM sysobjects WHERE name = 'teststays'"))), QStringLiteral("TF"));
}

TEST_F(DatabaseRoutinesTest, FunctionsReadOnlyAndTheirFailuresKeepTheirNumbers)
{
    SqliteUserFunctions::RegisterScalar(QStringLiteral("TestWrites"), 0, [](const SqliteFunctionCall &call) {
        // The query is refused before it changes anything, and its error ends the function, so the
        // return below is not reached.
        call.Query(QStringLiteral("UPDATE HotelSetup SET KeyValue = 'x'"));
        return Variant(1);
    });
    SqliteUserFunctions::RegisterTable(QStringLiteral("TestKeyCount"), 1, {{QStringLiteral("N"), QStringLiteral("int")}},
                                       [](const SqliteFunctionCall &call) -> std::vector<QList<Variant>> {
                                           // A null argument fails with an error of the function's
                                           // own, any other with one from the query it makes. Both
                                           // must reach the caller with number and text unchanged:
                                           // 50000 and 208.
                                           if (call.arguments.at(0).IsNull())
                                               throw ESqlError(50000, QStringLiteral("42000"), QStringLiteral("No key."), true);
                                           const SqlRowSet rows = call.Query(QStringLiteral("SELECT COUNT(*) FROM NoSuchTable"));
                                           return {rows.rows.front()};
                                       });
    Setting("A", "1");
    EXPECT_EQ(Run(QStringLiteral("SELECT dbo.TestWrites()")),
              QStringLiteral("error 443: Invalid use of a side-effecting operator 'UPDATE' within a function."));
    EXPECT_EQ(Run(QStringLiteral("SELECT KeyValue FROM HotelSetup")), QStringLiteral("1"));
    EXPECT_EQ(Run(QStringLiteral("SELECT N FROM dbo.TestKeyCount(NULL)")), QStringLiteral("error 50000: No key."));
    EXPECT_EQ(Run(QStringLiteral("SELECT N FROM dbo.TestKeyCount(1)")), QStringLiteral("error 208: Invalid object name 'NoSuchTable'."));
    // The connection goes on as before.
    EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM HotelSetup")), QStringLiteral("1"));
}

TEST_F(DatabaseRoutinesTest, RegisterServiceRunningKeepsACommaListOfServiceIds)
{
    Setting("WebupdateServiceSubscriber", "");
    // The default key is in lower case while the row was stored in mixed case, so the calls also
    // show that the key is found without regard to case. The lambda returns the stored list, and
    // the calls build on each other: each starts from the list the one before it left.
    const auto call = [&](bool value, const QString &id, const QString &key = QStringLiteral("webupdateservicesubscriber")) {
        const auto procedure = m_connection->PrepareProcedure(QStringLiteral("RegisterServiceRunning"),
                                                              m_connection->ProcedureParameters(QStringLiteral("dbo.RegisterServiceRunning")));
        procedure->Bind(QStringLiteral("@Value"), Variant(value), TFieldType::ftBoolean);
        procedure->Bind(QStringLiteral("@ServiceId"), Variant(id), TFieldType::ftString);
        procedure->Bind(QStringLiteral("@SearchKey"), Variant(key), TFieldType::ftString);
        procedure->Execute();
        return Run(QStringLiteral("SELECT KeyValue FROM HotelSetup WHERE SearchKey = :K"), {{"K", Variant(key)}});
    };
    EXPECT_EQ(call(true, QStringLiteral("12")), QStringLiteral("12"));
    EXPECT_EQ(call(true, QStringLiteral("40")), QStringLiteral("12,40"));
    EXPECT_EQ(call(true, QStringLiteral("12")), QStringLiteral("12,40"));
    EXPECT_EQ(call(false, QStringLiteral("12")), QStringLiteral("40"));
    // 7 is not in the list, so taking it out changes nothing and raises no error.
    EXPECT_EQ(call(false, QStringLiteral("7")), QStringLiteral("40"));
    EXPECT_EQ(call(false, QStringLiteral("40")), QStringLiteral(""));
    // A key without a row gets one on true, and nothing on false.
    EXPECT_EQ(call(false, QStringLiteral("3"), QStringLiteral("OtherKey")), QStringLiteral("<no row>"));
    EXPECT_EQ(call(true, QStringLiteral("3"), QStringLiteral("OtherKey")), QStringLiteral("3"));
    EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM syscolumns c INNER JOIN sysobjects o ON c.id = o.id "
                                 "WHERE o.name = 'RegisterServiceRunning' AND o.xtype = 'P'")),
              QStringLiteral("3"));
    // The comma separates the ids of the list, so an id with a comma could not be told from two
    // ids and is refused.
    EXPECT_THROW(call(true, QStringLiteral("1,2")), ESqlError);
}

TEST_F(DatabaseRoutinesTest, TheCashJournalsFunctions)
{
    m_connection->ExecuteDirect(QStringLiteral(
        "CREATE TABLE [Transactions] ([TransactionNumber] int IDENTITY (1, 1) NOT NULL, [FolioNumber] int NULL, "
        "[InvoiceBillNumber] int NULL, [Payment] tinyint NULL, [Pieces] int NULL, [PriceOverwrite] float NULL, "
        "[VATValue] decimal(19,4) NULL, [DateStamp] datetime NULL, CONSTRAINT [PK_Transactions] PRIMARY KEY ([TransactionNumber]))"));
    m_connection->ExecuteDirect(QStringLiteral(
        "CREATE TABLE [Invoice] ([PkInvoice] int IDENTITY (1, 1) NOT NULL, [BillNumber] int NULL, "
        "CONSTRAINT [PK_Invoice] PRIMARY KEY ([PkInvoice]))"));
    // The rows get the numbers 1 to 5, which GetTaxAmount takes. Row 1 is 2 times 62.5, so 125;
    // row 2 is -1 times 10, so -10. Row 3 has a payment code, row 4 has no bill and row 5 belongs
    // to folio 8, so none of these three is a sale line of folio 7's receipt.
    m_connection->ExecuteDirect(QStringLiteral(
        "INSERT INTO Transactions (FolioNumber, InvoiceBillNumber, Payment, Pieces, PriceOverwrite, VATValue) VALUES "
        "(7, 100, 0, 2, 62.5, 25), (7, 100, 0, -1, 10, 25), (7, 100, 3, 1, -115, NULL), (7, NULL, 0, 1, 40, 25), "
        "(8, 100, 0, 1, 50, NULL)"));
    // Invoice 1 has bill 100 and invoice 2 has bill 200. GetBalanceReceipt takes the invoice's
    // key, not the bill number, and the lines are matched by the bill behind it.
    m_connection->ExecuteDirect(QStringLiteral("INSERT INTO Invoice (BillNumber) VALUES (100), (200)"));

    // The VAT within the amount: 125 * 25 / 125 = 25; -10 * 25 / 125 = -2; none without a rate.
    EXPECT_EQ(Run(QStringLiteral("SELECT dbo.GetTaxAmount(1)")), QStringLiteral("25"));
    EXPECT_EQ(Run(QStringLiteral("SELECT dbo.GetTaxAmount(2)")), QStringLiteral("-2"));
    // Row 5 has no rate and gives 0, while a number without a row, such as 99 below, gives null.
    EXPECT_EQ(Run(QStringLiteral("SELECT dbo.GetTaxAmount(5)")), QStringLiteral("0"));
    EXPECT_EQ(Run(QStringLiteral("SELECT dbo.GetTaxAmount(99)")), QStringLiteral("<null>"));

    // The receipt's sale lines of the folio.
    EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM dbo.GetBalanceReceipt(7, 1) B")), QStringLiteral("2"));
    // The lines of 125 and -10 add up to 115, and their taxes of 25 and -2 to the 23 below.
    EXPECT_EQ(Run(QStringLiteral("SELECT SUM(B.Price) FROM dbo.GetBalanceReceipt(7, 1) B")), QStringLiteral("115"));
    EXPECT_EQ(Run(QStringLiteral("SELECT SUM(B.Tax) FROM dbo.GetBalanceReceipt(7, 1) B")), QStringLiteral("23"));
    EXPECT_EQ(Run(QStringLiteral("SELECT COUNT(*) FROM dbo.GetBalanceReceipt(7, 2) B")), QStringLiteral("0"));
    EXPECT_EQ(Run(QStringLiteral("SELECT xtype FROM sysobjects WHERE name = 'GetBalanceReceipt'")), QStringLiteral("TF"));
    // CROSS APPLY: the lines of each receipt, its arguments taken from the rows on its left.
    const QString apply = QStringLiteral("SELECT COUNT(*) FROM Invoice I WITH (NOLOCK) CROSS APPLY "
                                         "dbo.GetBalanceReceipt(7, I.PkInvoice) B WHERE B.Price > 0");
    // SQLite lets a table function take its arguments from tables on its left, so CROSS APPLY can
    // become CROSS JOIN. The NOLOCK hint is dropped.
    EXPECT_EQ(Translated(apply), QStringLiteral("SELECT COUNT(*) FROM \"Invoice\" \"I\"  CROSS JOIN "
                                                "\"orv_function_getbalancereceipt\"(7, I.PkInvoice) \"B\" WHERE orv_text_int('GetBalanceReceipt', 'Price', B.Price) > 0"));
    // Invoice 1 brings 125 and -10 and invoice 2 brings nothing, so one line has a price above 0.
    EXPECT_EQ(Run(apply), QStringLiteral("1"));
    // OUTER APPLY would have to keep invoices without lines, which a cross join does not do. The
    // answer is an error that names APPLY.
    EXPECT_TRUE(Run(QStringLiteral("SELECT COUNT(*) FROM Invoice I OUTER APPLY dbo.GetBalanceReceipt(7, I.PkInvoice) B"))
                    .contains(QStringLiteral("APPLY")));

    // Audit values as the column's type.
    const QString convert = QStringLiteral("SELECT dbo.GetFieldValueByDataType(object_id('Transactions'), :Column, :Value)");
    // The column decides the type: Pieces is int, PriceOverwrite float and VATValue decimal. A
    // column the table does not have leaves the text unchanged, while text that does not fit a
    // known column's type raises error 245 instead of giving null.
    const struct {
        const char *column;
        const char *value;
        const char *expected;
    } cases[] = {
        {"Pieces", "12", "12"},
        {"PriceOverwrite", "12.5", "12.5"},
        {"VATValue", "25", "25"},
        {"Pieces", "", "<null>"},
        {"NoSuchColumn", "abc", "abc"},
        {"Pieces", "x1", "error 245: Conversion failed when converting the varchar value 'x1' to data type int."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(Run(convert, {{"Column", Variant(QString::fromUtf8(c.column))}, {"Value", Variant(QString::fromUtf8(c.value))}}),
                  QString::fromUtf8(c.expected));
    }
    // Style 112 writes a datetime as eight digits without separators. Getting them shows that the
    // function returned a datetime and not the text it was given, which has hyphens.
    EXPECT_EQ(Run(QStringLiteral("SELECT CONVERT(VARCHAR(8), dbo.GetFieldValueByDataType(object_id('Transactions'), 'DateStamp', "
                                 "'2026-05-04 10:00'), 112)")),
              QStringLiteral("20260504"));
    EXPECT_EQ(Run(QStringLiteral("SELECT dbo.GetFieldValueByDataType(object_id('Transactions'), 'Pieces', NULL)")),
              QStringLiteral("<null>"));
}

} // namespace
