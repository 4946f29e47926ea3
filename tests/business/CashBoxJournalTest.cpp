/*
 * Opens the cash journal on a test database and checks both the SQL text it sends and the rows it
 * gives back. Opened has SelectForJournalReport build the statement, opens the client and takes
 * the text from the connection's trace; Branches cuts that text at each UNION so that columns,
 * order and restrictions can be checked kind by kind. A derived fixture adds rows, which Rows
 * reads from the opened journal as text. The payment types are a shared static set that must be
 * filled before a journal is selected, so the fixture fills it and empties it again.
 */
#include "business/CashBoxFX.h"

#include "FrontOfficeFixture.h"
#include "support/QStringPrinter.h"

#include "platform/core/Format.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The cash journal on a real database with the tables it reads, and the older invoice
// table Invoices that the schema does not describe.
class CashBoxJournalTest : public TestDatabaseFixture
{
protected:
    // The base class gets the table list and has finished its constructor before the body runs, so
    // m_database can be used there.
    CashBoxJournalTest()
        : TestDatabaseFixture({QStringLiteral("Transactions"), QStringLiteral("Invoice"), QStringLiteral("ReceiptFiscal"),
                               QStringLiteral("Folios"), QStringLiteral("Ware"), QStringLiteral("Waregroups"),
                               QStringLiteral("TransactionsRelation"), QStringLiteral("CashBox"), QStringLiteral("Customer"),
                               QStringLiteral("Personel"), QStringLiteral("Audit_Log_Transactions"),
                               QStringLiteral("Audit_Log_Data"), QStringLiteral("Audit_Log_TransactionAudit_Log_TransactionXTab"),
                               QStringLiteral("Products")})
    {
        // A plain CREATE TABLE fails when the table exists, and the destructor does not drop it,
        // so each test counts on starting with a database without Invoices. The NULL columns let a
        // receipt lack its fiscal data, as receipt 8001 does further down with no CashId.
        m_database.Execute(QStringLiteral(
            "CREATE TABLE Invoices (BillNumber int NOT NULL PRIMARY KEY, CopyPrinted bit NULL, FolioNumber int NULL, "
            "HotelCustomerNumber int NULL, CashId int NULL, CashRegisterMarking varchar(16) NULL, ManufactIdFCU varchar(50) NULL)"));
        // SelectForJournalReport refuses an empty set, so it is filled before a test body runs.
        // The set outlives the fixture object, hence the reset in the destructor.
        TCashBoxFX::JournalPaymentTypes() = {TPaymentType::ptCash, TPaymentType::ptCreditCard};
    }
    ~CashBoxJournalTest() override { TCashBoxFX::JournalPaymentTypes() = {}; }

    // The time of 15:30 is there to be cut off: as the start of a period the day must come out as
    // midnight, and as the end as the last moment of that day.
    static TDateTime Day(int ADay) { return TDateTime::FromQDateTime(QDate(2026, 5, ADay), QTime(15, 30)); }

    // Opens the journal; the statement as the connection sent it, with its parameters.
    QString Opened(TCashBoxFX &AJournal, const QString &AHotels = {}, const QString &ADepartments = {},
                   const QString &AStaff = {}, const QString &AWareGroups = {}, const QString &AWares = {},
                   TReportGroupType AGroupType = TReportGroupType::rgtCashBox, bool EJournalFile = false)
    {
        // The order matters: the selection sets up the statement, Open sends it, and the newest
        // trace entry is then taken for it. A statement sent on the same connection after the
        // journal's own would be returned instead.
        AJournal.SelectForJournalReport(Day(3), Day(5), AHotels, ADepartments, AStaff, AWareGroups, AWares, AGroupType,
                                        EJournalFile);
        AJournal.Client()->Open();
        return AJournal.State()->SQLConnection()->Trace().Entries().back().ToString();
    }

