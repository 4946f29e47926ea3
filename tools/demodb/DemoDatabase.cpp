/*
 * Makes a demo SQLite database and its text files in a folder, and keeps what is already current.
 * A version number derived from the table statements and the seed decides whether the two database
 * files must be rebuilt, and a file of the same name without the tool's mark stops the run before
 * anything is replaced. A build happens in a temporary folder inside the target: tables, then the
 * seed through process-wide state, then the marks once that state is released. The finished files
 * are renamed into place, the main file last.
 */
#include "tools/demodb/DemoDatabase.h"

#include "tools/demodb/DemoSeed.h"
#include "tools/demodb/DemoTables.h"

#include "business/HotelSetupFX.h"
#include "services/HotelSetupMX.h"

#include "framework/DbUser.h"
#include "framework/Poolable.h"
#include "framework/PoolableState.h"
#include "framework/RDBFX_TableDef.h"

#include "platform/core/Component.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "schema/OrvantaFX.h"
#include "schema/TableDef.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names new build folders and finds old ones, so both uses have to share it.
const QString BuildFolderPrefix = QStringLiteral(".orvanta-demodb-build-");

// The tables of a request in the schema's order; every table when none is named.
QList<const TTableDef *> TablesOf(const QStringList &ANames)
{
    QList<const TTableDef *> tables;
    if (ANames.isEmpty()) {
        for (int i = 0; i < OrvantaDef->Count(); ++i)
            tables << (*OrvantaDef)[i];
        return tables;
    }
    // Named tables keep the order of the request, and an unknown name raises before CreateTables
    // opens a database.
    for (const QString &name : ANames) {
        const TTableDef *table = OrvantaDef->GetTableByName(name);
        if (!table)
            throw Exception(QStringLiteral("TDemoDatabase.CreateTables: The schema has no table %1.").arg(name));
        tables << table;
    }
    return tables;
}

uint32_t BigEndian(const char *ABytes)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended into the higher bits. The
    // bytes 00 00 01 02 give 258.
    const auto *b = reinterpret_cast<const unsigned char *>(ABytes);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// Sets the mark and the version in the header of a database file that no connection holds
// open, and leaves it without a journal beside it.
void Stamp(const QString &AFileName, int32_t AVersion)
{
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(AFileName);
    // Without SQLITE_OPEN_CREATE a missing file is an error here and does not become a new, empty
    // database.
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    QString error;
    if (rc == SQLITE_OK) {
        // The checkpoint carries the marks from a write-ahead log into the file itself, where
        // ReadMark looks for them, and empties the log.
        const QByteArray sql = QStringLiteral("PRAGMA application_id = %1; PRAGMA user_version = %2; "
                                              "PRAGMA wal_checkpoint(TRUNCATE);")
                                   .arg(TDemoDatabase::ApplicationId)
                                   .arg(AVersion)
                                   .toUtf8();
        rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    }
    // The message belongs to the connection, so it is copied before the close. When there is no
    // connection at all, the text comes from the result code.
    if (rc != SQLITE_OK)
        error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close_v2(db);
    if (!error.isEmpty())
        throw Exception(QStringLiteral("TDemoDatabase.Make: The database file %1 could not be marked: %2").arg(AFileName, error));
}

// Moves a file into place, replacing the file there in one step.
void MoveInto(const QString &AFrom, const QString &ATo)
{
    // A rename replaces the target in one step only within one file system, which is why build
    // folders and temporary files are made inside or beside the target's place.
    if (std::rename(QFile::encodeName(AFrom).constData(), QFile::encodeName(ATo).constData()) != 0)
        throw Exception(QStringLiteral("TDemoDatabase.Make: %1 could not be moved to %2: %3")
                            .arg(AFrom, ATo, QString::fromLocal8Bit(std::strerror(errno))));
}

// Removes the journal files beside a database file of the tool, so that a file moved into its
// place never meets the old file's log.
void RemoveJournals(const QString &AFileName)
{
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(AFileName + QString::fromLatin1(suffix));
}

