#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseErrorLogFX.h"

#include "platform/core/Set.h"

#include <QString>

#include <cstdint>

// The mail state of an error-log row (column State): not yet mailed rows are eltPending.
enum class TErrorLogState : uint8_t { eltNone, eltPending, eltSendt };
using TErrorLogStateSet = Set<TErrorLogState>;

// The error log (table ErrorLog): one row per exception report, read, deleted and mailed by
// the error-log viewer. Each selection sets the statement; the caller opens it.
class TErrorLogFX : public TBaseErrorLogFX
{
    ORVANTA_CLASS(TErrorLogFX)
public:
    // On AState, or on the default state when none is given.
    explicit TErrorLogFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Number, date, note and state of the rows whose state is in AErrorLogState. An empty set
    // gives an empty list after "IN", which the database refuses when the query is opened.
    void SelectErrorLogs(TErrorLogStateSet AErrorLogState);
    // Deletes the rows whose numbers ACsv lists, separated by "," (blanks around a number are
    // allowed); nothing when ACsv is empty. The numbers are parsed and the list rebuilt, so
    // only integers reach the statement; any other item raises EOrvantaException and nothing
    // is sent.
    void DeleteCsv(const QString &ACsv);
    // The number of rows not yet mailed (reopens the query in its count form).
    int32_t GetNotMailedErrorLogCount();
    // The rows not yet mailed, oldest first; at most AMaxCount of them when it is above 0.
    void SelectNotMailedErrorLogs(int32_t AMaxCount);

private:
    // The not-mailed statement in its count form (ACount) or its row form.
    void SetupNotMailedErrorLogSQL(bool ACount, int32_t AMaxCount);
};
