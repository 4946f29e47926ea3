#include "framework/FileCL.h"

#include "framework/FileCL_Process.h"

#include "platform/core/Clock.h"
#include "platform/core/Exception.h"
#include "platform/core/StrUtils.h"
#include "platform/core/StringList.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

const QString ExeFilesFolderName = QStringLiteral("QVtemp");
const QString TmpFilePrefix = QStringLiteral("uis");

// Regular files (links to them included), hidden ones too; not pipes, sockets or devices.
constexpr QDir::Filters AnyFile = QDir::Files | QDir::Hidden;
constexpr QDir::Filters AnyEntry = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
// Sub-folders to descend into: links to folders are not followed, so a link loop cannot
// make a walk endless.
constexpr QDir::Filters SubFolders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks;

QString FolderOf(const QString &path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

QString NameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString WithoutTrailingDelimiter(const QString &path)
{
    return path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path;
}

QString WithTrailingDelimiter(const QString &path)
{
    return path.isEmpty() || path.endsWith(u'/') ? path : path + u'/';
}

bool HasWildcard(const QString &name)
{
    return name.contains(u'*') || name.contains(u'?');
}

// A name filter for QDir that knows only the wildcards * and ?: brackets stand for
// themselves, and "*.*" matches names without an extension too.
QStringList WildcardFilter(const QString &AMask)
{
    if (AMask == QLatin1String("*.*"))
        return {QStringLiteral("*")};
    QString filter;
    for (const QChar c : AMask) {
        if (c == u'[')
            filter += QStringLiteral("[[]");
        else if (c == u']')
            filter += QStringLiteral("[]]");
        else
            filter += c;
    }
    return {filter};
}

// The names in the folder of APattern that match its last part (which may hold * and ?,
// matched without regard to case), in name order, and the folder as the pattern gave it.
QStringList MatchingNames(const QString &APattern, QDir::Filters AFilters, QString &AFolder)
{
    AFolder = FolderOf(APattern);
    const QString mask = NameOf(APattern);
    if (mask.isEmpty())
        return {};
    const QDir dir(AFolder.isEmpty() ? QStringLiteral(".") : AFolder);
    return dir.entryList(WildcardFilter(mask), AFilters, QDir::Name);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray Encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Whether the file can be opened for reading. Opened without blocking, so that a named
// pipe without a writer does not hang the caller.
bool CanOpenForReading(const QString &path)
{
    const int fd = ::open(Encoded(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// The file's lock holders as /proc/locks lists them: any lock counts.
bool HasLockHolder(const QString &path)
{
    struct stat st{};
    if (::stat(Encoded(path).constData(), &st) != 0)
        return false;
    const QString key = QStringLiteral("%1:%2:%3")
                            .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                            .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                            .arg(static_cast<qulonglong>(st.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QStringList lines = QString::fromLatin1(locks.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        QStringList fields = line.simplified().split(u' ');
        fields.removeAll(QStringLiteral("->")); // a waiter for the lock of the line above
        if (fields.size() > 5 && fields.at(5).compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The DOS date and time of a local date-time, 0 outside the years DOS dates can hold.
int32_t DosDateTime(const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    if (d.year() < 1980 || d.year() > 2107)
        return 0;
    const uint32_t date = ((d.year() - 1980) << 9) | (d.month() << 5) | d.day();
    const uint32_t time = (t.hour() << 11) | (t.minute() << 5) | (t.second() / 2);
    return static_cast<int32_t>((date << 16) | time);
}

// Applies AOperation to every file matching ASource with the target rule of CopyFiles.
template<typename Operation>
bool ForEachMatchingFile(const QString &ASource, const QString &ADestination, Operation AOperation)
{
    const QString source = TFileCL::InternalPath(ASource);
    const QString destination = TFileCL::InternalPath(ADestination);
    const bool destinationIsFile = !NameOf(destination).isEmpty();
    QString folder;
    const QStringList names = MatchingNames(source, AnyFile, folder);
    // One named file that is not there is a failed copy, not an empty success.
    bool ok = !names.isEmpty() || HasWildcard(NameOf(source));
    for (const QString &name : names) {
        const QString target = destinationIsFile ? destination : destination + name;
        if (!AOperation(folder + name, target))
            ok = false;
    }
    return ok;
}

// Copies a folder tree; links are copied as links. False at the first entry that cannot
// be copied.
bool CopyTree(const QString &ASource, const QString &ATarget)
{
    if (!QDir().mkpath(ATarget))
        return false;
    const QDir source(ASource);
    for (const QFileInfo &entry : source.entryInfoList(AnyEntry, QDir::Name)) {
        const QString target = ATarget + u'/' + entry.fileName();
        bool copied = false;
        if (entry.isSymLink()) {
            char link[4096];
            const ssize_t length = ::readlink(Encoded(entry.filePath()).constData(), link, sizeof(link));
            copied = length > 0 && length < ssize_t(sizeof(link))
                     && ::symlink(QByteArray(link, length).constData(), Encoded(target).constData()) == 0;
        } else if (entry.isDir()) {
            copied = CopyTree(entry.filePath(), target);
        } else if (entry.isFile()) {
            copied = QFile::copy(entry.filePath(), target);
        }
        if (!copied)
            return false;
    }
    return true;
}

// Moves a folder, across file systems by copying it first; on failure the source stays as
// it was and nothing is left at the target.
bool MoveTree(const QString &ASource, const QString &ATarget)
{
    if (QDir().rename(ASource, ATarget))
        return true;
    if (!CopyTree(ASource, ATarget)) {
        QDir(ATarget).removeRecursively();
        return false;
    }
    return QDir(ASource).removeRecursively();
}

// A free name for AName inside AFolder: AName, else "AName (2)", "AName (3)", ...
QString FreeNameIn(const QString &AFolder, const QString &AName)
{
    QString candidate = AFolder + u'/' + AName;
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = QStringLiteral("%1/%2 (%3)").arg(AFolder, AName).arg(n);
    return candidate;
}

// The per-user temporary folder, made and checked: a real folder owned by this user that
// no one else may enter.
QString MakeUserTempFolder()
{
    const QString path = WithoutTrailingDelimiter(QDir::tempPath()) + QStringLiteral("/orvanta-temp-")
                         + QString::number(::getuid());
    const QByteArray encoded = Encoded(path);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        throw EOSError(QStringLiteral("Cannot create the temporary folder %1: %2").arg(path, ErrnoText(errno)));
    struct stat st{};
    if (::lstat(encoded.constData(), &st) != 0)
        throw EOSError(QStringLiteral("Cannot read the temporary folder %1: %2").arg(path, ErrnoText(errno)));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw EOSError(QStringLiteral("The temporary folder %1 is not a folder of this user").arg(path));
    if ((st.st_mode & 077) != 0 && ::chmod(encoded.constData(), 0700) != 0)
        throw EOSError(QStringLiteral("Cannot protect the temporary folder %1: %2").arg(path, ErrnoText(errno)));
    return path + u'/';
}

QString InstallationPrefix()
{
    const QString app = TFileCL::AppPath();
    return NameOf(app) == QLatin1String("bin") ? WithoutTrailingDelimiter(FolderOf(app)) : app;
}

void ServeEventsOnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

} // namespace

QString TFileCL::InternalPath(const QString &APath)
{
    QString path = APath;
    return path.replace(u'\\', u'/');
}

// --- Existence, times and sizes ---

bool TFileCL::FileExists(const QString &AFileName)
{
    const QString name = InternalPath(AFileName);
    if (name.isEmpty())
        return false;
    const QFileInfo info(name);
    if (info.isFile())
        return true;
    if (info.isDir())
        return false;
    return CanOpenForReading(name);
}

bool TFileCL::FileInUse(const QString &AFileName)
{
    if (!FileExists(AFileName))
        return false;
    const QString name = InternalPath(AFileName);
    // access() rather than an open: closing a descriptor of a file would drop this
    // process's own POSIX record locks on it.
    if (::access(Encoded(name).constData(), R_OK | W_OK) != 0)
        return true;
    return HasLockHolder(name);
}

int32_t TFileCL::FileAge(const QString &AFileName)
{
    const QString name = InternalPath(AFileName);
    if (!FileExists(name) || !CanOpenForReading(name))
        return -1;
    return DosDateTime(QFileInfo(name).lastModified().toTimeZone(Clock().TimeZone()));
}

TDateTime TFileCL::FileStamp(const QString &AFileName)
{
    QString folder;
    const QStringList names = MatchingNames(InternalPath(AFileName), AnyEntry, folder);
    if (names.isEmpty())
        return TDateTime();
    return TDateTime::FromQDateTime(QFileInfo(folder + names.first()).lastModified().toTimeZone(Clock().TimeZone()));
}

int32_t TFileCL::FileSize(const QString &AFileName)
{
    QString folder;
    const QStringList names = MatchingNames(InternalPath(AFileName), AnyEntry, folder);
    if (names.isEmpty())
        return -1;
    return static_cast<int32_t>(std::min<qint64>(QFileInfo(folder + names.first()).size(), INT32_MAX));
}

int64_t TFileCL::FileSizeEx(const QString &AFileName)
{
    const QFileInfo info(InternalPath(AFileName));
    return info.exists() ? info.size() : -1;
}

bool TFileCL::GetFileTimes(const QString &AFileName, TDateTime &ACreationTime, TDateTime &ALastAccessTime,
                           TDateTime &ALastModificationTime)
{
    const QString name = InternalPath(AFileName);
    if (!FileExists(name) || !CanOpenForReading(name))
        return false;
    const QFileInfo info(name);
    QDateTime created = info.birthTime();
    if (!created.isValid())
        created = info.metadataChangeTime();
    const QDateTime accessed = info.lastRead();
    const QDateTime modified = info.lastModified();
    if (!created.isValid() || !accessed.isValid() || !modified.isValid())
        return false;
    ACreationTime = TDateTime::FromQDateTime(created.toUTC());
    ALastAccessTime = TDateTime::FromQDateTime(accessed.toUTC());
    ALastModificationTime = TDateTime::FromQDateTime(modified.toUTC());
    return true;
}

bool TFileCL::FileTimeToDateTime(int64_t AFileTime, TDateTime &ADateTime)
{
    // Days from 1601-01-01 to 1899-12-30.
    constexpr int64_t DaysFrom1601 = 109205;
    if (AFileTime < 0)
        return false;
    const int64_t msecs = AFileTime / 10000 - DaysFrom1601 * int64_t(MSecsPerDay);
    const TDateTime value = MillisecondsToDateTime(msecs);
    if (value.Value() < MinDateTime || value.Value() > MaxDateTime)
        return false;
    ADateTime = value;
    return true;
}

// --- Searching and walking ---

bool TFileCL::FileSearch(const QString &Path, const QString &FileName, bool SubFolders,
                         TStrings *AStrings, bool BreakWhenOneFound)
{
    const QString folder = WithoutTrailingDelimiter(InternalPath(Path));
    const QDir dir(folder);
    bool found = false;
    for (const QString &name : dir.entryList(WildcardFilter(FileName), AnyFile, QDir::Name)) {
        if (AStrings)
            AStrings->Add(folder + u'/' + name);
        found = true;
        if (BreakWhenOneFound)
            return true;
    }
    if (!SubFolders)
        return found;
    for (const QString &sub : dir.entryList(::SubFolders, QDir::Name)) {
        if (FileSearch(folder + u'/' + sub, FileName, true, AStrings, BreakWhenOneFound))
            found = true;
        if (found && BreakWhenOneFound)
            return true;
    }
    return found;
}

bool TFileCL::ScanFolder(const QString &root, const QString &filemask, TStrings *hitlist, bool ScanSubFolders)
{
    const QString folder = WithTrailingDelimiter(InternalPath(root));
    const QDir dir(folder);
    for (const QString &name : dir.entryList(WildcardFilter(filemask), AnyEntry, QDir::Name))
        if (FileExists(folder + name) && hitlist)
            hitlist->Add(folder + name);
    ServeEventsOnMainThread();
    if (ScanSubFolders)
        for (const QString &sub : dir.entryList(::SubFolders, QDir::Name))
            ScanFolder(folder + sub, filemask, hitlist, true);
    return false;
}

void TFileCL::ProcessFilesRecursively(const QString &APath, const TProcessFileProc &AProcessFileProc)
{
    const QString folder = WithoutTrailingDelimiter(InternalPath(APath));
    const QDir dir(folder);
    for (const QString &name : dir.entryList(AnyFile, QDir::Name))
        AProcessFileProc(folder + u'/' + name);
    for (const QString &sub : dir.entryList(::SubFolders, QDir::Name))
        ProcessFilesRecursively(folder + u'/' + sub, AProcessFileProc);
}

QString TFileCL::GetFirstFixedDrive()
{
    if (!QFileInfo(QStringLiteral("/")).isDir())
        throw EInOutError(QStringLiteral("Fixed Drive not found"));
    return QStringLiteral("/");
}

// --- Copying, moving, renaming and deleting ---

bool TFileCL::FileCopy(const QString &SourceFileName, const QString &TargetFileName, bool Overwrite)
{
    const QString source = InternalPath(SourceFileName);
    const QString target = InternalPath(TargetFileName);
    if (QFileInfo::exists(target)) {
        if (!Overwrite || !QFile::remove(target))
            return false;
    }
    return QFile::copy(source, target);
}

bool TFileCL::CopyFiles(const QString &ASource, const QString &ADestination, bool Overwrite)
{
    return ForEachMatchingFile(ASource, ADestination, [Overwrite](const QString &from, const QString &to) {
        if (QFileInfo::exists(to)) {
            if (!Overwrite)
                return false;
            QFile::setPermissions(to, QFile::permissions(to) | QFile::WriteOwner);
            if (!QFile::remove(to))
                return false;
        }
        return QFile::copy(from, to);
    });
}

bool TFileCL::MoveFiles(const QString &ASource, const QString &ADestination)
{
    return ForEachMatchingFile(ASource, ADestination, [](const QString &from, const QString &to) {
        return !QFileInfo::exists(to) && QFile::rename(from, to);
    });
}

bool TFileCL::MoveFolder(const QString &ASource, const QString &ADestination)
{
    const QString source = WithoutTrailingDelimiter(InternalPath(ASource));
    QString target = WithoutTrailingDelimiter(InternalPath(ADestination));
    if (source.isEmpty() || target.isEmpty() || !QFileInfo(source).isDir())
        throw EAbort(QStringLiteral("Operation aborted"));
    if (QFileInfo::exists(target))
        target = FreeNameIn(target, NameOf(source));
    if (!MoveTree(source, target))
        throw EAbort(QStringLiteral("Operation aborted"));
    return true;
}

bool TFileCL::RenameFiles(const QString &From, const QString &Dest)
{
    const QString from = InternalPath(From);
    QString dest = InternalPath(Dest);
    if (!FolderOf(from).isEmpty() && FolderOf(dest).isEmpty())
        dest = FolderOf(from) + dest;
    if (QFileInfo::exists(dest) || QFileInfo(dest).isSymLink())
        return false;
    return QDir().rename(QFileInfo(from).absoluteFilePath(), QFileInfo(dest).absoluteFilePath());
}

bool TFileCL::DeleteFolder(const QString &AFolderName, bool AAllowUndo)
{
    const QString name = WithoutTrailingDelimiter(InternalPath(AFolderName));
    if (name.trimmed().isEmpty())
        return false;
    const QFileInfo info(name);
    if (!info.exists() && !info.isSymLink())
        return false;
    const QString home = QDir(QDir::homePath()).canonicalPath();
    for (const QString &path : {QDir::cleanPath(info.absoluteFilePath()), info.canonicalFilePath()})
        if (path == QLatin1String("/") || path == home)
            return false;
    if (AAllowUndo) {
        // Qt moves the file into the current folder when it cannot set up the user's trash
        // below the data folder, so that folder must exist first.
        const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
            return false;
        return QFile::moveToTrash(name);
    }
    if (info.isDir() && !info.isSymLink())
        return QDir(name).removeRecursively();
    return QFile::remove(name);
}

bool TFileCL::DeleteFolderToRecycleBin(const QString &AFolderName)
{
    return DeleteFolder(AFolderName, true);
}

bool TFileCL::DeleteFileToRecycleBin(const QString &AFileName)
{
    return FileExists(AFileName) && DeleteFolder(AFileName, true);
}

void TFileCL::SaveBytesToFile(const QByteArray &Data, const QString &FileName)
{
    QFile file(InternalPath(FileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()));
    if (file.write(Data) != Data.size() || !file.flush())
        throw EWriteError(QStringLiteral("Stream write error"));
}

// --- Paths ---

QString TFileCL::AppPath()
{
    return WithoutTrailingDelimiter(ModuleFilePath(nullptr));
}

QString TFileCL::ModuleFileName(void *AModuleHandle)
{
    static const QString ownFileName = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (!AModuleHandle)
        return ownFileName;
    link_map *map = nullptr;
    if (::dlinfo(AModuleHandle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return QString();
    // The program itself has an empty name in the link map.
    if (!map->l_name || !*map->l_name)
        return ownFileName;
    return QFileInfo(QFile::decodeName(map->l_name)).absoluteFilePath();
}

QString TFileCL::ModuleFilePath(void *AModuleHandle)
{
    return FolderOf(ModuleFileName(AModuleHandle));
}

QString TFileCL::TempPath()
{
    static const QString path = MakeUserTempFolder();
    return path;
}

QString TFileCL::TempPathNoCashe()
{
    return MakeUserTempFolder();
}

QString TFileCL::TempPathExeFiles()
{
    static const QString path = [] {
        const QString folder = QDir::currentPath() + u'/' + ExeFilesFolderName + u'/';
        QDir().mkpath(folder);
        return folder;
    }();
    return path;
}

QString TFileCL::GetTmpFileName(const QString &AExt, const QString &APath)
{
    const QString folder = APath.isEmpty() ? TempPath() : WithTrailingDelimiter(InternalPath(APath));
    const QByteArray encodedFolder = Encoded(folder);
    if (!QFileInfo(folder).isDir())
        throw EOSError(ErrnoText(QFileInfo::exists(folder) ? ENOTDIR : ENOENT));
    if (::access(encodedFolder.constData(), W_OK | X_OK) != 0)
        throw EOSError(ErrnoText(errno));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint64 random = QRandomGenerator::system()->generate64();
        const QString name = folder + TmpFilePrefix
                             + QStringLiteral("%1").arg(random, 16, 16, QLatin1Char('0')).toUpper() + AExt;
        struct stat st{};
        if (::lstat(Encoded(name).constData(), &st) != 0 && errno == ENOENT)
            return name;
    }
    throw EOSError(ErrnoText(EEXIST));
}

QString TFileCL::SHSpecialFolder(int32_t CSIDL)
{
    const auto writable = [](QStandardPaths::StandardLocation location) {
        return WithoutTrailingDelimiter(QStandardPaths::writableLocation(location));
    };
    switch (CSIDL) {
    case 0:  // desktop
    case 16: // desktop folder
        return writable(QStandardPaths::DesktopLocation);
    case 5: // documents
        return writable(QStandardPaths::DocumentsLocation);
    case 13: // music
        return writable(QStandardPaths::MusicLocation);
    case 14: // videos
        return writable(QStandardPaths::MoviesLocation);
    case 39: // pictures
        return writable(QStandardPaths::PicturesLocation);
    case 20: // fonts
        return writable(QStandardPaths::FontsLocation);
    case 26: // application data
    case 28: // local application data
        return writable(QStandardPaths::GenericDataLocation);
    case 32: // internet cache
        return writable(QStandardPaths::GenericCacheLocation);
    case 35: { // common application data
        const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        return all.size() > 1 ? WithoutTrailingDelimiter(all.at(1)) : QString();
    }
    case 38: // program files
        return InstallationPrefix();
    case 40: // the user's profile
        return writable(QStandardPaths::HomeLocation);
    default:
        return QString();
    }
}

QString TFileCL::ExtractFilePathStripDots(const QString &AFilePath)
{
    const QStringList parts = FolderOf(InternalPath(AFilePath)).split(u'/');
    const qsizetype last = parts.size() - 1; // the empty text after the final delimiter
    QStringList kept;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const bool betweenDelimiters = i > 0 && i < last;
        if (betweenDelimiters && part == QLatin1String("."))
            continue;
        if (betweenDelimiters && part == QLatin1String("..") && !kept.isEmpty() && !kept.last().isEmpty()
            && kept.last() != QLatin1String("..")) {
            kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    return kept.join(u'/');
}

QString TFileCL::BuildFullPath(const QString &ADefaultPath, const QString &ASetupPath, bool Once)
{
    QString folder;
    bool mayCreate = true;
    if (ASetupPath.startsWith(u'/')) {
        folder = WithTrailingDelimiter(InternalPath(ASetupPath));
    } else if (const qsizetype network = ASetupPath.indexOf(QLatin1String("\\\\")); network >= 0) {
        // A network path is only usable where it is mounted under that name; it is not
        // created here.
        folder = WithTrailingDelimiter(InternalPath(ASetupPath.mid(network)));
        mayCreate = false;
    } else if (ASetupPath.isEmpty()) {
        folder = ADefaultPath.isEmpty() ? QString() : BuildFullPath(QString(), ADefaultPath, Once);
    } else {
        const QString relative = ASetupPath.startsWith(u'\\') ? ASetupPath.mid(1) : ASetupPath;
        folder = AppPath() + u'/' + WithTrailingDelimiter(InternalPath(relative));
    }
    if (folder.isEmpty() || QFileInfo(folder).isDir())
        return folder;
    if (mayCreate)
        QDir().mkpath(folder);
    if (QFileInfo(folder).isDir())
        return folder;
    return !Once && !ADefaultPath.isEmpty() ? BuildFullPath(QString(), ADefaultPath, true) : QString();
}

QString TFileCL::BuildFullPath(const QString &ADefaultPath, const QString &ASetupPath, const QString &APathExtension)
{
    const QString folder = BuildFullPath(ADefaultPath, ASetupPath, false);
    if (folder.isEmpty() || APathExtension.isEmpty())
        return folder;
    const QString sub = folder + InternalPath(APathExtension);
    if (!QFileInfo(sub).isDir())
        QDir().mkpath(sub);
    return QFileInfo(sub).isDir() ? WithTrailingDelimiter(sub) : folder;
}

// --- Starting programs ---

bool TFileCL::ExecuteAndWait(const QString &AFileName, const QString &AParameters, int /*nCmdShow*/, bool Wait)
{
    const bool withProgram = !AParameters.isEmpty();
    const QString program = withProgram ? AFileName : QStringLiteral("xdg-open");
    const QString document = withProgram ? AParameters : AFileName;
    const QString ext = UpperCase(QFileInfo(InternalPath(document)).suffix());

    QStringList arguments;
    if (ext == QLatin1String("EML"))
        arguments << QStringLiteral("/eml:") + document;
    else if (ext == QLatin1String("MSG"))
        arguments << QStringLiteral("/f") << document;
    else
        arguments << document;

    int exitCode = 1;
    if (Wait) {
        const FileCLProcess::TRunResult run = FileCLProcess::Run(program, arguments);
        if (run.Outcome == FileCLProcess::TOutcome::NotStarted)
            return false;
        exitCode = run.ExitCode;
    } else if (!FileCLProcess::StartDetached(program, arguments)) {
        return false;
    }
    const bool exitCodeIgnored = ext == QLatin1String("EML") || ext == QLatin1String("MSG")
                                 || ext == QLatin1String("DOCX") || ext == QLatin1String("RTF");
    return exitCodeIgnored || exitCode == 1;
}

bool TFileCL::ExecuteWithDOSOutput(const QString &CommandLine, QString &Output)
{
    const QStringList parts = FileCLProcess::SplitCommandLine(CommandLine);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    if (!parts.isEmpty())
        process.start(parts.first(), parts.mid(1));
    if (parts.isEmpty() || !process.waitForStarted(-1)) {
        Output = QStringLiteral("TFileCL.ExecuteWithDOSOutput: Could not execute command line (") + CommandLine
                 + QStringLiteral(")!");
        return false;
    }
    process.waitForFinished(-1);
    Output = QString::fromLocal8Bit(process.readAll());
    return true;
}

bool TFileCL::WinExecAndWait32(const QString &FileName, int /*Visibility*/, int &ReturnCode, int Timeout)
{
    const QStringList parts = FileCLProcess::SplitCommandLine(FileName);
    if (parts.isEmpty()) {
        ReturnCode = ENOENT;
        return false;
    }
    const FileCLProcess::TRunResult run = FileCLProcess::Run(parts.first(), parts.mid(1), Timeout);
    switch (run.Outcome) {
    case FileCLProcess::TOutcome::Finished:
        ReturnCode = run.ExitCode;
        return true;
    case FileCLProcess::TOutcome::NotStarted:
        ReturnCode = run.StartError;
        return false;
    case FileCLProcess::TOutcome::TimedOut:
    case FileCLProcess::TOutcome::QuitRequested:
        return false;
    }
    return false;
}

bool TFileCL::ExecuteDosCommandAndWait(const QString &cmdline, bool hidden, int &ExitCode, int Timeout)
{
    return WinExecAndWait32(cmdline, hidden ? 0 : 1, ExitCode, Timeout);
}
