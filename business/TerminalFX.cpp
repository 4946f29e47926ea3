/*
 * Reads and writes the Terminals table in three ways. The instance lookups move the cursor of an
 * open client data set and then read the row they reached. The named selections and the write
 * methods only prepare SQL, which the caller's Open or ExecSQL runs. The class functions make
 * their own object or query, except Shared, which hands out one long-lived instance. In the write
 * methods the order matters: a property written before Edit is a criterion, one written after it
 * is a new value.
 */
#include "business/TerminalFX.h"

#include "platform/core/Conversions.h"
#include "platform/sql/SqlQuery.h"

#include "schema/tables/TerminalsDef.h"

namespace {

// The leading comma lets this follow a finished column list, so it must be added before the FROM
// line. A terminal without cash boxes gets 0, not null.
const QString CashboxCountColumn =
    QStringLiteral(", (SELECT Count(*) FROM CashboxTerminalXTab CTX WHERE CTX.FkTerminal = TerminalNumber) AS CashboxCount");

// A visibility flag: true unless the terminal is found with the flag set to false.
bool Visible(TTerminalFX &ATerminal, const QString &ATerminalName, const QString &AColumn)
{
    // The order matters: FindName moves to the row that the later tests read, and the null test
    // needs a column known to exist. The cursor stays on the row found.
    if (!ATerminal.FindName(ATerminalName) || !ATerminal.FieldExist(AColumn) || ATerminal.GetIsNull(AColumn))
        return true;
    return ATerminal.GetAsBoolean(AColumn);
}

// The first column of the first row of a statement that gives one row.
int32_t CountOf(TSQLQuery &AQuery)
{
    AQuery.Open();
    const int32_t count = AQuery.Fields(0)->AsInteger();
    AQuery.Close();
    return count;
}

} // namespace

TTerminalFX::TTerminalFX(TComponent *AOwner, TXState AState) : TBaseTerminalsFX(AOwner, AState, StaticClassName()) {}

// --- operations on the open result ----------------------------------------------------------

bool TTerminalFX::FindName(const QString &ATerminalName)
{
    if (!Client()->Active())
        return false;
    return Client()->Locate(TTerminalsDef::Name(), Variant(ATerminalName),
                            TLocateOptions{TLocateOption::loCaseInsensitive});
}

bool TTerminalFX::IsTablet(const QString &ATerminalName)
{
    if (!FindName(ATerminalName) || !FieldExist(TTerminalsDef::IsTablet()))
        return false;
    return GetAsBoolean(TTerminalsDef::IsTablet());
}

bool TTerminalFX::IsPaymentBarVisible(const QString &ATerminalName)
{
    return Visible(*this, ATerminalName, TTerminalsDef::PaymentBarVisible());
}

bool TTerminalFX::IsCalendarVisible(const QString &ATerminalName)
{
    return Visible(*this, ATerminalName, TTerminalsDef::CalendarVisible());
}

bool TTerminalFX::GotoTerminateAll()
{
    // Unlike FindName, this makes no test for an open data set, so the caller opens it first. The
    // selection must contain TerminateAll, which SelectTruncName leaves out.
    return ActiveDataset()->Locate(TTerminalsDef::TerminateAll(), Variant(true));
}

// --- named selections ---------------------------------------------------------------------------

void TTerminalFX::Select4Edit()
{
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("Select4Edit"), QString());
    SelectSQL().Add(QStringLiteral("SELECT *"));
    SelectSQL().Add(CashboxCountColumn);
    SelectSQL().Add(QStringLiteral("FROM Terminals") + GetTableHintSQL());
    SelectSQL().EndUpdate();
}

void TTerminalFX::SelectTruncName()
{
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("SelectTruncName"), QString());
    // Trimming lets FindName match a name stored with blanks around it, as it compares the whole
    // value.
    SelectSQL().Add(QStringLiteral("SELECT TerminalNumber, LTRIM(RTRIM(Name)) AS Name, PaymentBarVisible, CalendarVisible, "
                                   "LastLoginInfo, TerminateOnce, NightAuditRunning, KeyPuncherNumber, IsTablet, Location"));
    SelectSQL().Add(CashboxCountColumn);
    SelectSQL().Add(QStringLiteral("FROM Terminals") + GetTableHintSQL());
    SelectSQL().EndUpdate();
}

// --- statements run by the caller -------------------------------------------------------------

void TTerminalFX::ConnectTerminal(const QString &ATerminalName, bool ATerminateOnce)
{
    // Closed, so that the writes below make a statement and never touch a row in memory.
    if (HasClient())
        Client()->Close();
    Close();
    if (ATerminateOnce) {
        Edit();
        Properties()->SetTerminateOnce(false);
    } else {
        Insert();
        Properties()->SetName(ATerminalName);
        Properties()->SetNightAuditRunning(false);
    }
}

