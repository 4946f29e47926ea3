/*
 * Keeps report functions as pairs of name and factory in one vector, searched from the front
 * without regard to case. Registering, removing and looking up share that search; a call makes a
 * fresh object from the factory found and runs it once.
 */
#include "mail/report/FunctionRegistry.h"

#include <algorithm>
#include <vector>

namespace {

struct TRegisteredFunction
{
    QString Name;
    TraFunctionClass Class;
};

std::vector<TRegisteredFunction> &Registered()
{
    static std::vector<TRegisteredFunction> functions;
    return functions;
}

// Gives end() for an unknown name. Adding or erasing an entry can invalidate the iterator, so use
// it at once.
std::vector<TRegisteredFunction>::iterator FindRegistered(const QString &name)
{
    auto &functions = Registered();
    return std::find_if(functions.begin(), functions.end(), [&name](const TRegisteredFunction &f) {
        return f.Name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

void TraFunctionRegistry::Register(const QString &name, TraFunctionClass functionClass)
{
    // Only the class is replaced, so the first spelling stays: "Sum" registered again as "SUM" is
    // still listed as "Sum".
    if (auto it = FindRegistered(name); it != Registered().end())
        it->Class = std::move(functionClass);
    else
        Registered().push_back({name, std::move(functionClass)});
}

void TraFunctionRegistry::UnRegister(const QString &name)
{
    if (auto it = FindRegistered(name); it != Registered().end())
        Registered().erase(it);
}

bool TraFunctionRegistry::IsRegistered(const QString &name)
{
    return FindRegistered(name) != Registered().end();
}

QStringList TraFunctionRegistry::Names()
{
    QStringList names;
    for (const TRegisteredFunction &f : Registered())
        names << f.Name;
    return names;
}

std::unique_ptr<TraSystemFunction> TraFunctionRegistry::CreateFunction(const QString &name)
{
    const auto it = FindRegistered(name);
    if (it == Registered().end())
        throw EReportError(QStringLiteral("Report function '%1' is not registered").arg(name));
    return it->Class();
}

Variant TraFunctionRegistry::Call(const QString &name, const TraParams &params)
{
    // The function object is a temporary, destroyed once the result has been returned.
    return CreateFunction(name)->ExecuteFunction(params);
}
