#include "business/TerminalFX.h"

#include "framework/Context.h"

#include "platform/sql/sqlite/SqliteConnection.h"
#include "platform/sql/sqlite/SqliteFaults.h"

#include "FrontOfficeFixture.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

class TerminalFXTest : public FrontOfficeFixture
{
protected:
    TerminalFXTest()
    {
        AfterEach = [] { delete GetNexus()->FindComponent(QStringLiteral("TTerminalFX_Shared")); };
    }
    ~TerminalFXTest() override { SqliteFaults::Clear(m_database.DatabaseFile()); }

    void Terminals() const
    {
        Execute(QStringLiteral(
            "INSERT INTO Terminals (Name, IsTablet, PaymentBarVisible, CalendarVisible, NightAuditRunning, TerminateOnce, "
            "TerminateAll, KeyPuncherNumber) VALUES "
            "('ws-lower', 1, 0, 0, 1, 1, 0, '42'), "
            "('NULLS', NULL, NULL, NULL, NULL, NULL, NULL, ''), "
            "('  PADDED  ', 0, 1, 1, 0, 1, 1, '12a')"));
        Execute(QStringLiteral("INSERT INTO CashBoxTerminalXTab (FkCashBox, FkTerminal) VALUES (1, 1), (2, 1), (1, 3)"));
    }

    QStringList Flags() const
    {
        return Column(QStringLiteral("SELECT Name + ':' + ISNULL(CONVERT(VARCHAR(3), NightAuditRunning), 'n') + "
                                     "ISNULL(CONVERT(VARCHAR(3), TerminateOnce), 'n') FROM Terminals ORDER BY TerminalNumber"));
    }
};

