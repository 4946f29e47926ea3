#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseTerminalsFX.h"

#include <QString>

#include <cstdint>

class SqlConnection;

// The workstations of the installation (table Terminals): one row per terminal name with its
// display options, the flags by which a running night audit and a forced shutdown are
// announced to every program of the suite, and the terminal's cash box and payment-terminal
// facts.
//
// The instance methods work on the instance's open client data set unless stated.
class TTerminalFX : public TBaseTerminalsFX
{
    ORVANTA_CLASS(TTerminalFX)
public:
    // On AState, or on the default state when none is given.
    explicit TTerminalFX(TComponent *AOwner = nullptr, TXState AState = {});

    // --- operations on the open result ---------------------------------------------------
    // False when the client data set is not open; else moves to the row whose Name equals
    // ATerminalName without regard to case.
    bool FindName(const QString &ATerminalName);
    // FindName; false when not found or when the result has no IsTablet column (a null
    // flag reads false).
    bool IsTablet(const QString &ATerminalName);
    // True when the terminal is not found, when the result has no such column or when the
    // column is null; else the column's value.
    bool IsPaymentBarVisible(const QString &ATerminalName);
    bool IsCalendarVisible(const QString &ATerminalName);
    // Moves to the first row with TerminateAll set; false when there is none.
    bool GotoTerminateAll();

    // --- named selections (take effect at the next Open) ----------------------------------
    // Every column and CashboxCount, the number of cash boxes linked to the terminal.
    void Select4Edit();
    // The columns the login reads, the name trimmed on both sides, and CashboxCount.
    void SelectTruncName();

    // --- statements run by the caller's ExecSQL --------------------------------------------
    // Closes the query. With ATerminateOnce: an UPDATE of the rows of the criteria written
    // before, setting TerminateOnce false (without a criterion ExecSQL refuses it). Otherwise
    // an INSERT of a row named ATerminalName with NightAuditRunning false.
    void ConnectTerminal(const QString &ATerminalName, bool ATerminateOnce);
    // An UPDATE of the terminal named ATerminalName that sets only the flags whose new value
    // differs from the old one. With none changed, ExecSQL sends nothing and answers 0.
    void UpdateTerminalProperties(const QString &ATerminalName, bool aIsTabletNew, bool aIsTabletOld,
                                  bool aPaymentBarVisibleNew, bool aPaymentBarVisibleOld, bool aCalendarVisibleNew,
                                  bool aCalendarVisibleOld);

    // --- class functions -----------------------------------------------------------------------
    // The nexus-owned shared instance "TTerminalFX_Shared": SelectTruncName, opened on first
    // use and never reloaded. Callers never free it.
    static TTerminalFX *Shared();
    // Whether a night audit runs on any terminal, read fresh on AState (none: the default
    // state). Any failure answers false.
    static bool IsNightAuditRunning(TXState AState = {});
    // Running true: the terminal named ATerminal (inserted when missing) gets NightAuditRunning
    // true and TerminateOnce false; true unless applying fails (a failure to read the row
    // raises). Running false: both flags are cleared on every terminal (ATerminal is not
    // used); true when a row changed, false when none did or the statement failed. On
    // XState, whose transaction the caller owns.
    static bool SetNightAuditRunning(TXState XState, const QString &ATerminal, bool Running);
    // Whether any terminal has TerminateAll set, read fresh on the default state, or on
    // ASQLConnection when one is given (a connection outside the state pool). Errors raise.
    static bool GetTerminateAll(SqlConnection *ASQLConnection = nullptr);
    // The terminal's KeyPuncherNumber as an integer; -1 when the terminal is unknown or the
    // number is no integer.
    static int32_t GetKeyPuncherFromName(const QString &ATerminalName);
};
