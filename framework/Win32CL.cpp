/*
 * Reads facts about processes, the machine and program files from /proc, POSIX calls, the
 * environment and ELF headers, and stores variables in an environment.d file. The helpers in the
 * unnamed namespace answer a failed read with an empty value or false, which the public methods
 * turn into a default result. Process lookups build on StatFields and ExeFileNameOf; a program
 * version passes from ElfSection through ParseVersionNotes to GetFileVersion. The constants are
 * the only shared data, and no method needs an earlier call to another.
 */
#include "framework/Win32CL.h"

#include "framework/FileCL.h"

#include "platform/core/Clock.h"
#include "platform/core/Exception.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Section, name and type must equal what ORVANTA_VERSION_NOTE writes. If only one side changes,
// GetFileVersion reports 0.0.0.0.
const QString VersionNoteSection = QStringLiteral(".note.orvanta.version");
const QByteArray VersionNoteName("Orvanta", 8); // with its terminating zero
constexpr uint32_t VersionNoteType = 1;
constexpr int MaxTerminalLength = 15;

QByteArray ReadWholeSmallFile(const QString &path)
{
    // Files in /proc report size 0, yet readAll reads on to their end. ReadAt checks against
    // size() and so cannot serve them.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fields of /proc/<pid>/stat after the command name (which may hold blanks and
// parentheses): the process state is field 0 of the result.
QList<QByteArray> StatFields(int64_t pid)
{
    const QByteArray stat = ReadWholeSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // Searching from the end finds the real closing parenthesis: "7 (a) b) S 1" gives "S" and "1".
    // Field n of the stat line, counted from 1, lands at index n - 3.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    return stat.mid(close + 2).trimmed().split(' ');
}

// The executable's file name of a process: from its executable link where this user may
// read it, else its command name.
QString ExeFileNameOf(int64_t pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (!target.isEmpty()) {
        // Linux adds this 10-character ending to the link once the program file has been removed
        // while the process still runs. Without the cut, a lookup by file name would miss such a
        // process.
        if (target.endsWith(QLatin1String(" (deleted)")))
            target.chop(10);
        return QFileInfo(target).fileName();
    }
    // The kernel keeps at most 15 characters of the command name, so a longer program name arrives
    // shortened here.
    return QString::fromLocal8Bit(ReadWholeSmallFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed());
}

// Reads count bytes at offset, or nothing.
QByteArray ReadAt(QFile &file, qint64 offset, qint64 count)
{
    // A range that passes the end gives nothing rather than a shortened piece. A count of 0 also
    // gives an empty result, which callers cannot tell from a failure.
    if (offset < 0 || count < 0 || offset + count > file.size() || !file.seek(offset))
        return {};
    QByteArray data = file.read(count);
    return data.size() == count ? data : QByteArray();
}

template<typename T>
bool ReadStruct(QFile &file, qint64 offset, T &value)
{
    const QByteArray data = ReadAt(file, offset, sizeof(T));
    if (data.isEmpty())
        return false;
    std::memcpy(&value, data.constData(), sizeof(T));
    return true;
}

// The contents of the section of that name in a 64-bit ELF file of this machine's byte
// order; empty when there is none.
QByteArray ElfSection(QFile &file, const QString &sectionName)
{
    // Limits how much memory a damaged size field can claim, for the name table as well as for the
    // section itself.
    constexpr qint64 MaxSection = 1 << 20;
    Elf64_Ehdr header{};
    // The entry size must match because the section headers are read as an array of Elf64_Shdr.
    // The last test also rejects a header that counts no sections, since no index is below 0.
    if (!ReadStruct(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB
        || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shstrndx >= header.e_shnum)
        return {};
    const auto sectionHeader = [&](int index, Elf64_Shdr &section) {
        return ReadStruct(file, qint64(header.e_shoff) + qint64(index) * sizeof(Elf64_Shdr), section);
    };
    Elf64_Shdr names{};
    if (!sectionHeader(header.e_shstrndx, names) || qint64(names.sh_size) > MaxSection)
        return {};
    const QByteArray nameTable = ReadAt(file, qint64(names.sh_offset), qint64(names.sh_size));
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        // If the name table could not be read, its size is 0, so this test skips each section and
        // the result stays empty.
        if (!sectionHeader(i, section) || section.sh_name >= uint64_t(nameTable.size()))
            continue;
        const char *name = nameTable.constData() + section.sh_name;
        // The length limit keeps the scan inside the table when the last name has no terminating
        // zero.
        if (QLatin1String(name, qstrnlen(name, nameTable.size() - section.sh_name)) != sectionName)
            continue;
        // A SHT_NOBITS section occupies no bytes in the file, so there is nothing to read at its
        // offset. The first section with the right name settles the result, even when it is
        // rejected here.
        if (section.sh_type == SHT_NOBITS || qint64(section.sh_size) > MaxSection)
            return {};
        return ReadAt(file, qint64(section.sh_offset), qint64(section.sh_size));
    }
    return {};
}

// Rounds up to a multiple of 4, the padding of note names and descriptions: 5 becomes 8, and 8
// stays 8.
constexpr uint32_t Align4(uint32_t n)
{
    return (n + 3u) & ~3u;
}

// The version of the first "Orvanta" note of the section; false when there is none.
bool ParseVersionNotes(const QByteArray &notes, TVersionNumber &version)
{
    qsizetype offset = 0;
    while (offset + 12 <= notes.size()) {
        uint32_t sizes[3];
        std::memcpy(sizes, notes.constData() + offset, sizeof(sizes));
        const auto [nameSize, descSize, type] = sizes;
        // With the texts "Release build" and "r4711", a first note has desc at 0 + 12 + 8 = 20.
        // The four numbers fill bytes 20 to 27 and the texts the next 20, so descSize is 28.
        const qsizetype desc = offset + 12 + Align4(nameSize);
        // Align4 wraps round to 0 for sizes near the 32-bit limit. Comparing the raw sizes with
        // the section size rejects those before desc or the next offset is used.
        if (nameSize > uint32_t(notes.size()) || descSize > uint32_t(notes.size())
            || desc + qsizetype(descSize) > notes.size())
            return false;
        if (type == VersionNoteType && notes.mid(offset + 12, nameSize) == VersionNoteName && descSize >= 8) {
            uint16_t numbers[4];
            std::memcpy(numbers, notes.constData() + desc, sizeof(numbers));
            version.V1 = numbers[0];
            version.V2 = numbers[1];
            version.V3 = numbers[2];
            version.V4 = numbers[3];
            // Zero padding after the second text can add empty pieces to the split, so only the
            // first two are read.
            const QList<QByteArray> texts = notes.mid(desc + 8, descSize - 8).split('\0');
            version.Comments = texts.size() > 0 ? QString::fromUtf8(texts.at(0)) : QString();
            version.SubVersionRevision = texts.size() > 1 ? QString::fromUtf8(texts.at(1)) : QString();
            return true;
        }
        offset = desc + Align4(descSize);
    }
    return false;
}

bool IsEnvironmentName(const QString &name)
{
    if (name.isEmpty() || name.at(0).isDigit())
        return false;
    // QChar also counts letters outside ASCII as letters, hence the test below 128. Excluding "="
    // keeps the name from ending early in the stored line.
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_';
    });
}

