#include "mail/report/FunctionRegistry.h"

#include "platform/core/Units.h"

namespace {

// The report function of these tests: "Twice" doubles its argument.
class TTwice : public TraSystemFunction
{
    ORVANTA_CLASS(TTwice)
public:
    QString Category() const override { return QStringLiteral("Tests"); }
    QString Signature() const override { return QStringLiteral("Function Twice(V : Integer) : Integer;"); }
    Variant ExecuteFunction(const TraParams &params) override { return params.at(0).Value() * Variant(2); }
};

} // namespace

void RegisterTestUnits(TUnitList &units)
{
    RegisterPlatformCoreUnits(units);
    units.Add(QStringLiteral("ReportTestFunctions"), [] { TraFunctionRegistry::Register<TTwice>("Twice"); },
              [] { TraFunctionRegistry::UnRegister("Twice"); });
}
