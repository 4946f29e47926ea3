/*
 * Runs named start-up steps in the order they were added and the matching shutdown steps
 * backwards. The initialized flag of each entry links the two passes: Initialize sets it once a
 * step has succeeded, Finalize clears it, and both skip entries by it, so a repeated call runs
 * nothing twice. The scope's destructor and the list's own both end in Finalize; whichever comes
 * second finds nothing left to do.
 */
#include "platform/core/Units.h"

#include "platform/core/FormatSettings.h"

#include <QDebug>

#include <algorithm>
#include <exception>

TUnitList::~TUnitList()
{
    // An exception leaving a destructor would end the program, so both handlers stop here.
    try {
        Finalize();
    } catch (const std::exception &e) {
        qCritical("Unit finalization failed: %s", e.what());
    } catch (...) {
        qCritical("Unit finalization failed");
    }
}

void TUnitList::Add(const QString &name, TUnitProc initialization, TUnitProc finalization)
{
    // The first registration wins: a later one with the same name is ignored, even with different
    // steps.
    if (Contains(name))
        return;
    m_units.push_back(Unit{name, std::move(initialization), std::move(finalization)});
}

bool TUnitList::Contains(const QString &name) const
{
    return std::any_of(m_units.begin(), m_units.end(), [&](const Unit &unit) { return unit.name == name; });
}

QStringList TUnitList::Names() const
{
    QStringList names;
    for (const Unit &unit : m_units)
        names.append(unit.name);
    return names;
}

bool TUnitList::Initialized(const QString &name) const
{
    return std::any_of(m_units.begin(), m_units.end(),
                       [&](const Unit &unit) { return unit.name == name && unit.initialized; });
}

void TUnitList::Initialize()
{
    for (Unit &unit : m_units) {
        if (unit.initialized)
            continue;
        try {
            if (unit.initialization)
                unit.initialization();
        } catch (...) {
            // The failed unit did not start; shut down those that did, then report.
            try {
                Finalize();
            } catch (const std::exception &e) {
                qCritical("Unit finalization failed after a failed start-up: %s", e.what());
            }
            throw;
        }
        // Set only after success, so the Finalize call in the handler above skips the unit that
        // raised.
        unit.initialized = true;
    }
}

void TUnitList::Finalize()
{
    std::exception_ptr first;
    for (auto it = m_units.rbegin(); it != m_units.rend(); ++it) {
        if (!it->initialized)
            continue;
        // Cleared before the step runs: a finalization that raises is not tried again by a later
        // Finalize.
        it->initialized = false;
        try {
            if (it->finalization)
                it->finalization();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

TUnitScope::~TUnitScope()
{
    try {
        m_units.Finalize();
    } catch (const std::exception &e) {
        qCritical("Unit finalization failed: %s", e.what());
    } catch (...) {
        qCritical("Unit finalization failed");
    }
}

void RegisterPlatformCoreUnits(TUnitList &units)
{
    // The process-wide format settings are read from the system locale before any unit or
    // worker thread formats a number or a date (they stay read-only afterwards).
    units.Add(QStringLiteral("SysUtils"), [] { FormatSettings(); }, nullptr);
}