// The folder of APath as a place to create a file in ("./" for a bare name).
QString FolderForProbe(const QString &APath)
{
    const QString path = TFileCL::InternalPath(APath);
    // Everything after the last slash is dropped: "/data/out" gives "/data/", while "/data/out/"
    // stays whole.
    const QString folder = path.left(path.lastIndexOf(u'/') + 1);
    return folder.isEmpty() ? QStringLiteral("./") : folder;
}

} // namespace

QString TWin32CL::GetModuleName()
{
    return TFileCL::ModuleFileName(nullptr);
}

TDateTime TWin32CL::GetApplicationStartTime(int64_t hProcess)
{
    try {
        const int64_t pid = hProcess == 0 ? ::getpid() : hProcess;
        const QList<QByteArray> fields = StatFields(pid);
        // Field 22 of the stat line (19 after the command name): clock ticks since boot.
        constexpr int StartTimeField = 19;
        if (fields.size() <= StartTimeField)
            return TDateTime();
        bool ok = false;
        const qulonglong startTicks = fields.at(StartTimeField).toULongLong(&ok);
        const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
        if (!ok || ticksPerSecond <= 0)
            return TDateTime();
        qint64 bootSeconds = 0;
        for (const QByteArray &line : ReadWholeSmallFile(QStringLiteral("/proc/stat")).split('\n'))
            if (line.startsWith("btime "))
                bootSeconds = line.mid(6).trimmed().toLongLong();
        if (bootSeconds <= 0)
            return TDateTime();
        // Multiplying before dividing keeps fractions of a second: 12345 ticks at 100 per second
        // are 123450 ms after boot. The boot time itself is known only in whole seconds.
        const qint64 msecs = bootSeconds * 1000 + qint64(startTicks) * 1000 / ticksPerSecond;
        return TDateTime::FromQDateTime(QDateTime::fromMSecsSinceEpoch(msecs, Clock().TimeZone()));
    } catch (Exception &e) {
        // The exception is caught by reference and raised again with a bare throw, so callers see
        // the new message and the original exception type.
        e.SetMessage(QStringLiteral("BA/Error on shutdown? ") + e.Message());
        throw;
    }
}

