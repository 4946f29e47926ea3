/*
 * Builds the SQL that lists, counts and deletes error-log rows, using the statement parts
 * inherited from the base class. The Select methods only prepare the query, while
 * GetNotMailedErrorLogCount also opens it and DeleteCsv executes its own. These methods work on
 * the same statement parts, so one object serves one query at a time.
 */
#include "services/ErrorLogFX.h"

#include "framework/SystemClassComponent.h"

#include "platform/core/Conversions.h"

#include <QStringList>

TErrorLogFX::TErrorLogFX(TComponent *AOwner, TXState AState) : TBaseErrorLogFX(AOwner, AState, StaticClassName())
{
}

void TErrorLogFX::SelectErrorLogs(TErrorLogStateSet AErrorLogState)
{
    QStringList states;
    // Runs in declaration order, so the list has a fixed order: a set of eltSendt and eltPending
    // gives "AND State IN(1,2)".
    for (const TErrorLogState state : {TErrorLogState::eltNone, TErrorLogState::eltPending, TErrorLogState::eltSendt})
        if (AErrorLogState.Contains(state))
            states << QString::number(static_cast<int>(state));
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("SelectErrorLogs"), QStringLiteral("SELECT ErrorLogNumber, Date, Note, State "));
    SelectSQL().Add(QStringLiteral("FROM ErrorLog ") + GetTableHintSQL());
    SelectSQL().EndUpdate();
    WhereSQL().BeginUpdate();
    WhereSQL().Clear();
    WhereSQL().Add(QStringLiteral("AND State IN(") + states.join(u',') + u')');
    WhereSQL().EndUpdate();
}

void TErrorLogFX::DeleteCsv(const QString &ACsv)
{
    if (ACsv.isEmpty())
        return;
    QStringList numbers;
    for (const QString &item : ACsv.split(u',')) {
        int number = 0;
        const QString trimmed = item.trimmed();
        // Lets through only digits with an optional leading minus, so a form such as "$1F" stops
        // here whatever TryStrToInt would accept. A lone "-" passes this test and is left to
        // TryStrToInt.
        bool digits = !trimmed.isEmpty();
        for (int i = 0; i < trimmed.size() && digits; ++i)
            digits = trimmed[i].isDigit() || (i == 0 && trimmed[i] == u'-');
        // One bad item refuses the entire list before the statement is touched; the empty item in
        // "4,,7" counts as bad.
        if (!digits || !TryStrToInt(trimmed, number))
            throw EOrvantaException(QStringLiteral("TErrorLogFX.DeleteCsv: '%1' is not a list of error-log numbers.")
                                        .arg(ACsv));
        numbers << QString::number(number);
    }
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(*this, QStringLiteral("DeleteCsv"), QStringLiteral("DELETE FROM dbo.") + TableDef()->TableName());
    SelectSQL().Add(QStringLiteral("WHERE ErrorlogNumber in (%1)").arg(numbers.join(u',')));
    SelectSQL().EndUpdate();
    CreateSQL();
    ExecSQL(false, true);
}

int32_t TErrorLogFX::GetNotMailedErrorLogCount()
{
    // An earlier result is closed before its statement changes. The object stays open on the count
    // afterwards.
    Close();
    SetupNotMailedErrorLogSQL(true, 0);
    Open();
    return GetAsInteger(QStringLiteral("LogCount"));
}

void TErrorLogFX::SelectNotMailedErrorLogs(int32_t AMaxCount)
{
    SetupNotMailedErrorLogSQL(false, AMaxCount);
}

void TErrorLogFX::SetupNotMailedErrorLogSQL(bool ACount, int32_t AMaxCount)
{
    QString what;
    if (ACount)
        what = QStringLiteral("Count(*) AS LogCount");
    else if (AMaxCount > 0)
        what = QStringLiteral("TOP ") + QString::number(AMaxCount) + QStringLiteral(" ErrorLog.*");
    else
        what = QStringLiteral(" ErrorLog.*");
    SelectSQL().Add(*this, QStringLiteral("SetupNotMailedErrorLogSQL"),
                    QStringLiteral("SELECT ") + what + QStringLiteral(" FROM ErrorLog") + GetTableHintSQL());
    WhereSQL().BeginUpdate();
    WhereSQL().Clear();
    WhereSQL().Add(QStringLiteral("AND State = ") + QString::number(static_cast<int>(TErrorLogState::eltPending)));
    WhereSQL().EndUpdate();
    // The order decides which rows TOP keeps, here the oldest. The count form needs an empty
    // order, because SQL Server refuses to sort a lone aggregate by a plain column.
    SetOrderBySQL(ACount ? QString() : QStringLiteral("ORDER BY Date"));
}