// The state of a text file the tool writes.
enum class TTextFileState { Missing, Current, Marked, Foreign };

TTextFileState TextFileState(const QString &AFileName, const QString &AText, mode_t AMode)
{
    QFile file(AFileName);
    if (!QFileInfo::exists(AFileName))
        return TTextFileState::Missing;
    if (!QFileInfo(AFileName).isFile() || !file.open(QIODevice::ReadOnly))
        return TTextFileState::Foreign;
    const QByteArray contents = file.readAll();
    if (!contents.startsWith(TDemoDatabase::FileMark.toUtf8()))
        return TTextFileState::Foreign;
    struct stat info;
    // The mask drops the file type bits, so a regular file's 0100600 compares as 0600. The right
    // text under another mode still counts as Marked and is written again.
    if (contents != AText.toUtf8() || ::stat(QFile::encodeName(AFileName).constData(), &info) != 0
        || (info.st_mode & 07777) != AMode)
        return TTextFileState::Marked;
    return TTextFileState::Current;
}

// Writes a text file with the mode through a temporary file moved into place.
void WriteTextFile(const QString &AFileName, const QString &AText, mode_t AMode)
{
    const QString temporary = AFileName + QStringLiteral(".orvanta-demodb-new");
    // A leftover of an interrupted run has to go first, because O_EXCL refuses a name that exists.
    const QByteArray name = QFile::encodeName(temporary);
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, AMode);
    if (fd < 0)
        throw Exception(QStringLiteral("TDemoDatabase.Make: %1 could not be written: %2")
                            .arg(AFileName, QString::fromLocal8Bit(std::strerror(errno))));
    const QByteArray bytes = AText.toUtf8();
    // The umask cuts the mode given to open: 0644 under umask 027 becomes 0640, which
    // TextFileState would report as Marked on the next run, so fchmod sets it again. The fsync
    // comes before the rename, so that the new name does not stand for contents not yet on disk.
    const bool written = ::fchmod(fd, AMode) == 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
                         && ::fsync(fd) == 0;
    // Kept at once, because close and unlink may change errno.
    const int writeError = errno;
    ::close(fd);
    if (!written) {
        ::unlink(name.constData());
        throw Exception(QStringLiteral("TDemoDatabase.Make: %1 could not be written: %2")
                            .arg(AFileName, QString::fromLocal8Bit(std::strerror(writeError))));
    }
    MoveInto(temporary, AFileName);
}

// Frees what the seed left in the process: the settings' shared components and the state
// pool with its connections.
void ReleaseStates()
{
    for (const QString &name : {THotelSetupMX::SharedName, THotelSetupFX::LockName, THotelSetupFX::ServiceName})
        delete GetNexus()->FindComponent(name);
    TDemoSeed::ReleaseShared();
    THotelSetupMX::CacheClear(false);
    THotelSetupMX::SystemDateReload();
    delete FindPool();
}

// Builds the database in AFolder (a fresh folder of its own) and marks both files.
void Build(const QString &AFolder, const TDemoOptions &AOptions, const TDemoData &AData, int32_t AVersion)
{
    const QString main = QDir(AFolder).filePath(TDemoDatabase::MainFile);
    TDemoDatabase::CreateTables(main, AOptions.Tables);
    if (AOptions.Seed) {
        // This connection file serves the seed alone and goes away with the build folder; Make
        // writes the lasting one.
        QFile connection(QDir(AFolder).filePath(TDemoDatabase::ConnectionFile));
        if (!connection.open(QIODevice::WriteOnly) || connection.write(TDemoDatabase::ConnectionFileText().toUtf8()) < 0)
            throw Exception(QStringLiteral("TDemoDatabase.Make: %1 could not be written.").arg(connection.fileName()));
        connection.close();
        // Clears state from earlier use of the process, so that the seed starts with the file
        // finder set next.
        ReleaseStates();
        GetStateCollection()->SetDbUserFileFinder(TDbUserFileFinder(AFolder, QString(), QString()));
        try {
            TDemoSeed::Seed(AOptions.CreationTime, AOptions.Terminal, AData);
        } catch (...) {
            // A failed seed must not leave connections into a build folder that Make is about to
            // remove.
            ReleaseStates();
            throw;
        }
        ReleaseStates();
    }
    // Marking comes after the last release, since Stamp needs files that no connection holds open.
    // Both files must exist by now, because Stamp does not create them.
    Stamp(main, AVersion);
    Stamp(TDemoDatabase::AutonomousFileOf(main), AVersion);
}

} // namespace

