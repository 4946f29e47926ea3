#pragma once

#include "framework/FileLogTL.h"
#include "framework/UnitController.h"

#include "platform/core/Component.h"
#include "platform/core/Format.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <shared_mutex>

class TStrings;

// The process log: method entries, informational lines, warnings and errors with named
// parameter values. Callers reach the one process-wide instance through SilentLog().
//
// AParamNames names the values of AConstArray, separated by ";" ("Old;New"): the n-th name
// labels the n-th value.
class TAbstractLogBase : public TComponent
{
    ORVANTA_CLASS(TAbstractLogBase)
public:
    using TComponent::TComponent;

    virtual int32_t UserNumber() const = 0;
    virtual void SetUserNumber(int32_t Value) = 0;
    // Empty here.
    virtual QString FileName() const;
    virtual QString FilePath() const = 0;
    virtual void SetFilePath(const QString &Value) = 0;

    virtual void MethodEnter(const QString &AMethodName) = 0;
    virtual void MethodExit() = 0;
    virtual void Add(TLogEntryType AEntryType, const QString &AMethodName, const QString &AString) = 0;
    virtual void Add(TLogEntryType AEntryType, const QString &AString) = 0;
    virtual void Add(TLogEntryType AEntryType, const TStrings &AStringList) = 0;
    virtual void Add(TLogEntryType AEntryType, const QString &AMethodName, const TStrings &AStringList) = 0;
    virtual void Add(TLogEntryType AEntryType, const QString &AString, const QString &AParamNames,
                     const TVarRecs &AConstArray, TParamPrintStyle AStyle) = 0;
    virtual void Add(TLogEntryType AEntryType, const QString &AMethodName, const QString &AString,
                     const QString &AParamNames, const TVarRecs &AConstArray, TParamPrintStyle AStyle) = 0;
    virtual void AddMethodStack(TLogEntryType AEntryType) = 0;
    virtual void AddMethodStack(TLogEntryType AEntryType, const QString &AMethodName) = 0;
    virtual void DeleteOldLogFiles(int32_t DaysOld) = 0;
    virtual void LogBinder(TLogEntryType AEntryType, int32_t AMessageType, int32_t AAddress,
                           const QString &AMethodStack) = 0;

    // Adds a line of ALength copies of AChar (entry type letNone).
    void AddSeparator(QChar AChar, int32_t ALength);
};

// The process log of this system: it keeps no state and discards every entry. Its user
// number reads 0 and its file path empty whatever was set. LogBinder has no meaning for it
// and raises EAbstractError.
//
// Destroying the instance that SilentLog() refers to empties that reference first (waiting
// for callers that are using it), so the reference never outlives its instance.
class TSilentLog : public TAbstractLogBase
{
    ORVANTA_CLASS(TSilentLog)
public:
    using TAbstractLogBase::TAbstractLogBase;
    ~TSilentLog() override;

    int32_t UserNumber() const override { return 0; }
    void SetUserNumber(int32_t) override {}
    QString FilePath() const override { return QString(); }
    void SetFilePath(const QString &) override {}

    void MethodEnter(const QString &) override {}
    void MethodExit() override {}
    void Add(TLogEntryType, const QString &, const QString &) override {}
    void Add(TLogEntryType, const QString &) override {}
    void Add(TLogEntryType, const TStrings &) override {}
    void Add(TLogEntryType, const QString &, const TStrings &) override {}
    void Add(TLogEntryType, const QString &, const QString &, const TVarRecs &, TParamPrintStyle) override {}
    void Add(TLogEntryType, const QString &, const QString &, const QString &, const TVarRecs &,
             TParamPrintStyle) override {}
    void AddMethodStack(TLogEntryType) override {}
    void AddMethodStack(TLogEntryType, const QString &) override {}
    void DeleteOldLogFiles(int32_t) override {}
    void LogBinder(TLogEntryType, int32_t, int32_t, const QString &) override;
};

// Access to the process-wide log for the length of one statement:
//
//     if (auto log = SilentLog())
//         log->Add(TLogEntryType::letInfo, "TDataModuleModel.ExecuteNightAudit", text);
//
// It is empty until the launcher model has installed the log. While an access is held the
// instance cannot be freed, so any thread may log; do not keep one beyond the call.
class TSilentLogAccess
{
public:
    explicit operator bool() const { return m_log != nullptr; }
    TSilentLog *operator->() const { return m_log; }
    TSilentLog *get() const { return m_log; }

private:
    friend TSilentLogAccess SilentLog();
    TSilentLogAccess(std::shared_lock<std::shared_mutex> lock, TSilentLog *log)
        : m_lock(std::move(lock)), m_log(log)
    {
    }

    std::shared_lock<std::shared_mutex> m_lock;
    TSilentLog *m_log;
};

// The process-wide log, or an empty access before it is installed.
TSilentLogAccess SilentLog();
// Installs ALog as the process-wide log (the launcher model does so with itself as the
// owner); null empties the reference without freeing anything.
void SetSilentLog(TSilentLog *ALog);

// The prefixes of the entry types, for logs that write.
inline constexpr std::array<QStringView, 5> LogEntryTypePrefixes{
    u"", u"Info.: ", u"Debug: ", u"Warn.:", u"Error: "};
// The texts of false and true, for logs that write.
inline constexpr std::array<QStringView, 2> LogBooleanTexts{u"False", u"True"};

namespace FileLog {

// Shutdown frees the process-wide log if it is still installed and empties the reference.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace FileLog
