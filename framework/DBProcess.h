#pragma once

#include "framework/BaseX_Query.h"

#include <cstdint>

// A query over the server's process list: the suite's connections to a database, all other
// connections to it, the process that blocks a given one (with a wait-and-retry trace), the
// error status of a state's connection, and the "folio is locked" message of a blocker.
class TDbProcess : public TBaseQuery
{
    ORVANTA_CLASS(TDbProcess)
public:
    using TBaseQuery::TBaseQuery;
    ~TDbProcess() override;

    // The server process id read with the last error status.
    int SPId() const { return FSPId; }

    // Sets the SQL to read the connection's error status and server process id.
    void SelectErrorStatus();
    // The error status of AState's connection (0 without a row). Never raises: a failure
    // gives -1 (and SPId -1). The query ends closed, in its own state again.
    int GetErrorStatus(TXState AState);
    // The connections (spid, program_name, name) to the database of the suite's reception,
    // cashier, hotel-setup, management, marketing and reports programs.
    void SelectOrvantaConnections(const QString &ADatabaseName);
    // Every connection to the database except the query's own.
    void SelectAllConnections(const QString &ADatabaseName);
    // Prepares the query for the process that blocks process SPId: spid, hpid (its host
    // process), Terminal, DatabaseName and Program.
    void SelectProcessInfo(int SPId);
    // Looks for the process blocking SPId: waits LockTimeout / 10 ms (rounded half to even),
    // then tries up to 8 times, waiting as long after each empty answer but the last. The
    // tries left (0 when nobody was found); when found the query stays open on the blocker.
    int TraceProcessInfo(int SPId, uint16_t LockTimeout);
    // The "folio is locked" message with the open blocker's spid and hpid; empty when the
    // query is not open.
    QString LockInfo() const;

private:
    int FError = 0;
    int FSPId = 0;
};

// The members of a set of the numbers 0 to 15 (bit n: n is a member).
using TSmallSet = uint16_t;

// The members in ascending order, separated by "," ("0,3,15"); the empty set gives "".
QString SmallSetToCSV(TSmallSet ASet);
