#pragma once

#include "platform/core/Object.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The ordered start-up and shutdown of the units. Nothing runs in static constructors (a
// static library drops objects that register themselves): each library offers one function
// that appends its units, in the order they start, to a TUnitList, and a program's main calls
// these from the lowest layer up, then runs the list:
//
//     int main(int argc, char **argv)
//     {
//         QApplication app(argc, argv);
//         TUnitList units;
//         RegisterPlatformCoreUnits(units);
//         RegisterFrameworkUnits(units);       // framework/Units.h
//         ...
//         TUnitScope running(units);           // Initialization in order ...
//         return app.exec();
//     }                                        // ... Finalization in reverse order
//
// A unit controller plugs in with its class methods:
//
//     void RegisterFrameworkUnits(TUnitList &units)
//     {
//         units.Add<TranslationTL::TUnitController>(QStringLiteral("TranslationTL"));
//         units.Add<DateTimeKL::TUnitController>(QStringLiteral("DateTimeKL"));
//     }
//
// Test programs run the same list around all their tests: the test main
// (tests/support/TestMain.cpp) runs the units that RegisterTestUnits appends. By default those
// of platform/core; a test program whose libraries have units defines the function in one of
// its own sources, which replaces the default:
//
//     // tests/framework/TestUnits.cpp
//     void RegisterTestUnits(TUnitList &units) { RegisterFrameworkUnits(units); }
class TUnitList
{
public:
    using TUnitProc = std::function<void()>;

    TUnitList() = default;
    TUnitList(const TUnitList &) = delete;
    TUnitList &operator=(const TUnitList &) = delete;
    // Finalises what is still initialised (failures logged with qCritical).
    ~TUnitList();

    // Appends a unit; either step may be empty. A name already in the list is not added again
    // (so a library may register the libraries it needs).
    void Add(const QString &name, TUnitProc initialization, TUnitProc finalization);
    // Appends a unit controller: a class with static Initialization() and Finalization().
    template <class TController>
    void Add(const QString &name)
    {
        Add(name, &TController::Initialization, &TController::Finalization);
    }

    bool Contains(const QString &name) const;
    QStringList Names() const;
    int Count() const { return static_cast<int>(m_units.size()); }

    // Runs the Initialization of every unit not yet initialised, in order. When one raises, the
    // units initialised so far are finalised in reverse order and the exception propagates.
    void Initialize();
    // Runs the Finalization of every initialised unit, in reverse order. A unit that raises does
    // not stop the others; the first exception propagates after all have run.
    void Finalize();
    bool Initialized(const QString &name) const;

private:
    struct Unit
    {
        QString name;
        TUnitProc initialization;
        TUnitProc finalization;
        bool initialized = false;
    };
    std::vector<Unit> m_units;
};

// Initialises a unit list for the lifetime of the scope. A failure of a Finalization at the
// end of the scope is written to the log (qCritical), as nothing can catch it there.
class TUnitScope
{
public:
    explicit TUnitScope(TUnitList &units) : m_units(units) { m_units.Initialize(); }
    ~TUnitScope();
    TUnitScope(const TUnitScope &) = delete;
    TUnitScope &operator=(const TUnitScope &) = delete;

private:
    TUnitList &m_units;
};

// Appends the units of platform/core.
void RegisterPlatformCoreUnits(TUnitList &units);

// The units a test program runs around its tests (see above).
void RegisterTestUnits(TUnitList &units);