QString TDemoDatabase::DefaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("orvanta-demo"));
}

QString TDemoDatabase::AutonomousFileOf(const QString &ADatabaseFile)
{
    // Asking the connection class keeps this name equal to the one the connection works with.
    return SqliteConnection::AutonomousFileOf(ADatabaseFile);
}

void TDemoDatabase::CreateTables(const QString &ADatabaseFile, const QStringList &ATables)
{
    const QList<const TTableDef *> tables = TablesOf(ATables);
    SqliteConnection connection(ADatabaseFile);
    connection.Connect();
    connection.BeginTransaction();
    try {
        for (const TTableDef *table : tables)
            for (const QString &statement : DemoTables::CreateStatements(*table))
                connection.ExecuteDirect(statement);
        connection.Commit();
    } catch (...) {
        // SQLite ends a transaction by itself after some errors, and a rollback without one would
        // raise an error that hides the first.
        if (connection.InTransaction())
            connection.Rollback();
        throw;
    }
}

int32_t TDemoDatabase::Version(const TDemoOptions &AOptions)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The newline after each statement marks its end, so moving text from one statement to the
    // next changes the hash.
    for (const TTableDef *table : TablesOf(AOptions.Tables))
        for (const QString &statement : DemoTables::CreateStatements(*table))
            hash.addData(statement.toUtf8().append('\n'));
    // The creation time, the terminal and the demo data are not hashed; a change in those alone
    // leads to a rebuild only with AReset.
    hash.addData(AOptions.Seed ? QStringLiteral("seed %1").arg(TDemoSeed::Version).toUtf8() : QByteArray("no seed"));
    // The first four bytes are cut to 31 bits to stay non-negative: F0 00 00 01 becomes
    // 0x70000001. Zero is the value SQLite gives a file whose user_version was never set, so 1
    // stands in for it.
    const int32_t version = int32_t(BigEndian(hash.result().constData()) & 0x7FFFFFFF);
    return version == 0 ? 1 : version;
}