    static QStringList ColumnNamesForDump()
    {
        return QStringLiteral("LineDate,GroupDate,Pieces,PriceOverwrite,Tax,TaxPercent,TextOverwrite,WareNumber,Waregroup,"
                              "OrderByField,CashId,PkInvoice,FolioNumber,CRM_OrderBy,CashRegisterMarking,ManufactIdFCU,"
                              "ReferenceNumber,GuestNumber,CustomerNumber,HotelName,UserIDCode,UserIDNumber")
            .split(u',');
    }

    // A line that restricts a branch by a list.
    static QRegularExpression Restriction()
    {
        // The line must begin with AND, a column with an upper-case alias, bare or inside CAST(...
        // AS INT), and then IN with a digit right after the bracket. "AND T.Number IN (71,72)"
        // matches; a subquery such as "IN (SELECT" does not, because no digit follows the bracket.
        return QRegularExpression(QStringLiteral("^AND (CAST\\()?[A-Z]+\\.\\w+( AS INT\\))? IN \\(\\d"));
    }

    // The branches of a statement: the kind's comment line and the lines up to the next UNION.
    static QList<QStringList> Branches(const QString &AStatement)
    {
        QList<QStringList> branches;
        // Either line ending is accepted, so a carriage return does not stay on a line and spoil
        // the comparisons with "UNION" and with the empty text.
        const QStringList lines = AStatement.split(QRegularExpression(QStringLiteral("\r?\n")));
        QStringList current;
        bool started = false;
        for (const QString &line : lines) {
            if (!started) {
                started = line.startsWith(QStringLiteral("/*")) && !line.startsWith(QStringLiteral("/*TCashBoxFX"));
                if (!started)
                    continue;
            }
            if (line == QStringLiteral("UNION")) {
                // An empty line on either side of UNION.
                EXPECT_EQ(current.last(), QString());
                // The blank line before UNION separates branches and belongs to none, so it is
                // dropped. Otherwise it would count as the last line of the branch.
                current.removeLast();
                branches << current;
                current.clear();
                continue;
            }
            // This skips the blank line after UNION, so that the next branch starts with its
            // comment line at index 0. Only an empty line at the very start of a later branch is
            // skipped; blank lines inside a branch are kept.
            if (current.isEmpty() && line.isEmpty() && !branches.isEmpty())
                continue;
            current << line;
        }
        // No UNION follows the last branch, so it is added after the loop. It also holds what
        // comes after the SELECT, such as the ORDER BY line.
        branches << current;
        return branches;
    }
};

