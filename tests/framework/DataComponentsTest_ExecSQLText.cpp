// ExecSQL without a pending statement runs the query's own text as written, a write of every
// row included; only the UPDATE and DELETE the query builds from criteria need one.
#include "framework/BaseX.h"
#include "framework/DataComponents.h"
#include "framework/SystemClassComponent.h"
#include "schema/tables/TerminalsDef.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class ExecSQLTextTest : public TestDatabaseFixture
{
protected:
    ExecSQLTextTest() : TestDatabaseFixture({QStringLiteral("PersonnelLogInfo"), QStringLiteral("Terminals")}) {}

    void Fill() const
    {
        m_database.Execute(QStringLiteral("DELETE FROM PersonnelLogInfo"));
        m_database.Execute(QStringLiteral("DELETE FROM Terminals"));
        m_database.Execute(QStringLiteral(
            "INSERT INTO PersonnelLogInfo (FK_UserIdNumber, pid, ProgramPart, spid, TerminalName) VALUES "
            "(1, 10, 1, 51, 'T1'), (2, 11, 1, 52, 'T2')"));
        m_database.Execute(QStringLiteral("INSERT INTO Terminals (Name, NightAuditRunning) VALUES "
                                          "('T1', 1), ('T2', 1), ('T3', 0)"));
    }

    QStringList Column(const QString &ASql) const { return m_database.Column(ASql); }
};

TEST_F(ExecSQLTextTest, TheTextRunsAsWrittenAlsoWithoutCriterion)
{
    struct Case {
        const char *name;
        const char *table; // the descriptor the query is bound to; none when empty
        std::function<void(TExtQuery &)> write;
        int rows;
    };
    const Case cases[] = {
        {"a DELETE in the select text of a plain query", "",
         [](TExtQuery &q) { q.SelectSQL().Add(QStringLiteral("/*TPersonnelLogInfoFX.DeleteAll*/ DELETE PersonnelLogInfo")); },
         2},
        {"an UPDATE in the select text of a plain query", "",
         [](TExtQuery &q) { q.SelectSQL().Add(QStringLiteral("UPDATE Terminals SET NightAuditRunning = 0")); }, 3},
        {"an UPDATE written to the statement itself", "",
         [](TExtQuery &q) { q.SQL().Add(QStringLiteral("UPDATE Terminals SET NightAuditRunning = 0")); }, 3},
        {"an UPDATE in the select text of a query bound to the table", "Terminals",
         [](TExtQuery &q) { q.SelectSQL().Add(QStringLiteral("UPDATE Terminals SET NightAuditRunning = 0")); }, 3},
        {"a DELETE in the select text of a query bound to the table", "PersonnelLogInfo",
         [](TExtQuery &q) { q.SelectSQL().Add(QStringLiteral("DELETE PersonnelLogInfo")); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fill();
        TXState state = TXState::Get(QStringLiteral("ExecSQLTextTest"));
        {
            TExtQuery query(nullptr, state);
            if (*c.table)
                query.SetTableDef(OrvantaDef->GetTableByName(QString::fromUtf8(c.table)));
            c.write(query);
            EXPECT_EQ(query.ExecSQL(false, true), c.rows);
        }
        TXState::Drop(state, true);
        EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM PersonnelLogInfo")).join(u','),
                  QString::fromUtf8(c.rows == 2 ? "0" : "2"));
        EXPECT_EQ(Column(QStringLiteral("SELECT SUM(NightAuditRunning) FROM Terminals")).join(u','),
                  QString::fromUtf8(c.rows == 3 ? "0" : "2"));
    }
}

TEST_F(ExecSQLTextTest, AWriteBuiltFromCriteriaNeedsACriterion)
{
    struct Case {
        const char *name;
        std::function<void(TExtQuery &)> write;
    };
    const Case cases[] = {
        {"an UPDATE", [](TExtQuery &q) {
             q.Edit();
             q.SetAsBoolean(TTerminalsDef::NightAuditRunning(), false);
         }},
        {"a DELETE", [](TExtQuery &q) { q.Delete(); }},
    };
    Fill();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TXState state = TXState::Get(QStringLiteral("ExecSQLTextTest"));
        {
            TExtQuery query(nullptr, state);
            query.SetTableDef(OrvantaDef->Terminals());
            c.write(query);
            EXPECT_THROW(query.ExecSQL(false, true), EOrvantaException);
        }
        TXState::Drop(state, true);
        EXPECT_EQ(Column(QStringLiteral("SELECT Name || NightAuditRunning FROM Terminals ORDER BY Name")),
                  (QStringList{QStringLiteral("T11"), QStringLiteral("T21"), QStringLiteral("T30")}));
    }
}

TEST_F(ExecSQLTextTest, AnUpdateWithoutNewValueSendsNothing)
{
    Fill();
    TXState state = TXState::Get(QStringLiteral("ExecSQLTextTest"));
    const qsizetype sentBefore = state->SQLConnection()->Trace().Entries().size();
    {
        TExtQuery query(nullptr, state);
        query.SetTableDef(OrvantaDef->Terminals());
        query.SetAsString(TTerminalsDef::Name(), QStringLiteral("T1"));
        query.Edit();
        EXPECT_EQ(query.ExecSQL(false, true), 0);
        EXPECT_EQ(query.ExecSQLMode(), TExecSQLMode::esqlNone);
    }
    EXPECT_EQ(state->SQLConnection()->Trace().Entries().size(), sentBefore);
    TXState::Drop(state, true);
    EXPECT_EQ(Column(QStringLiteral("SELECT Name || NightAuditRunning FROM Terminals ORDER BY Name")),
              (QStringList{QStringLiteral("T11"), QStringLiteral("T21"), QStringLiteral("T30")}));
}

} // namespace