TEST_F(TerminalFXTest, TheSharedInstanceFindsTerminalsWithoutRegardToCaseAndTrimsTheirNames)
{
    Terminals();
    TTerminalFX *shared = TTerminalFX::Shared();
    EXPECT_EQ(shared->Name(), QStringLiteral("TTerminalFX_Shared"));
    EXPECT_EQ(TTerminalFX::Shared(), shared);
    EXPECT_TRUE(shared->FindName(QStringLiteral("WS-LOWER")));
    EXPECT_EQ(shared->Properties()->TerminalNumber(), 1);
    EXPECT_TRUE(shared->IsTablet(QStringLiteral("WS-LOWER")));
    EXPECT_FALSE(shared->IsPaymentBarVisible(QStringLiteral("ws-lower")));
    EXPECT_FALSE(shared->IsCalendarVisible(QStringLiteral("ws-lower")));
    // Unknown terminals and null flags.
    for (const QString &name : {QStringLiteral("UNKNOWN"), QStringLiteral("nulls")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(shared->IsTablet(name));
        EXPECT_TRUE(shared->IsPaymentBarVisible(name));
        EXPECT_TRUE(shared->IsCalendarVisible(name));
    }
    // The trimmed name and the cash-box count.
    EXPECT_TRUE(shared->FindName(QStringLiteral("PADDED")));
    EXPECT_EQ(shared->GetAsInteger(QStringLiteral("CashboxCount")), 1);
    EXPECT_TRUE(shared->FindName(QStringLiteral("ws-lower")));
    EXPECT_EQ(shared->GetAsInteger(QStringLiteral("CashboxCount")), 2);
    EXPECT_TRUE(shared->SelectSQL().Text().startsWith(QStringLiteral("/*TTerminalFX.SelectTruncName*/")));
    EXPECT_TRUE(shared->SelectSQL().Text().contains(QStringLiteral("LTRIM(RTRIM(Name)) AS Name")));
}

TEST_F(TerminalFXTest, Select4EditCountsCashBoxesAndGotoTerminateAllFindsTheRequest)
{
    Terminals();
    TTerminalFX terminals;
    terminals.Select4Edit();
    terminals.Client()->Open();
    EXPECT_EQ(terminals.SelectSQL().Strings(0), QStringLiteral("/*TTerminalFX.Select4Edit*/"));
    EXPECT_EQ(terminals.SelectSQL().Strings(2),
              QStringLiteral(", (SELECT Count(*) FROM CashboxTerminalXTab CTX WHERE CTX.FkTerminal = TerminalNumber) AS CashboxCount"));
    EXPECT_EQ(terminals.Client()->RecordCount(), 3);
    ASSERT_TRUE(terminals.GotoTerminateAll());
    EXPECT_EQ(terminals.Properties()->TerminalNumber(), 3);
    EXPECT_EQ(terminals.GetAsInteger(QStringLiteral("CashboxCount")), 1);
    // Select4Edit leaves the name as stored.
    EXPECT_EQ(terminals.Properties()->Name(), QStringLiteral("  PADDED  "));

    Execute(QStringLiteral("UPDATE Terminals SET TerminateAll = 0"));
    TTerminalFX none;
    none.Client()->Open();
    EXPECT_FALSE(none.GotoTerminateAll());
}

TEST_F(TerminalFXTest, GetKeyPuncherFromName)
{
    Terminals();
    const struct {
        const char *terminal;
        int32_t expected;
    } cases[] = {{"NULLS", -1}, {"  PADDED  ", -1}, {"ws-lower", 42}, {"UNKNOWN", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.terminal);
        EXPECT_EQ(TTerminalFX::GetKeyPuncherFromName(QString::fromUtf8(c.terminal)), c.expected);
    }
}

TEST_F(TerminalFXTest, IsNightAuditRunningReadsFreshAndAnswersFalseOnAnyFailure)
{
    Terminals();
    EXPECT_TRUE(TTerminalFX::IsNightAuditRunning());
    Execute(QStringLiteral("UPDATE Terminals SET NightAuditRunning = 0"));
    EXPECT_FALSE(TTerminalFX::IsNightAuditRunning());
    Execute(QStringLiteral("UPDATE Terminals SET NightAuditRunning = 1"));
    SqliteFaults::Inject(m_database.DatabaseFile(), {SqliteFaultKind::LostConnection, -1, 0, QString()});
    EXPECT_FALSE(TTerminalFX::IsNightAuditRunning());
}

TEST_F(TerminalFXTest, SetNightAuditRunning)
{
    Terminals();
    TXState state = TXState::Get(QStringLiteral("TerminalFXTest"));
    EXPECT_TRUE(TTerminalFX::SetNightAuditRunning(state, QStringLiteral("NEW"), true));
    EXPECT_TRUE(TTerminalFX::SetNightAuditRunning(state, QStringLiteral("  PADDED"), true));
    TXState::Drop(state, true);
    EXPECT_EQ(Flags(), (QStringList{QStringLiteral("ws-lower:11"), QStringLiteral("NULLS:nn"), QStringLiteral("  PADDED  :10"),
                                    QStringLiteral("NEW:10")}));

    state = TXState::Get(QStringLiteral("TerminalFXTest"));
    EXPECT_TRUE(TTerminalFX::SetNightAuditRunning(state, QStringLiteral("ignored"), false));
    TXState::Drop(state, true);
    EXPECT_EQ(Flags(), (QStringList{QStringLiteral("ws-lower:00"), QStringLiteral("NULLS:00"), QStringLiteral("  PADDED  :00"),
                                    QStringLiteral("NEW:00")}));

    Execute(QStringLiteral("DELETE FROM Terminals"));
    state = TXState::Get(QStringLiteral("TerminalFXTest"));
    EXPECT_FALSE(TTerminalFX::SetNightAuditRunning(state, QStringLiteral("NEW"), false));
    TXState::Drop(state, true);
}

TEST_F(TerminalFXTest, GetTerminateAllOnTheDefaultStateAndOnAConnectionOfItsOwn)
{
    Terminals();
    SqliteConnection connection(m_database.DatabaseFile());
    connection.Connect();
    EXPECT_TRUE(TTerminalFX::GetTerminateAll());
    EXPECT_TRUE(TTerminalFX::GetTerminateAll(&connection));
    const auto entries = connection.Trace().Entries();
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_EQ(entries.back().text.trimmed(), QStringLiteral("/*TTerminalFX.GetTerminateAll*/SELECT COUNT (*) FROM Terminals  WITH (NOLOCK) "
                                                  "WHERE TerminateAll>0"));
    Execute(QStringLiteral("UPDATE Terminals SET TerminateAll = 0"));
    EXPECT_FALSE(TTerminalFX::GetTerminateAll());
    EXPECT_FALSE(TTerminalFX::GetTerminateAll(&connection));
}

TEST_F(TerminalFXTest, UpdateTerminalPropertiesWritesOnlyTheChangedFlags)
{
    Terminals();
    const auto properties = [] {
        return QStringLiteral("SELECT CONVERT(VARCHAR(3), IsTablet) + CONVERT(VARCHAR(3), PaymentBarVisible) + "
                              "CONVERT(VARCHAR(3), CalendarVisible) FROM Terminals WHERE TerminalNumber = 1");
    };
    TXState state = TXState::Get(QStringLiteral("TerminalFXTest"));
    {
        TTerminalFX terminal(nullptr, state);
        terminal.UpdateTerminalProperties(QStringLiteral("ws-lower"), false, true, true, true, true, false);
        const qsizetype before = state->SQLConnection()->Trace().Entries().size();
        EXPECT_EQ(terminal.ExecSQL(false, true), 1);
        const QStringList sent = SentSince(state, before);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_TRUE(sent[0].contains(QStringLiteral("IsTablet=:IsTablet")));
        EXPECT_TRUE(sent[0].contains(QStringLiteral("CalendarVisible=:CalendarVisible")));
        EXPECT_FALSE(sent[0].contains(QStringLiteral("PaymentBarVisible")));

        // Nothing changed: nothing is sent.
        terminal.UpdateTerminalProperties(QStringLiteral("ws-lower"), true, true, false, false, true, true);
        const qsizetype unchanged = state->SQLConnection()->Trace().Entries().size();
        EXPECT_EQ(terminal.ExecSQL(false, true), 0);
        EXPECT_EQ(state->SQLConnection()->Trace().Entries().size(), unchanged);
    }
    TXState::Drop(state, true);
    EXPECT_EQ(Column(properties()), QStringList{QStringLiteral("001")});
}

TEST_F(TerminalFXTest, ConnectTerminal)
{
    Terminals();
    TXState state = TXState::Get(QStringLiteral("TerminalFXTest"));
    {
        TTerminalFX terminal(nullptr, state);
        terminal.ConnectTerminal(QStringLiteral("WS9"), false);
        EXPECT_EQ(terminal.ExecSQL(false, true), 1);
        // Without a criterion, clearing TerminateOnce of every terminal is refused.
        terminal.ConnectTerminal(QStringLiteral("WS9"), true);
        EXPECT_THROW(terminal.ExecSQL(false, true), EOrvantaException);
        terminal.Properties()->SetTerminalNumber(1);
        terminal.ConnectTerminal(QString(), true);
        EXPECT_EQ(terminal.ExecSQL(false, true), 1);
    }
    TXState::Drop(state, true);
    EXPECT_EQ(Flags(), (QStringList{QStringLiteral("ws-lower:10"), QStringLiteral("NULLS:nn"), QStringLiteral("  PADDED  :01"),
                                    QStringLiteral("WS9:0n")}));
}

} // namespace