bool TDemoDatabase::ReadMark(const QString &AFileName, int32_t &AVersion)
{
    QFile file(AFileName);
    // The header is read as plain bytes, so no SQLite connection touches a file that may belong to
    // something else.
    if (!QFileInfo(AFileName).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    // The 16 bytes include the zero that ends the signature.
    if (header.size() < 100 || !header.startsWith(QByteArray("SQLite format 3", 16)))
        return false;
    // SQLite keeps the application id at byte 68 and the user version at byte 60, both big-endian.
    // AVersion is set only when the mark matches.
    if (int32_t(BigEndian(header.constData() + 68)) != ApplicationId)
        return false;
    AVersion = int32_t(BigEndian(header.constData() + 60));
    return true;
}

QString TDemoDatabase::ConnectionFileText()
{
    // The database is named by MainFile without a folder, so the same text serves the build folder
    // and the target folder.
    return FileMark + QStringLiteral("\n[Database]\nServerName=%1\nDatabaseName=%2\nDriver=SQLite\nDatabaseFile=%3\n")
                          .arg(ServerName, DatabaseName, MainFile);
}

QString TDemoDatabase::DeploymentFileText(const TDemoData &AData)
{
    // The after-hours hotlines of the contact tile: invented numbers from the ranges kept free
    // for fiction (the United Kingdom's drama numbers, Sweden's 070-17 406 xx).
    return FileMark + QStringLiteral("\n[Deployment]\nMasterUserName=%1\nMasterPassword=%2\n"
                                     "ContactHotline=%3\nContactHotlineRegion2=%4\n")
                          .arg(AData.MasterUserName, AData.MasterPassword, DemoContactHotline,
                               DemoContactHotlineRegion2);
}

TDemoDatabase::TResult TDemoDatabase::Make(const QString &AFolder, const TDemoOptions &AOptions, bool AReset)
{
    if (!QDir().mkpath(AFolder))
        throw Exception(QStringLiteral("TDemoDatabase.Make: The folder %1 could not be created.").arg(AFolder));
    const QDir folder(AFolder);
    // Read this early, a missing demo data file or master value ends the run before any file is
    // replaced.
    const TDemoData data = TDemoData::Read(AOptions.DemoDataFile);
    const QString main = folder.filePath(MainFile);
    const QString autonomous = AutonomousFileOf(main);
    const struct {
        QString Name;
        QString Text;
        mode_t Mode;
    } textFiles[] = {
        {folder.filePath(ConnectionFile), ConnectionFileText(), 0644},
        {folder.filePath(DeploymentFile), DeploymentFileText(data), 0600},
    };

    // Everything is checked before anything is changed.
    const int32_t version = Version(AOptions);
    // Zero cannot pass for current, because Version does not return it.
    int32_t versions[2] = {0, 0};
    bool present[2] = {false, false};
    int index = 0;
    for (const QString &file : {main, autonomous}) {
        // exists() follows links and is false for a dangling one. Counting the link as present
        // makes ReadMark fail on it, so it is refused and not replaced.
        present[index] = QFileInfo::exists(file) || QFileInfo(file).isSymLink();
        if (present[index] && !ReadMark(file, versions[index]))
            throw EDemoDatabaseRefused(QStringLiteral("TDemoDatabase.Make: %1 was not made by this tool; it is left as it is.").arg(file));
        ++index;
    }
    for (const auto &text : textFiles)
        if (TextFileState(text.Name, text.Text, text.Mode) == TTextFileState::Foreign)
            throw EDemoDatabaseRefused(
                QStringLiteral("TDemoDatabase.Make: %1 was not made by this tool; it is left as it is.").arg(text.Name));

    const bool current = present[0] && present[1] && versions[0] == version && versions[1] == version;
    TResult result = TResult::Current;
    if (AReset || !current) {
        // The main file alone decides between the two results, even when only the second file was
        // there.
        result = present[0] ? TResult::Rebuilt : TResult::Created;
        // Builds an interrupted run left behind.
        for (const QFileInfo &stale : folder.entryInfoList({BuildFolderPrefix + u'*'}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks))
            QDir(stale.absoluteFilePath()).removeRecursively();
        // QTemporaryDir removes the folder when it goes out of scope, also when the build raises;
        // the sweep above is for runs that were killed.
        QTemporaryDir build(folder.filePath(BuildFolderPrefix + QStringLiteral("XXXXXX")));
        if (!build.isValid())
            throw Exception(QStringLiteral("TDemoDatabase.Make: No build folder could be made in %1: %2").arg(AFolder, build.errorString()));
        Build(build.path(), AOptions, data, version);
        const QString builtMain = QDir(build.path()).filePath(MainFile);
        // The main file moves last, so a version change cut short between the moves is noticed.
        // Going from version 7 to 9, the folder then holds 7 in the main file and 9 in the other,
        // which is not current, and the next run builds again.
        RemoveJournals(autonomous);
        MoveInto(AutonomousFileOf(builtMain), autonomous);
        if (BetweenMoves)
            BetweenMoves();
        RemoveJournals(main);
        MoveInto(builtMain, main);
    }
    // This also runs when the database was current, and replaces files whose text or mode differs.
    // The result tells of the database only.
    for (const auto &text : textFiles)
        if (TextFileState(text.Name, text.Text, text.Mode) != TTextFileState::Current)
            WriteTextFile(text.Name, text.Text, text.Mode);
    return result;
}