void TTerminalFX::UpdateTerminalProperties(const QString &ATerminalName, bool aIsTabletNew, bool aIsTabletOld,
                                           bool aPaymentBarVisibleNew, bool aPaymentBarVisibleOld,
                                           bool aCalendarVisibleNew, bool aCalendarVisibleOld)
{
    Properties()->SetName(ATerminalName);
    Edit();
    // If only the tablet flag goes from false to true, the UPDATE sets IsTablet alone and leaves
    // the other two columns as they are in the database.
    if (aIsTabletNew != aIsTabletOld)
        Properties()->SetIsTablet(aIsTabletNew);
    if (aPaymentBarVisibleNew != aPaymentBarVisibleOld)
        Properties()->SetPaymentBarVisible(aPaymentBarVisibleNew);
    if (aCalendarVisibleNew != aCalendarVisibleOld)
        Properties()->SetCalendarVisible(aCalendarVisibleNew);
}

// --- class functions ------------------------------------------------------------------------------

TTerminalFX *TTerminalFX::Shared()
{
    return NexusShared<TTerminalFX>(NexusSharedName<TTerminalFX>(), [](TTerminalFX &ATerminal) {
        ATerminal.SelectTruncName();
    });
}

bool TTerminalFX::IsNightAuditRunning(TXState AState)
{
    try {
        TBaseQuery query(nullptr, AState);
        // NOLOCK reads without waiting for the locks of a running transaction, so a flag that is
        // not yet committed can already count. A null flag fails the comparison and counts as not
        // running.
        query.SQL().Add(QStringLiteral("/*TTerminalFX.IsNightAuditRunning*/SELECT TOP 1 1 FROM Terminals WITH (NOLOCK) "
                                       "WHERE NightAuditRunning>0"));
        query.Open();
        return !query.IsEmpty();
    } catch (...) {
        // Whoever asks goes on as if no night audit ran; nothing is reported.
        return false;
    }
}

bool TTerminalFX::SetNightAuditRunning(TXState XState, const QString &ATerminal, bool Running)
{
    TTerminalFX terminal(nullptr, XState);
    if (Running) {
        // Written before Open, the name is the criterion that limits the result to this terminal.
        terminal.Properties()->SetName(ATerminal);
        terminal.Client()->Open();
        if (terminal.Client()->IsEmpty()) {
            terminal.Client()->Insert();
            // The earlier name was only a criterion; the new row needs it as a value.
            terminal.Properties()->SetName(ATerminal);
        } else {
            terminal.Client()->Edit();
        }
        terminal.Properties()->SetTerminateOnce(false);
        terminal.Properties()->SetNightAuditRunning(true);
        try {
            // ApplyUpdates answers the number of errors, and 0 as its argument tolerates none, so
            // 0 means the row was written.
            return terminal.Client()->ApplyUpdates(0) == 0;
        } catch (...) {
            return false;
        }
    }
    try {
        // Every terminal's flags are cleared, on purpose.
        terminal.Edit();
        // No criterion is written here, and ExecSQL refuses such an UPDATE unless all rows are
        // explicitly allowed.
        terminal.SetWriteAllRows(true);
        terminal.Properties()->SetTerminateOnce(false);
        terminal.Properties()->SetNightAuditRunning(false);
        return terminal.ExecSQL(false, true) > 0;
    } catch (...) {
        return false;
    }
}

bool TTerminalFX::GetTerminateAll(SqlConnection *ASQLConnection)
{
    const QString text = QStringLiteral("/*TTerminalFX.GetTerminateAll*/SELECT COUNT (*) FROM Terminals  WITH (NOLOCK) "
                                        "WHERE TerminateAll>0");
    // A given connection needs the plain TSQLQuery, since TBaseQuery works on a state. Both paths
    // share the text and CountOf.
    if (ASQLConnection) {
        TSQLQuery query;
        query.SetSQLConnection(ASQLConnection);
        query.SQL().Add(text);
        // COUNT gives one row even for an empty table, so CountOf can read its first field without
        // an IsEmpty test.
        return CountOf(query) > 0;
    }
    TBaseQuery query;
    query.SQL().Add(text);
    return CountOf(query) > 0;
}

int32_t TTerminalFX::GetKeyPuncherFromName(const QString &ATerminalName)
{
    TTemporaryInstance<TTerminalFX> terminal;
    terminal->Properties()->SetName(ATerminalName);
    terminal->Open();
    if (terminal->IsEmpty())
        return -1;
    // A number such as "12" gives 12, while "12a" or an empty text gives -1, the same answer as
    // for an unknown terminal.
    return StrToIntDef(terminal->Properties()->KeyPuncherNumber(), -1);
}