TEST_F(CashBoxJournalTest, TheBranchesTheirColumnsAndTheirOrder)
{
    // The 24 names each branch must give, in this order. UNION matches columns by position and not
    // by name, so two swapped columns of one branch would put values under the wrong heading
    // without an error from the server.
    const QString names = QStringLiteral(
        "CBE,LineDate,GroupDate,Pieces,PriceOverwrite,LineId,Tax,TaxPercent,TextOverwrite,WareNumber,Waregroup,OrderByField,"
        "CashId,PkInvoice,FolioNumber,CRM_OrderBy,CashRegisterMarking,ManufactIdFCU,ReferenceNumber,GuestNumber,CustomerNumber,"
        "HotelName,UserIDCode,UserIDNumber");
    // With the file flag set, kinds 0, 1 and 14 drop out and 12 of the 15 branches stay, in
    // unchanged order. The kinds do not stand in numeric order: 14 follows 1, and 13 comes before
    // 11 and 12.
    const struct {
        bool file;
        QList<int> kinds;
    } cases[] = {{false, {0, 1, 14, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 11, 12}}, {true, {2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 11, 12}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        TCashBoxFX journal;
        const QString sent = Opened(journal, {}, {}, {}, {}, {}, TReportGroupType::rgtCashBox, c.file);
        EXPECT_TRUE(sent.startsWith(QStringLiteral("/*TCashBoxFX.SelectForJournalReport*/"))) << sent.left(80).toStdString();
        // The blank lines around UNION are checked on the whole text as well, once for each kind
        // of line ending.
        EXPECT_TRUE(sent.contains(QStringLiteral("\n\nUNION\n\n")) || sent.contains(QStringLiteral("\r\n\r\nUNION\r\n\r\n")));
        const QList<QStringList> branches = Branches(sent);
        // ASSERT stops here on a wrong count, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(branches.size(), c.kinds.size());
        for (qsizetype b = 0; b < branches.size(); ++b) {
            const int kind = c.kinds[b];
            SCOPED_TRACE(kind);
            const QStringList &lines = branches[b];
            // The kind is also the index into CashBoxEventTexts, so the comment line and the
            // number selected as CBE must agree.
            EXPECT_EQ(lines.first(), QStringLiteral("/*%1*/").arg(CashBoxEventTexts[static_cast<std::size_t>(kind)]));
            EXPECT_EQ(lines[1], QStringLiteral("SELECT %1 AS CBE,").arg(kind));
            QStringList columns{QStringLiteral("CBE")};
            // The comma is optional because the last column of a SELECT has none.
            static const QRegularExpression alias(QStringLiteral(" AS (\\w+),?$"));
            for (qsizetype i = 2; i < 25; ++i)
                columns << alias.match(lines[i]).captured(1);
            EXPECT_EQ(columns.join(u','), names);
            // No list given: no restriction.
            EXPECT_EQ(lines.filter(Restriction()).size(), 0);
        }
        // The period, as the statement was sent.
        QStringList period;
        const auto entries = journal.State()->SQLConnection()->Trace().Entries();
        for (const TraceParameter &parameter : entries.back().parameters)
            period << parameter.name + u'='
                    + FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), parameter.value.ToDateTime());
        // Day(3) and Day(5) both carry 15:30, yet the period runs from the start of the first day
        // to the end of the last. The end is .997 because the datetime type of SQL Server counts
        // in steps of 1/300 second; .999 would be rounded up to midnight of the 6th and let in
        // that day's first moment.
        EXPECT_EQ(period, (QStringList{QStringLiteral("DateStart=2026-05-03 00:00:00.000"),
                                       QStringLiteral("DateEnd=2026-05-05 23:59:59.997")}));
    }
    // Without grouping the date leads. When grouped by cash register, CRM_OrderBy moves from the
    // last place to the first and the other columns keep their order.
    TCashBoxFX byDate;
    EXPECT_TRUE(Opened(byDate, {}, {}, {}, {}, {}, TReportGroupType::rgtNone)
                    .contains(QStringLiteral("ORDER BY LineDate, FolioNumber, OrderByField, Waregroup, TextOverwrite, CRM_OrderBy")));
    TCashBoxFX byCashBox;
    EXPECT_TRUE(Opened(byCashBox)
                    .contains(QStringLiteral("ORDER BY CRM_OrderBy, LineDate, FolioNumber, OrderByField, Waregroup, TextOverwrite")));
}