QString TWin32CL::GetSystemUptime()
{
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return UptimeText(0);
    return UptimeText(int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

QString TWin32CL::UptimeText(int64_t AMilliseconds)
{
    // Each remainder removes the larger units first: 90061000 ms gives 1 day, 1 hour, 1 minute and
    // 1 second. Parts of a second are dropped.
    const int64_t days = AMilliseconds / 86400000;
    const int64_t hours = AMilliseconds % 86400000 / 3600000;
    const int64_t minutes = AMilliseconds % 3600000 / 60000;
    const int64_t seconds = AMilliseconds % 60000 / 1000;
    return QStringLiteral("%1 Days %2 Hours %3 Minutes %4 Seconds").arg(days).arg(hours).arg(minutes).arg(seconds);
}

QString TWin32CL::GetUser()
{
    passwd entry{};
    passwd *found = nullptr;
    char buffer[4096];
    // The effective user id decides, not the one that started the process. An entry too large for
    // the buffer fails the call and leads to the USER variable.
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return qEnvironmentVariable("USER");
}

QString TWin32CL::GetCompName()
{
    return QSysInfo::machineHostName();
}

QString TWin32CL::GetTerminal(const QString &LoginTerminal, bool ALocalTerminalName)
{
    if (!LoginTerminal.isEmpty())
        return LoginTerminal;
    if (ALocalTerminalName) {
        const QString configured = qEnvironmentVariable("ORVANTA_TERMINAL").trimmed().toUpper();
        if (!configured.isEmpty() && configured != QLatin1String("LOCALHOST"))
            return configured;
    }
    // The second trim removes a blank that the cut may leave at the end. "frontdesk-pc-01.local"
    // becomes "FRONTDESK-PC-01"; a configured terminal name is not cut.
    const QString host = GetCompName().trimmed().toUpper().left(MaxTerminalLength).trimmed();
    return host.isEmpty() ? QStringLiteral("DEFAULT") : host;
}

TVersionNumber TWin32CL::GetFileVersion(const QString &AFileName)
{
    TVersionNumber version;
    const QString name = TFileCL::InternalPath(AFileName);
    QFile file(name);
    // Testing for a regular file before opening keeps a pipe from blocking the call.
    if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly))
        return version;
    TVersionNumber found;
    if (ParseVersionNotes(ElfSection(file, VersionNoteSection), found))
        version = found;
    return version;
}

QString TWin32CL::GetGlobalUniqueIdentifier()
{
    const QUuid uuid = QUuid::createUuid();
    if (uuid.isNull())
        return QString();
    // Id128 gives 32 digits without braces or dashes. In a random UUID the 13th digit is the fixed
    // version number, so 60 of the 64 bits kept here vary.
    return QString::fromLatin1(uuid.toByteArray(QUuid::Id128).left(16)).toUpper();
}

TProcessEntry32 TWin32CL::ProcessEntryFromHandle(int64_t AHandle)
{
    TProcessEntry32 entry;
    const QList<QByteArray> fields = StatFields(AHandle);
    // After the command name: state, parent id (1), ..., number of threads (17).
    constexpr int ParentField = 1;
    constexpr int ThreadsField = 17;
    // One size check covers both indices, as ParentField is the smaller. A process that has ended
    // yields no fields and leaves the entry at its defaults.
    if (AHandle <= 0 || fields.size() <= ThreadsField)
        return entry;
    entry.th32ProcessID = AHandle;
    entry.th32ParentProcessID = fields.at(ParentField).toLongLong();
    entry.cntThreads = fields.at(ThreadsField).toInt();
    entry.szExeFile = ExeFileNameOf(AHandle);
    return entry;
}

