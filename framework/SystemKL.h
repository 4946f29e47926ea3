#pragma once

#include <QString>

#include <array>
#include <cstdint>

// System-wide constants of the business layer that the data layer also needs.

// The default lock time-out, in milliseconds, of every database state: the state pool
// sets it up on each new state, and a state whose lock time-out differs gets it back when
// its explicit defaults are applied.
inline constexpr int32_t DefaultLockTimeOut = 2000;

// The programs of the suite. The ordinal is stored in the database (the area number of
// access rights, the program part of the connection log): never reorder.
enum class TProgramPart {
    ppMarketing,
    ppReception,
    ppCashier,
    ppImport,
    ppHotelSetup,
    ppManagement,
    ppAll,
    ppComponent,
    ppReports,
    ppInterface,
    ppKestrane,
    ppWebUpdate,
    ppNightAudit,
    ppSQLMonitor,
    ppUnknown,
    ppPDA,
    ppNightAuditStub,
    ppOrvantaOTA,
    ppOnlineService,
    ppOrvantaMail,
};

inline constexpr int ProgramPartCount = static_cast<int>(TProgramPart::ppOrvantaMail) + 1;

// The name under which the suite knows each program, indexed by the ordinal of its
// TProgramPart: its program file's name, the name of its per-terminal registry values and
// layout sections, and the program name it opens its database connections with. One word
// each, without blanks or folders.
inline const std::array<QString, ProgramPartCount> ProgramPartNames = {
    QStringLiteral("Marketing"),  QStringLiteral("Reception"),     QStringLiteral("Cashier"),
    QStringLiteral("Import"),     QStringLiteral("HotelSetup"),    QStringLiteral("Management"),
    QStringLiteral("All"),        QStringLiteral("Component"),     QStringLiteral("Reports"),
    QStringLiteral("Interface"),  QStringLiteral("Kestrane"),      QStringLiteral("WebUpdate"),
    QStringLiteral("NightAudit"), QStringLiteral("SQLMonitor"),    QStringLiteral("Unknown"),
    QStringLiteral("PDA"),        QStringLiteral("NightAuditStub"), QStringLiteral("OrvantaOTA"),
    QStringLiteral("OnlineService"), QStringLiteral("OrvantaMail"),
};

// The name of a program part.
inline const QString &ProgramPartName(TProgramPart APart)
{
    return ProgramPartNames[static_cast<size_t>(APart)];
}
