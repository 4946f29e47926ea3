// The cash journal on the live SQL Server (skipped unless ORVANTA_TEST_MSSQL_DSN is set, and
// on a database without the audit trail or the server's own functions the journal calls).
#include "platform/sql/odbc/OdbcLiveStateFixture.h"

#include "business/CashBoxFX.h"

#include "support/QStringPrinter.h"

namespace {

class CashBoxJournalLiveTest : public OdbcLiveStateFixture
{
};

TEST_F(CashBoxJournalLiveTest, TheJournalOpensOnTheServer)
{
    // Seven names are asked for, so fewer than seven rows means that at least one of them is
    // missing in this database.
    const QStringList needed = Column(QStringLiteral(
        "SELECT name FROM sysobjects WHERE name IN ('Audit_Log_Transactions', 'Audit_Log_Data', "
        "'Audit_Log_TransactionAudit_Log_TransactionXTab', 'Invoices', 'GetBalanceReceipt', 'GetTaxAmount', "
        "'GetFieldValueByDataType')"));
    if (needed.size() < 7)
        GTEST_SKIP() << "the database lacks the audit trail, Invoices or the journal's functions";
    // The tables are ensured only past the skip, so a skipped run does not get this far.
    EnsureTables({QStringLiteral("Transactions"), QStringLiteral("Invoice"), QStringLiteral("ReceiptFiscal"),
                  QStringLiteral("Folios"), QStringLiteral("Ware"), QStringLiteral("Waregroups"),
                  QStringLiteral("TransactionsRelation"), QStringLiteral("CashBox"), QStringLiteral("Customer"),
                  QStringLiteral("Personel"), QStringLiteral("Products")});
    // The payment types are one shared set, and SelectForJournalReport throws while it is empty.
    // The checks below are EXPECT and not ASSERT, so a failed one still goes on to the line that
    // empties the set again.
    TCashBoxFX::JournalPaymentTypes() = {TPaymentType::ptCash, TPaymentType::ptCreditCard};
    TCashBoxFX journal;
    journal.SelectForJournalReport(TDateTime::FromQDate(QDate(2026, 5, 3)), TDateTime::FromQDate(QDate(2026, 5, 5)),
                                   QStringLiteral("1"), {}, {}, {}, {}, TReportGroupType::rgtCashBox, false);
    EXPECT_NO_THROW(journal.Client()->Open());
    // The number CBE and 23 further columns; a UNION needs the same count in each branch.
    EXPECT_EQ(journal.Client()->FieldCount(), 24);
    TCashBoxFX::JournalPaymentTypes() = {};
}

} // namespace