TEST_F(CashBoxJournalTest, EachListRestrictsTheBranchesOfItsFilter)
{
    // The kinds each list restricts, in the order the branches come.
    const QList<int> order = {0, 1, 14, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 11, 12};
    // The field list is the index of the one argument that is filled. Hotels leave out only kind
    // 12, while ware groups reach just the three kinds of sale lines, 0, 1 and 14.
    const struct {
        const char *name;
        int list; // 0 hotels, 1 departments, 2 staff, 3 ware groups, 4 wares
        QList<int> kinds;
    } cases[] = {
        {"hotels", 0, {0, 1, 14, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 11}},
        {"departments", 1, {0, 1, 14, 2, 3, 13}},
        {"staff", 2, {0, 1, 14, 2, 3, 13, 11, 12}},
        {"ware groups", 3, {0, 1, 14}},
        {"wares", 4, {0, 1, 14, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Five empty texts, one for each list. An empty list restricts nothing, so a restriction
        // that is found comes from the one list filled in next.
        QStringList lists(5);
        // The space after the comma is on purpose: the statement must carry the list as "(71,72)",
        // written anew from its numbers and not copied as given.
        lists[c.list] = QStringLiteral("71, 72");
        TCashBoxFX journal;
        const QList<QStringList> branches = Branches(Opened(journal, lists[0], lists[1], lists[2], lists[3], lists[4]));
        ASSERT_EQ(branches.size(), order.size());
        for (qsizetype b = 0; b < branches.size(); ++b) {
            SCOPED_TRACE(order[b]);
            const QStringList restrictions = branches[b].filter(Restriction());
            // Exactly one restriction is wanted, so a list applied twice fails as well as one left
            // out. For wares, kinds 0, 1, 14 and 3 must give 1 and kind 2 must give 0.
            EXPECT_EQ(restrictions.size(), c.kinds.contains(order[b]) ? 1 : 0);
            for (const QString &line : restrictions)
                EXPECT_TRUE(line.endsWith(QStringLiteral(" IN (71,72)"))) << line.toStdString();
        }
    }
}

TEST_F(CashBoxJournalTest, AnItemThatIsNoIntegerAndAnEmptyPaymentTypeSetAreRefusedBeforeAnythingIsSent)
{
    TCashBoxFX journal;
    // The trace may already hold entries, so the number is noted here and compared at the end
    // instead of being expected to be zero.
    const qsizetype before = journal.State()->SQLConnection()->Trace().Entries().size();
    // One way for each list to be wrong: a letter after a good number, brackets and words around
    // numbers, a letter alone, the wrong separator, and a trailing comma that leaves an empty last
    // item.
    const QString lists[5] = {QStringLiteral("1,x"), QStringLiteral("2) OR (1=1"), QStringLiteral("a"), QStringLiteral("1;2"),
                              QStringLiteral("3,")};
    const char *names[5] = {"AHotelNumberCSV", "ADepartmentCSV", "AUserIdNumberCSV", "AWareGroupCSV", "AWareCSV"};
    for (int i = 0; i < 5; ++i) {
        // The other four lists stay empty and are therefore valid, so the exception must name the
        // parameter under test.
        QString args[5];
        args[i] = lists[i];
        try {
            journal.SelectForJournalReport(Day(3), Day(5), args[0], args[1], args[2], args[3], args[4],
                                           TReportGroupType::rgtNone, false);
            // This line is reached only when nothing was thrown; without it an accepted list would
            // pass unnoticed.
            ADD_FAILURE() << names[i];
        } catch (const EOrvantaException &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(names[i]))) << e.Message().toStdString();
        }
    }
    // The lists are now empty and valid, so only the missing payment types can be the reason for
    // the exception. The next fixture fills the set again in its constructor.
    TCashBoxFX::JournalPaymentTypes() = {};
    try {
        journal.SelectForJournalReport(Day(3), Day(5), {}, {}, {}, {}, {}, TReportGroupType::rgtNone, false);
        ADD_FAILURE() << "an empty payment-type set";
    } catch (const EOrvantaException &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("JournalPaymentTypes"))) << e.Message().toStdString();
    }
    // Six refusals later the count is unchanged: the check comes before a statement goes out on
    // the connection.
    EXPECT_EQ(journal.State()->SQLConnection()->Trace().Entries().size(), before);
}

