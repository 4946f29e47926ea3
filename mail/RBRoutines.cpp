/*
 * Turns the arguments of a report call into one value: text, a date or a number. Each
 * ExecuteFunction does its work inside Guarded, so the helpers may throw and the caller still gets
 * a fallback. The functions over records fetch the data set through PipelineDataSet and move its
 * own cursor with Walk, so other users of that data set see the move. Functions() is the one table
 * behind both registration and unregistration, which keeps the two in step.
 */
#include "mail/RBRoutines.h"

#include "mail/report/Pipeline.h"

#include "framework/StringCL.h"

#include "platform/core/Conversions.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <functional>

namespace {

// The index counts from 0 and the message from 1: index 2 in a call with two arguments reports
// "Argument 3 is missing". The reference points into params and lives no longer than that list.
const TraParam &Arg(const TraParams &params, int index)
{
    if (index >= params.size())
        throw EReportError(QStringLiteral("Argument %1 is missing").arg(index + 1));
    return params[index];
}

TDataSet &PipelineDataSet(const TraParams &params, int index)
{
    TppDBPipeline *pipeline = Arg(params, index).Pipeline();
    if (!pipeline || !pipeline->DataSet())
        throw EReportError(QStringLiteral("Argument %1 is no pipeline with a data set").arg(index + 1));
    return *pipeline->DataSet();
}

// Visits every record from the first to the end; the data set stays at its end.
void Walk(TDataSet &dataSet, const std::function<void()> &visit)
{
    // First and Next move the cursor that FieldByName reads from, so visit sees the current record
    // without being handed it. If visit throws, the cursor stays on that record.
    if (dataSet.IsEmpty())
        return;
    dataSet.First();
    while (!dataSet.Eof()) {
        visit();
        dataSet.Next();
    }
}

// The result of a function, or the fallback when anything inside raises.
template<class Compute>
Variant Guarded(const Variant &fallback, Compute &&compute)
{
    // Only exceptions derived from std::exception become the fallback; others pass through.
    try {
        return compute();
    } catch (const std::exception &) {
        return fallback;
    }
}

TDateTime DueDate(const TraParams &params)
{
    // Calendar days are added first and only the result is moved: a Thursday plus 2 is a Saturday
    // and becomes Monday, a Thursday plus 3 is a Sunday and becomes the same Monday. Weekends in
    // between are not skipped.
    const TDateTime date = Arg(params, 0).Value().ToDateTime() + Arg(params, 1).Value().ToInteger();
    switch (DayOfWeek(date)) {
    case 7: // Saturday
        return date + 2;
    case 1: // Sunday
        return date + 1;
    default:
        return date;
    }
}

// The sum of field S over the records that pass the filter; Null values are skipped.
double Sum(TDataSet &dataSet, const QString &fieldName, const std::function<bool()> &passes)
{
    // Starting at 0 rather than Null makes an empty data set, or one where no record passes, give
    // 0.0.
    Variant sum(0);
    Walk(dataSet, [&] {
        if (!passes())
            return;
        const Variant value = dataSet.FieldByName(fieldName)->Value();
        if (!value.IsNull())
            sum += value;
    });
    return sum.ToDouble();
}

} // namespace

QString TaSystemFunction::Category() const
{
    return QStringLiteral("Add new routines");
}

// The parameter order declared here must match the indices ExecuteFunction reads: Pipeline is 0
// and S is 1.
QString TCommaStr::Signature() const
{
    return QStringLiteral("Function CommaStr(Pipeline : TppDBPipeline; const S : string) : String;");
}

Variant TCommaStr::ExecuteFunction(const TraParams &params)
{
    return Guarded(QString(), [&] {
        TDataSet &dataSet = PipelineDataSet(params, 0);
        const QString fieldName = Arg(params, 1).Value().ToString();
        QStringList values;
        // Each record adds one entry, even an empty one, so "A", "" and "C" give "A, , C".
        Walk(dataSet, [&] { values << dataSet.FieldByName(fieldName)->AsString(); });
        return Variant(values.join(QStringLiteral(", ")));
    });
}

QString TForfaldsdato::Signature() const
{
    return QStringLiteral("Function Forfaldsdato(aDate : TDateTime; Days : integer) : TDateTime;");
}

Variant TForfaldsdato::ExecuteFunction(const TraParams &params)
{
    // The fallback is wrapped as a TDateTime, so a failed call still yields a date, the one with
    // value 0.
    return Guarded(Variant(TDateTime(0)), [&] { return Variant(DueDate(params)); });
}

QString TForfaldsdatoStr::Signature() const
{
    return QStringLiteral("Function ForfaldsdatoStr(aDate : TDateTime; Days : integer) : String;");
}

