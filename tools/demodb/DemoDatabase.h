#pragma once

#include "tools/demodb/DemoData.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exception.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The tool refused a folder: a file it would replace or change is not one it made. The
// message names the file; nothing in the folder was changed.
ORVANTA_DECLARE_EXCEPTION(EDemoDatabaseRefused, Exception)

// What a demo database is made of.
struct TDemoOptions
{
    // The tables of the schema object by name; empty: every table.
    QStringList Tables;
    // Whether the demo rows are written (they need every table the seed writes).
    bool Seed = true;
    // The creation time (the seed's system date) and the seed's terminal.
    TDateTime CreationTime;
    QString Terminal;
    // The demo data file with the demo's credentials.
    QString DemoDataFile = TDemoData::DefaultFile();
};

// The embedded demo database in a folder: the main file, the second file of the tables written
// in autonomous transactions, the connection file "UserId.Sys" and the demo's deployment file.
//
// Every file the tool makes carries its mark: the two database files the application id
// ApplicationId and, as their user version, the version of the build (Version); the connection
// and deployment files the comment line FileMark first. The tool never replaces or changes a
// file without its mark.
//
// Make acts by what the folder holds:
// - a database file without the mark (another program's database, any other file): refused
//   (EDemoDatabaseRefused naming the file), nothing is touched;
// - no database, an older version, or two files of different versions: a build;
// - the current version: nothing is written (with AReset a build all the same);
// - a connection or deployment file that is missing, or marked but different from what the
//   tool writes, is written; one without the mark is refused like a database file.
// A build is made in a temporary folder inside the folder and its two files are moved into
// place, the second file first: an interrupted build leaves either the old database, the old
// main file with the new second file (of a different version unless the version did not
// change, and then the files match), or the new database.
//
// A build (and the seed in it) uses the state pool: it points the pool at the temporary
// folder and frees the pool, and the settings' shared components, afterwards. Call it while
// no state is in use; the settings service must be installed for the seed.
class TDemoDatabase
{
public:
    TDemoDatabase() = delete;

    // "ORVN", in the database files' header.
    static constexpr int32_t ApplicationId = 0x4F52564E;
    static inline const QString MainFile = QStringLiteral("orvanta.db");
    static inline const QString ConnectionFile = QStringLiteral("UserId.Sys");
    static inline const QString DeploymentFile = QStringLiteral("deployment.ini");
    static inline const QString FileMark = QStringLiteral("; Made by orvanta-demodb: the embedded demo database.");
    // The logical names of the connection file.
    static inline const QString ServerName = QStringLiteral("DEMO");
    static inline const QString DatabaseName = QStringLiteral("OrvantaDemo");
    // The contact tile's after-hours hotlines in the deployment file (ContactHotline for every
    // contact region but 2, ContactHotlineRegion2 for region 2): invented numbers.
    static inline const QString DemoContactHotline = QStringLiteral("+44 20 7946 0321");
    static inline const QString DemoContactHotlineRegion2 = QStringLiteral("+46 70 174 06 21");

    enum class TResult { Created, Current, Rebuilt };

    // $XDG_DATA_HOME/orvanta-demo (~/.local/share/orvanta-demo without the variable).
    static QString DefaultFolder();
    // The path of the second file of a main file.
    static QString AutonomousFileOf(const QString &ADatabaseFile);

    // Creates the named tables (every table of the schema when empty) on the database file,
    // as the schema maintenance creates them, with the keys the suite's database has beyond
    // those the schema object declares. The tables written in autonomous transactions go into
    // the second file. Raises naming a table the schema does not have.
    static void CreateTables(const QString &ADatabaseFile, const QStringList &ATables = {});

    // The version of a database made with these options: a checksum of the tables as created
    // (and whether they are seeded) with the seed's version number, above 0.
    static int32_t Version(const TDemoOptions &AOptions);
    // The application id and the user version in a file's header; false when the file is
    // missing, no SQLite database, or not marked with ApplicationId.
    static bool ReadMark(const QString &AFileName, int32_t &AVersion);

    // Makes the demo database in AFolder (created when missing) as described above.
    static TResult Make(const QString &AFolder, const TDemoOptions &AOptions, bool AReset = false);

    // The texts of the connection file and of the deployment file.
    static QString ConnectionFileText();
    static QString DeploymentFileText(const TDemoData &AData);

    // For tests: called by a build between its two moves (an exception there ends the build
    // as an interruption would).
    static inline std::function<void()> BetweenMoves;
};