// Sale lines, receipts with and without a fiscal receipt, a pro-forma receipt, payment lines
// and audit rows (a drawer opening, a petty-cash change, a ware price, the Z-report series and
// a copy of it, copies of receipts of both invoice tables).
class CashBoxJournalRowsTest : public CashBoxJournalTest
{
protected:
    CashBoxJournalRowsTest()
    {
        // Several rows are there to be left out: transaction 5 and audit row 8 lie outside 3 to 5
        // May, and transaction 6 is marked as moved. Audit row n has data row n + 10, so the 11 to
        // 20 in the expected LineId values point back to audit rows 1 to 10. The link (5, 4) at
        // the end ties the copy of the Z-report to the printing it was copied from.
        const QStringList inserts = {
            "INSERT INTO Customer (CustomerNumber, HotelNumber, LastName) VALUES (1, 1, 'Harbour Hotel'), (2, 2, 'Castle Inn')",
            "INSERT INTO Personel (UserIDNumber, UserIDCode, FirstName, LastName, PasswordHash) VALUES (5, 'ANNA', 'Anna', 'Berg', 'H')",
            "INSERT INTO CashBox (PK_CashBox, Name, CashRegisterMarking, FK_CustomerHotel, OpenCount, Amount) VALUES "
            "(1, 'Bar', 'M-BAR', 1, 5, 0), (2, 'Front', 'M-FRONT', 2, 0, 100.5)",
            "INSERT INTO Waregroups (WareGroupNumber, Text, SortNumber, Payment) VALUES (10, 'Drinks', 3, 0)",
            "INSERT INTO Ware (WareNumber, WareName, WareGroupNumber, Price, SortNumber, Type, CustomerNumber, Arrangement, Payment) "
            "VALUES (100, 'Beer', 10, 50, 7, 1, 1, 0, 0)",
            "INSERT INTO Folios (FolioNumber, ReferenceNumber, GuestNumber, HotelCustomerNumber) VALUES "
            "(1000, 500, 0, 1), (1001, 501, 1, 1), (1002, 502, 0, 1)",
            // 1: on no receipt; 2: on receipt 9001 (fiscal); 3: on receipt 9002 (no fiscal receipt);
            // 4: the payment of 9001; 5: outside the period; 6: moved; 7: on the pro-forma 9003;
            // 8: the payment of the older receipt 8001.
            "INSERT INTO Transactions (TransactionNumber, FolioNumber, Payment, WareNumber, Pieces, PriceOverwrite, VATValue, "
            "HotelCustomerNumber, FK_DepartmentNumber, UserIDNumber, ShowOnBillFlag, MovedDeleted, InvoiceBillNumber, DateStamp, "
            "TextOverwrite, AccountNumber, CurrencyNumber, Debit, GlobalTransactionNumber, OriginalGlobalTransactionNumber, "
            "RealDateTimeforTransaction) VALUES "
            "(1, 1000, 0, 100, 2, 62.5, 25, 1, 3, 5, 1, 0, NULL, '2026-05-04 10:00:00.000', 'Beer', 0, 0, 0, 1, 0, '2026-05-04 00:00:00.000'), "
            "(2, 1001, 0, 100, 1, 50, 25, 1, 3, 5, 1, 0, 9001, '2026-05-04 10:05:00.000', 'Beer', 0, 0, 0, 2, 0, '2026-05-04 00:00:00.000'), "
            "(3, 1002, 0, 100, -1, 50, 25, 2, 4, 5, 1, 0, 9002, '2026-05-04 10:10:00.000', 'Beer back', 0, 0, 0, 3, 0, '2026-05-04 00:00:00.000'), "
            "(4, 1001, 3, 0, 1, -50, NULL, 1, 3, 5, 1, 0, 9001, '2026-05-04 10:06:00.000', 'Cash', 0, 0, 0, 4, 0, '2026-05-04 00:00:00.000'), "
            "(5, 1000, 0, 100, 1, 50, 25, 1, 3, 5, 1, 0, NULL, '2026-05-10 10:00:00.000', 'Beer', 0, 0, 0, 5, 0, '2026-05-04 00:00:00.000'), "
            "(6, 1000, 0, 100, 1, 50, 25, 1, 3, 5, 1, 1, NULL, '2026-05-04 10:00:00.000', 'Beer', 0, 0, 0, 6, 0, '2026-05-04 00:00:00.000'), "
            "(7, 1002, 0, 100, 1, 20, 25, 1, 3, 5, 1, 0, 9003, '2026-05-04 10:20:00.000', 'Beer', 0, 0, 0, 7, 0, '2026-05-04 00:00:00.000'), "
            "(8, 1000, 4, 0, 1, -10, NULL, 1, 3, 5, 1, 0, 8001, '2026-05-01 10:00:00.000', 'Card', 0, 0, 0, 8, 0, '2026-05-04 00:00:00.000')",
            "INSERT INTO TransactionsRelation (FK_TransactionNumber, FK_CashBox) VALUES (1, 1), (2, 1)",
            "INSERT INTO Invoice (PkInvoice, BillNumber, ReceiptType, CreatedDate, ReceiptNumber, FkCustomerHotel, FkDepartment, "
            "FkStaff) VALUES (1, 9001, 1, '2026-05-04 11:00:00.000', 77, 1, 3, 5), (2, 9002, 1, '2026-05-04 11:05:00.000', 78, 2, 4, 5), "
            "(3, 9003, 0, '2026-05-04 11:10:00.000', 79, 1, 3, 5)",
            "INSERT INTO ReceiptFiscal (FkInvoice, CashId, CashRegisterMarking, ManufactIdFCU) VALUES (1, 4711, 'M-BAR', 'FCU-1')",
            "INSERT INTO Invoices (BillNumber, CopyPrinted, FolioNumber, HotelCustomerNumber, CashId, CashRegisterMarking, "
            "ManufactIdFCU) VALUES (8001, 1, 1000, 1, NULL, 'OLD-1', 'FCU-0')",
            "INSERT INTO Audit_Log_Transactions (Audit_Log_Transaction_Id, Table_Name, Modified_Date, FK_CashBox, FK_UserIdNumber, "
            "SysObj_Id, Affected_Rows, App_Name, Audit_Action_Id, Host_Name, Modified_By, ProgramPart, Table_Schema, TerminalName) "
            "VALUES "
            "(1, 'CashBox', '2026-05-04 12:00:00.000', 1, 5, object_id('CashBox'), 1, 'App', 1, 'Host', 'sa', 1, 'dbo', 'WS1'), "
            "(2, 'CashBox', '2026-05-04 12:01:00.000', 2, 5, object_id('CashBox'), 1, 'App', 1, 'Host', 'sa', 1, 'dbo', 'WS1'), "
            "(3, 'Ware', '2026-05-04 12:02:00.000', 1, 5, object_id('Ware'), 1, 'App', 1, 'Host', 'sa', 1, 'dbo', 'WS1'), "
            "(4, 'IdentityFields', '2026-05-04 12:03:00.000', 1, 5, NULL, 1, 'App', 1, 'Host', 'sa', 1, 'dbo', 'WS1'), "
            "(5, 'IdentityFields', '2026-05-04 12:04:00.000', 1, 5, NULL, 1, 'App', 1, 'Host', 'sa', 1, 'dbo', 'WS1'), "
            "(6, 'Invoice', '2026-05-04 12:05:00.000', 1, 5, object_id('Invoice'), 1, 'App', 1, 'Host', 'sa', 1, 'dbo', 'WS1'), "
            "(7, 'Invoices', '2026-05-04 12:06:00.000', 1, 5, NULL, 1, 'App', 1, 'Host', 'sa', 1, 'dbo', 'WS1'), "
            "(8, 'CashBox', '2026-05-09 12:00:00.000', 1, 5, object_id('CashBox'), 1, 'App', 1, 'Host', 'sa', 1, 'dbo', 'WS1'), "
            "(9, 'IdentityFields', '2026-05-04 12:07:00.000', 2, 5, NULL, 1, 'App', 1, 'Host', 'sa', 1, 'dbo', 'WS1'), "
            "(10, 'ProductPrice', '2026-05-04 12:08:00.000', 2, 5, NULL, 1, 'App', 1, 'Host', 'sa', 1, 'dbo', 'WS1')",
            "INSERT INTO Audit_Log_Data (Audit_Log_Data_Id, Audit_Log_Transaction_Id, Col_Name, Key1, Key2, Old_Value, New_Value, "
            "Primary_Key, Primary_Key_Data) "
            "VALUES (11, 1, 'OpenCount', '1', NULL, '4', '5', 'PK', '1'), (12, 2, 'Amount', '2', NULL, '0', '100.5', 'PK', '1'), "
            "(13, 3, 'Price', '100', NULL, '45', '50', 'PK', '1'), (14, 4, 'IdentityField', 'CASHBOXREPORTPRINTIDENTITY', '1', '11', '12', 'PK', '1'), "
            "(15, 5, 'IdentityField', 'CASHBOXREPORTPRINTCOPYIDENTITY', '1', '2', '3', 'PK', '1'), (16, 6, 'CopyPrinted', '1', NULL, '0', '1', 'PK', '1'), "
            "(17, 7, 'CopyPrinted', '8001', NULL, '0', '1', 'PK', '1'), (18, 8, 'OpenCount', '1', NULL, '5', '6', 'PK', '1'), "
            "(19, 9, 'IdentityField', 'CASHBOXXREPORTPRINTIDENTITY', '2', '6', '7', 'PK', '1')",
            "INSERT INTO Audit_Log_Data (Audit_Log_Data_Id, Audit_Log_Transaction_Id, Col_Name, Key1, Key2, Key3, Old_Value, "
            "New_Value, Primary_Key, Primary_Key_Data) VALUES (20, 10, 'AdultPrice1', '300', 'DBL', '20260504', '900', '950', 'PK', '1')",
            "INSERT INTO Products (ProductNumber, ProductName, DayProduct, FixedPrice, MarkAsDeleted, PriceOverWrite) VALUES "
            "(300, 'Weekend', 0, 0, 0, 0)",
            "INSERT INTO Audit_Log_TransactionAudit_Log_TransactionXTab (FKAudit_Log_Transaction_Id1, FKAudit_Log_Transaction_Id2) "
            "VALUES (5, 4)",
        };
        // The statements run one by one in the order of the list, after the base fixture has
        // created the tables.
        for (const QString &insert : inserts)
            m_database.Execute(insert);
    }

