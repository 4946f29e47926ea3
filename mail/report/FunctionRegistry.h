#pragma once

#include "mail/report/ReportError.h"

#include "platform/core/Object.h"
#include "platform/core/Variant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <functional>
#include <memory>
#include <utility>

class TppDBPipeline;

// One argument of a report function: a value, or a data pipeline.
class TraParam
{
public:
    TraParam() = default;
    TraParam(TppDBPipeline *pipeline) : m_pipeline(pipeline) {}
    template<class T>
        requires std::constructible_from<Variant, T> && (!std::convertible_to<T, TppDBPipeline *>)
    TraParam(T &&value) : m_value(std::forward<T>(value))
    {
    }

    const Variant &Value() const { return m_value; }
    // The pipeline, or null when the argument is a value.
    TppDBPipeline *Pipeline() const { return m_pipeline; }

private:
    Variant m_value;
    TppDBPipeline *m_pipeline = nullptr;
};
using TraParams = QList<TraParam>;

// A function that report code calls by name. A subclass answers its category (the group it is
// shown under) and its signature text (its declaration), and computes its result from the
// arguments. One object is made per call.
class TraSystemFunction : public TObject
{
    ORVANTA_CLASS(TraSystemFunction)
public:
    virtual QString Category() const = 0;
    virtual QString Signature() const = 0;
    virtual Variant ExecuteFunction(const TraParams &params) = 0;
};

// Makes a function object of one registered class.
using TraFunctionClass = std::function<std::unique_ptr<TraSystemFunction>()>;

// The process-wide registry of report functions, by name (without regard to case), in the
// order of registration. Main thread only, like the reports that call them.
class TraFunctionRegistry
{
public:
    // Registers a name with a function class; a name registered already gets the new class
    // (and keeps its place).
    static void Register(const QString &name, TraFunctionClass functionClass);
    template<std::derived_from<TraSystemFunction> T>
    static void Register(const QString &name)
    {
        Register(name, [] { return std::unique_ptr<TraSystemFunction>(std::make_unique<T>()); });
    }
    // Removes the name; an unknown name is ignored.
    static void UnRegister(const QString &name);
    static bool IsRegistered(const QString &name);
    // The registered names, in order.
    static QStringList Names();

    // A new object of the function's class. An unknown name raises EReportError
    // "Report function 'Name' is not registered".
    static std::unique_ptr<TraSystemFunction> CreateFunction(const QString &name);
    // Calls the function of that name with the arguments (raising as CreateFunction does).
    static Variant Call(const QString &name, const TraParams &params);
};
