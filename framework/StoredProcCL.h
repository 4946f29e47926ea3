#pragma once

#include "framework/BaseX.h"

#include <QString>

// Whether stored procedures and their parameters exist on the server.
class TStoredProcCL
{
public:
    TStoredProcCL() = delete;

    // False for an empty name, without asking the server.
    static bool StoredProcExists(TXState AState, const QString &AStoredProcName);
    // Whether the procedure has the parameter (named without "@"); false when either name
    // is empty, without asking the server.
    static bool CheckIfParameterExists(TXState AState, const QString &AStoredProcName, const QString &AParameterName);
};