    // CBE, LineId and the given columns of every row, in the journal's order.
    static QStringList Rows(TCashBoxFX &AJournal, const QStringList &AColumns)
    {
        QStringList rows;
        // The journal must be open already; First puts the cursor at the start, so the rows can be
        // read more than once.
        for (AJournal.Client()->First(); !AJournal.Client()->Eof(); AJournal.Client()->Next()) {
            QStringList values;
            for (const QString &column : QStringList{QStringLiteral("CBE"), QStringLiteral("LineId")} + AColumns) {
                TField *field = AJournal.Client()->FieldByName(column);
                // NULL becomes "-" while an empty text stays empty, so the two can be told apart.
                // The expected rows need this: the marking of "2|2" is NULL, that of "14|3" is an
                // empty text.
                values << (field->IsNull() ? QStringLiteral("-") : field->AsString());
            }
            rows << values.join(u'|');
        }
        return rows;
    }
};

TEST_F(CashBoxJournalRowsTest, EachKindGivesItsRowsOrderedByCashRegister)
{
    // The expected rows hold CBE and LineId first and then these eleven columns, so changing this
    // list means changing each expected row.
    const QStringList columns = QStringLiteral("GroupDate,Pieces,PriceOverwrite,Tax,TextOverwrite,CashId,FolioNumber,"
                                               "CashRegisterMarking,ManufactIdFCU,CustomerNumber,UserIDNumber")
                                    .split(u',');
    // Rows without a marking come first, then M-BAR, M-FRONT and OLD-1, each group by time: the
    // M-BAR rows run from the sale at 10:00 to the receipt copy at 12:05. Tax is the part
    // contained in the total: 2 pieces at 62.5 make 125, which holds 25 at 25 percent, and 50
    // holds 10.
    TCashBoxFX journal;
    // The number under CashId depends on the kind. The fiscal receipt 9001 shows 4711 from
    // ReceiptFiscal, 9002 has none and shows its receipt number 78, and the older 8001 has a NULL
    // CashId and shows its bill number. Price events put the old value under PriceOverwrite and
    // the new one under Tax, as with 45 and 50 for the beer.
    Opened(journal);
    // CBE|LineId|GroupDate|Pieces|PriceOverwrite|Tax|TextOverwrite|CashId|FolioNumber|marking|FCU|hotel|user
    EXPECT_EQ(Rows(journal, columns), (QStringList{
        QStringLiteral("0|7|20260504|1|20|4|Beer|-|1002|-||1|5"),                          // on a pro-forma only
        QStringLiteral("2|2|20260504|1|-50|-10|Cash Receipt Sales|78|1002|-|-|2|5"),       // receipt without payment line
        QStringLiteral("13|3|20260504|1|20|4|Cash Proforma|79|1002|-|-|1|5"),
        QStringLiteral("14|3|20260504|-1|-50|-10|Beer back|-|1002|||2|5"),                 // receipt without fiscal receipt
        QStringLiteral("0|1|20260504|2|62.5|25|Beer|-|1000|M-BAR||1|5"),                   // on no receipt
        QStringLiteral("1|2|20260504|1|50|10|Beer|-|1001|M-BAR||1|5"),                     // receipt with fiscal receipt
        QStringLiteral("3|1|20260504|1|50|10|Cash Receipt Sales|4711|1001|M-BAR|FCU-1|1|5"),
        QStringLiteral("4|11|20260504|-|-|-|Cash Drawer Opening|-|-|M-BAR||1|5"),
        QStringLiteral("6|13|20260504|-|45|50|Beer|7|-|M-BAR||-|5"),
        QStringLiteral("8|14|20260504|-|-|-|Z-Report Print|12|-|M-BAR||1|5"),
        QStringLiteral("10|15|20260504|-|-|-|Z-Report Copy|3|-|M-BAR||1|5"),
        QStringLiteral("12|16|20260504|1|50|10|Cash Receipt Copy|4711|1001|M-BAR|FCU-1|1|5"),
        QStringLiteral("5|12|20260504|-|100.5|-|Petty Cash Change|-|-|M-FRONT||2|5"),
        QStringLiteral("9|19|20260504|-|-|-|X-Report Print|-|-|M-FRONT||2|5"),
        QStringLiteral("7|20|20260504|-|900|950|Weekend|-|20260504|M-FRONT||-|5"),
        QStringLiteral("11|8001|20260504|1|-|-|Cash Receipt Copy|8001|1000|OLD-1|FCU-0|1|5"),
    }));
}

