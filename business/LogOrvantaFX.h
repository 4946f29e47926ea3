#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseLogOrvantaFX.h"

#include "platform/core/DateTime.h"

#include <QString>

#include <cstdint>

// The general change log (table LogOrvanta): time, user and text of each entry; other tables
// point to an entry by its LogNumber.
class TLogOrvantaFX : public TBaseLogOrvantaFX
{
    ORVANTA_CLASS(TLogOrvantaFX)
public:
    // On AState, or on the default state when none is given.
    explicit TLogOrvantaFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Inserts an entry (DateStamp, UserIdNumber, Text) in AState; its new LogNumber.
    static int32_t Log(TXState AState, TDateTime ADateTime, int32_t AUserIDNumber, const QString &AText);

    // In an open view select (Select4ViewLog1), moves to the row whose FkViewLineId is
    // AValue; false when there is none, and when the rows are not in this query's client.
    bool Find(int32_t AValue);
    // The entries of view log 1: every column of LogOrvanta and of ViewLog1, with the column
    // ViewId (described like UserIdNumber) added to the table definition.
    void Select4ViewLog1();
};
