#pragma once

#include "platform/core/DateTime.h"

#include <QString>

class TStrings;

// The operations of a database connection that code outside the state classes may rely on.
// Every database state implements it; ownership stays with the state's owner component.
class IDbConnection
{
public:
    virtual void SetConnected(bool Value) = 0;
    virtual bool GetConnected() = 0;
    virtual void SetConnectString(const QString &Value) = 0;
    virtual QString GetConnectString() const = 0;
    virtual void SetParams(const TStrings &Value) = 0;
    virtual TStrings &GetParams() = 0;
    virtual TDateTime GetServerDateTime() = 0;
    virtual QString GetTitle() const = 0;
    virtual void Cancel() = 0;
    virtual void Commit() = 0;
    virtual void Reconnect() = 0;
    virtual void RollBack() = 0;
    virtual void BeginTrans() = 0;
    virtual int Execute(const QString &SQL) = 0;
    virtual QString GetDatabaseName() const = 0;
    virtual QString GetServerName() const = 0;
    virtual bool InTransaction() = 0;
    virtual int TransactionCount() = 0;

protected:
    ~IDbConnection() = default;
};