int64_t TWin32CL::HandleFromExeFileName(const QString &AFileName)
{
    QList<int64_t> pids;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int64_t pid = name.toLongLong(&ok);
        if (ok)
            pids.append(pid);
    }
    // The folder listing is ordered as text, where "10" comes before "9"; sorting the numbers
    // makes the lowest id win.
    std::sort(pids.begin(), pids.end());
    for (const int64_t pid : pids) {
        struct stat st{};
        // A process may end between the listing and this call; stat then fails and the id is
        // skipped. The calling process is not excluded from the search.
        if (::stat(QByteArray("/proc/" + QByteArray::number(qlonglong(pid))).constData(), &st) != 0
            || st.st_uid != ::getuid())
            continue;
        if (ExeFileNameOf(pid).compare(AFileName, Qt::CaseInsensitive) == 0)
            return pid;
    }
    return 0;
}

bool TWin32CL::SetEnvironmentVariable(const QString &AName, const QString &AValue, bool User)
{
    // The environment.d reader expands "$" and "\" sequences and ends a value at a line end.
    if (!IsEnvironmentName(AName) || AValue.contains(u'\n') || AValue.contains(u'\r') || AValue.contains(u'$')
        || AValue.contains(u'\\'))
        return false;
    const QString folder = User ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                          + QStringLiteral("/environment.d")
                                    : QStringLiteral("/etc/environment.d");
    const QString fileName = folder + QStringLiteral("/orvanta.conf");
    QStringList lines;
    QFile existing(fileName);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        lines = QString::fromUtf8(existing.readAll()).split(u'\n', Qt::SkipEmptyParts);
        existing.close();
    }
    const QString prefix = AName + u'=';
    // The "=" in the prefix protects longer names: setting HOST leaves a HOSTNAME line alone.
    // Other lines are kept, and the new one goes last.
    lines.removeIf([&](const QString &line) { return line.startsWith(prefix); });
    lines.append(prefix + AValue);
    if (!QDir().mkpath(folder))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    // QSaveFile replaces the old file only on a successful commit, which also reports earlier
    // write errors. The running process is changed after that, so a failure leaves both as they
    // were.
    if (!file.commit())
        return false;
    qputenv(AName.toLocal8Bit().constData(), AValue.toLocal8Bit());
    return true;
}

QString TWin32CL::ExpandEnvironmentVars(const QString &Str)
{
    QString result;
    qsizetype i = 0;
    while (i < Str.size()) {
        const qsizetype open = Str.indexOf(u'%', i);
        const qsizetype close = open < 0 ? -1 : Str.indexOf(u'%', open + 1);
        if (close < 0) {
            result += Str.mid(i);
            break;
        }
        result += Str.mid(i, open - i);
        const QString name = Str.mid(open + 1, close - open - 1);
        if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
            // Continuing behind the closing "%" means that a "%" inside the inserted value is not
            // expanded again.
            result += qEnvironmentVariable(name.toLocal8Bit().constData());
            i = close + 1;
        } else {
            // Not a reference: the closing "%" may open the next one.
            result += Str.mid(open, close - open);
            // With USER set to "anna" and no variable named " of ", "50% of %USER%" first yields
            // "50% of ". The second "%" then opens %USER%, giving "50% of anna".
            i = close;
        }
    }
    return result;
}

bool TWin32CL::HasWriteAccess(const QString &APath)
{
    const QString folder = FolderForProbe(APath);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QString probe = folder + QString::number(QRandomGenerator::system()->generate()) + QStringLiteral(".tmp");
        const QByteArray encoded = QFile::encodeName(probe);
        // O_EXCL refuses an existing file, so the unlink below removes only what this call
        // created. A name clash is tried again, up to ten times in all; other errors end the probe
        // at once.
        const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        ::close(fd);
        return ::unlink(encoded.constData()) == 0;
    }
    return false;
}

bool TWin32CL::IsDebuggerAttached()
{
    // The kernel reports tracer id 0 when nothing traces the process; an unreadable status file
    // also counts as not attached.
    for (const QByteArray &line : ReadWholeSmallFile(QStringLiteral("/proc/self/status")).split('\n'))
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toLongLong() != 0;
    return false;
}

void TWin32CL::RaiseLastOSError(const QString &, const QString &, const QString &, const QString &, const QString &)
{
}