Variant TForfaldsdatoStr::ExecuteFunction(const TraParams &params)
{
    return Guarded(QString(), [&] { return Variant(DateToStr(DueDate(params))); });
}

QString TSummering::Signature() const
{
    return QStringLiteral("Function Summering(Pipeline : TppDBPipeline; const S : string): Double;");
}

Variant TSummering::ExecuteFunction(const TraParams &params)
{
    return Guarded(0.0, [&] {
        TDataSet &dataSet = PipelineDataSet(params, 0);
        return Variant(Sum(dataSet, Arg(params, 1).Value().ToString(), [] { return true; }));
    });
}

QString TSummeringWithOption::Signature() const
{
    return QStringLiteral(
        "Function SummeringWithOption(Pipeline : TppDBPipeline; const S, N : string; const V : Variant): Double;");
}

Variant TSummeringWithOption::ExecuteFunction(const TraParams &params)
{
    return Guarded(0.0, [&] {
        TDataSet &dataSet = PipelineDataSet(params, 0);
        const QString optionField = Arg(params, 2).Value().ToString();
        // N and V are read once before the walk, so a missing one fails before the cursor moves.
        const Variant option = Arg(params, 3).Value();
        return Variant(Sum(dataSet, Arg(params, 1).Value().ToString(),
                           [&] { return dataSet.FieldByName(optionField)->Value() == option; }));
    });
}

QString TTotalAntal::Signature() const
{
    return QStringLiteral("Function TotalAntal(Pipeline : TppDBPipeline; const S : string): Integer;");
}

Variant TTotalAntal::ExecuteFunction(const TraParams &params)
{
    // The counter lives inside the guarded lambda, so a failure halfway gives 0 and not a partial
    // count.
    return Guarded(0, [&] {
        int count = 0;
        Walk(PipelineDataSet(params, 0), [&] { ++count; });
        return Variant(count);
    });
}

QString TTotalStatus::Signature() const
{
    return QStringLiteral("Function TotalStatus(Pipeline : TppDBPipeline; const S : string): Integer;");
}

Variant TTotalStatus::ExecuteFunction(const TraParams &params)
{
    return Guarded(0, [&] {
        TDataSet &dataSet = PipelineDataSet(params, 0);
        const QString status = Arg(params, 1).Value().ToString();
        int count = 0;
        Walk(dataSet, [&] {
            if (dataSet.FieldByName(QStringLiteral("PladsStatus"))->AsString() == status)
                ++count;
        });
        return Variant(count);
    });
}

QString TModulus10::Signature() const
{
    return QStringLiteral("Function Modulus10(const S : string) : String;");
}

Variant TModulus10::ExecuteFunction(const TraParams &params)
{
    return Guarded(Variant(), [&] {
        QString number = Arg(params, 0).Value().ToString();
        // The check digit is added to the local copy, and a false answer becomes an Unassigned
        // result.
        if (!TString::Modulus10(number))
            return Variant();
        return Variant(number);
    });
}

namespace RBRoutines {

namespace {

struct TFunctionEntry
{
    const char *Name;
    TraFunctionClass Class;
};

template<class T>
TraFunctionClass ClassOf()
{
    // The registry gets a maker rather than an object, so each call creates a new instance. The
    // explicit conversion gives the lambda the base-class pointer as its return type.
    return [] { return std::unique_ptr<TraSystemFunction>(std::make_unique<T>()); };
}

std::vector<TFunctionEntry> Functions()
{
    return {{"CommaStr", ClassOf<TCommaStr>()},
            {"Forfaldsdato", ClassOf<TForfaldsdato>()},
            {"ForfaldsdatoStr", ClassOf<TForfaldsdatoStr>()},
            {"Summering", ClassOf<TSummering>()},
            {"SummeringWithOption", ClassOf<TSummeringWithOption>()},
            {"TotalAntal", ClassOf<TTotalAntal>()},
            {"TotalStatus", ClassOf<TTotalStatus>()},
            {"Modulus10", ClassOf<TModulus10>()}};
}

} // namespace

QStringList FunctionNames()
{
    QStringList names;
    for (const TFunctionEntry &entry : Functions())
        names << QString::fromLatin1(entry.Name);
    return names;
}

void TUnitController::Initialization()
{
    // Functions() builds a new table on each call, so moving the classes out of this temporary one
    // leaves later calls, such as FunctionNames() in Finalization, unaffected.
    for (TFunctionEntry &entry : Functions())
        TraFunctionRegistry::Register(QString::fromLatin1(entry.Name), std::move(entry.Class));
}

void TUnitController::Finalization()
{
    for (const QString &name : FunctionNames())
        TraFunctionRegistry::UnRegister(name);
}

} // namespace RBRoutines