TEST_F(CashBoxJournalRowsTest, AHotelListAndAStaffListRestrictOnlyTheBranchesTheyName)
{
    // Only CBE and LineId are compared, sorted as text, so these checks do not depend on the
    // journal's order. As text "14|3" comes before "2|2".
    const auto keys = [](TCashBoxFX &AJournal) {
        QStringList rows = Rows(AJournal, {});
        rows.sort();
        return rows;
    };
    TCashBoxFX byHotel;
    // Transaction 3 and receipt 9002 belong to hotel 2, and audit rows 2, 9 and 10 name cash box
    // 2, which belongs to that hotel as well. The other rows are tied to hotel 1 and drop out,
    // apart from the copy of kind 12.
    Opened(byHotel, QStringLiteral("2"));
    // Kind 12 is not restricted by hotel.
    EXPECT_EQ(keys(byHotel), (QStringList{QStringLiteral("12|16"), QStringLiteral("14|3"), QStringLiteral("2|2"),
                                          QStringLiteral("5|12"), QStringLiteral("7|20"), QStringLiteral("9|19")}));
    TCashBoxFX byStaff;
    // The rows were entered by user 5, so a list with only user 6 empties each kind that the staff
    // list restricts. What remains is kinds 4 to 10.
    Opened(byStaff, {}, {}, QStringLiteral("6"));
    // The events of cash boxes, prices and report series are not restricted by staff.
    EXPECT_EQ(keys(byStaff), (QStringList{QStringLiteral("10|15"), QStringLiteral("4|11"), QStringLiteral("5|12"),
                                          QStringLiteral("6|13"), QStringLiteral("7|20"), QStringLiteral("8|14"),
                                          QStringLiteral("9|19")}));
}

TEST_F(CashBoxJournalRowsTest, WithoutTheOlderInvoiceTableTheJournalFailsToOpen)
{
    // The fixture has created Invoices by now, so it must be dropped before the journal is opened.
    // The journal reads it in one of its branches, and one missing table makes the whole statement
    // fail.
    m_database.Execute(QStringLiteral("DROP TABLE Invoices"));
    TCashBoxFX journal;
    EXPECT_ANY_THROW(Opened(journal));
    // After the failed opening the client must not count as open, or a caller could go on to read
    // rows that are not there.
    EXPECT_FALSE(journal.Client()->Active());
}

} // namespace
