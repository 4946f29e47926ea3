/*
 * A test double that flattens log calls into strings, so a test can compare them with plain text.
 * The overloads that carry parameters format them through Values, and all of them append to Lines
 * in call order.
 */
#pragma once

#include "framework/FileLog.h"

#include <QString>
#include <QStringList>

// A process log that keeps its entries as lines "<method or text> <names>=<values>" (values
// joined by ";"), installed as the process-wide log for its lifetime.
class TRecordingLog : public TSilentLog
{
public:
    TRecordingLog() : TSilentLog(nullptr) { SetSilentLog(this); }
    // Clears the process-wide log instead of putting an earlier one back, so two recording logs
    // should not overlap in lifetime.
    ~TRecordingLog() override { SetSilentLog(nullptr); }

    using TSilentLog::Add;
    void Add(TLogEntryType, const QString &AMethodName, const QString &AString) override
    {
        Lines << AMethodName + u' ' + AString;
    }
    void Add(TLogEntryType, const QString &AString, const QString &AParamNames, const TVarRecs &AConstArray,
             TParamPrintStyle) override
    {
        // The text "Start" with names "A;B" and values 1 and true gives "Start A;B=1;True".
        Lines << AString + u' ' + AParamNames + u'=' + Values(AConstArray);
    }
    void Add(TLogEntryType, const QString &AMethodName, const QString &AString, const QString &AParamNames,
             const TVarRecs &AConstArray, TParamPrintStyle) override
    {
        Lines << AMethodName + u' ' + AString + u' ' + AParamNames + u'=' + Values(AConstArray);
    }

    static QString Values(const TVarRecs &AConstArray)
    {
        QStringList values;
        for (const TVarRec &value : AConstArray) {
            switch (value.VType()) {
            // Booleans are read through IntValue too, and need their own case to appear as True or
            // False instead of 1 or 0.
            case TVarRecType::vtBoolean:
                values << QString::fromLatin1(value.IntValue() ? "True" : "False");
                break;
            case TVarRecType::vtInteger:
            case TVarRecType::vtInt64:
                values << QString::number(value.IntValue());
                break;
            default:
                values << value.TextValue();
            }
        }
        return values.join(u';');
    }

    QStringList Lines;
};
