/*
 * Keeps registry-style keys and values as sections and entries of one INI file. OpenKey resolves a
 * path to a section name, and the value methods then work on that section. Reads go through
 * Snapshot, which parses the file again when its identity has changed. Changes go through
 * LockedChange, which ignores the snapshot, edits a fresh copy under the file lock and replaces
 * the file.
 */
#include "platform/os/Registry.h"

#include "platform/core/IniFile.h"
#include "platform/core/StrUtils.h"
#include "platform/core/StringList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <limits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString DefaultValueIdent = QStringLiteral("@");

bool IsSeparator(QChar c) { return c == u'\\' || c == u'/'; }

bool HasLineBreak(const QString &s) { return s.contains(u'\r') || s.contains(u'\n'); }

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Creates the folders of Path that are missing, each with mode 0700.
void EnsureFolder(const QString &path)
{
    // The recursion ends at the first folder that exists and creates the missing ones on the way
    // back: with "/home/u" present, "/home/u/.config/Orvanta" makes ".config" and then "Orvanta".
    // Another process may create one in between, hence EEXIST passes.
    if (path.isEmpty() || QFileInfo(path).isDir())
        return;
    // The parent of "/" is "/" itself, so an empty path is passed to end the recursion.
    EnsureFolder(QFileInfo(path).path() == path ? QString() : QFileInfo(path).path());
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throw ERegistryException(
            QStringLiteral("The registry folder \"%1\" cannot be created (%2).").arg(path, SystemError(errno)));
}

// The write lock of the registry file: flock(LOCK_EX) on "<file>.lock", held for the object's
// life.
class TWriteLock
{
public:
    // Locks a separate file because replacing the registry file gives it a new inode, and a lock
    // on the old one would exclude nobody. The lock belongs to this descriptor, so a second
    // TWriteLock on the same file waits even within one thread.
    explicit TWriteLock(const QString &fileName)
    {
        const QString path = fileName + QStringLiteral(".lock");
        const QByteArray native = QFile::encodeName(path);
        do {
            m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        } while (m_fd < 0 && errno == EINTR);
        if (m_fd < 0)
            throw ERegistryException(
                QStringLiteral("The registry lock \"%1\" cannot be opened (%2).").arg(path, SystemError(errno)));
        int result;
        do {
            result = ::flock(m_fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            // close may overwrite errno, so it is kept for the message.
            const int error = errno;
            ::close(m_fd);
            throw ERegistryException(
                QStringLiteral("The registry lock \"%1\" cannot be taken (%2).").arg(path, SystemError(error)));
        }
    }
    ~TWriteLock() { ::close(m_fd); }
    TWriteLock(const TWriteLock &) = delete;
    TWriteLock &operator=(const TWriteLock &) = delete;

private:
    int m_fd = -1;
};

// Creates the registry file empty with mode 0600 when it is missing, so that its atomic
// replacement keeps that mode.
void EnsureFile(const QString &fileName)
{
    int fd;
    do {
        // Without O_TRUNC or O_EXCL an existing file keeps its content and mode.
        fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw ERegistryException(
            QStringLiteral("The registry file \"%1\" cannot be created (%2).").arg(fileName, SystemError(errno)));
    ::close(fd);
}

// The text stored for Value: within double quotes when it would otherwise not read back
// unchanged (blanks at an end are trimmed, one pair of enclosing quotes is removed).
QString StoredValue(const QString &value)
{
    // A value that already has its own quotes, such as "a", is stored as ""a"", and reading strips
    // the outer pair. A lone quote character has size 1 and is stored as it is.
    const bool enclosed = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'')
                          && value.back() == value.front();
    if (enclosed || Trim(value).size() != value.size())
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

// True when Text is decimal: an optional "-" and at least one digit.
bool IsDecimal(const QString &text)
{
    // A lone "-" has start 1 and size 1 and is refused, as is the empty text; "-12" passes.
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    if (text.size() <= start)
        return false;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

// The stored name of the value Name for reading: "@" for the default value; empty for the name
// "@", which no value has.
QString ReadIdent(const QString &name)
{
    if (name.isEmpty())
        return DefaultValueIdent;
    return name == DefaultValueIdent ? QString() : name;
}

bool SectionIsOrIsBelow(const QString &candidate, const QString &section)
{
    if (candidate.compare(section, Qt::CaseInsensitive) == 0)
        return true;
    // The separator test keeps siblings apart: for the section "Software\Orv", the candidate
    // "Software\Orvanta" has "a" at index 12 and fails, while "Software\Orv\Db" has the separator
    // there and passes.
    return candidate.size() > section.size() && candidate[section.size()] == u'\\'
           && QStringView(candidate).left(section.size()).compare(section, Qt::CaseInsensitive) == 0;
}

bool SectionExistsIn(const TCustomIniFile &ini, const QString &section)
{
    if (section.isEmpty())
        return true; // the root
    TStringList sections;
    ini.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        if (SectionIsOrIsBelow(sections[i], section))
            return true;
    }
    return false;
}

} // namespace

TRegistry::TRegistry() : m_fileName(DefaultFileName()) {}

// Defined here because the header merely declares TMemIniFile, and destroying the unique_ptr needs
// the full type.
TRegistry::~TRegistry() = default;

QString TRegistry::DefaultFileName()
{
    const QString overridden = qEnvironmentVariable("ORVANTA_REGISTRY");
    if (!overridden.isEmpty())
        return overridden;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config) + QStringLiteral("/Orvanta/registry.ini");
}

void TRegistry::SetRootKey(HKEY key)
{
    // A refused root throws before CloseKey, so the open key stays open.
    if (key != HKEY_CURRENT_USER)
        throw ERegistryException(QStringLiteral("Only the current user's registry is available."));
    CloseKey();
}

QString TRegistry::ResolveKey(const QString &key) const
{
    const bool absolute = !key.isEmpty() && IsSeparator(key.front());
    QStringList parts;
    if (!absolute && m_keyOpen && !m_currentPath.isEmpty())
        parts.append(m_currentPath);
    // The loop runs one step past the last character so that the final part is added too. With
    // "Software\Orvanta" open, "Db//Main/" becomes "Software\Orvanta\Db\Main". An empty key gives
    // the open key, and "/" alone gives the empty name of the root.
    qsizetype start = 0;
    for (qsizetype i = 0; i <= key.size(); ++i) {
        if (i == key.size() || IsSeparator(key[i])) {
            if (i > start)
                parts.append(key.mid(start, i - start));
            start = i + 1;
        }
    }
    return parts.join(u'\\');
}

QString TRegistry::CheckedIdent(const QString &name) const
{
    if (name.isEmpty())
        return DefaultValueIdent;
    // In an INI line "=" ends a name, ";" starts a comment and "[" a section, so such names would
    // read back as something else. ReadIdent makes "@" look missing; a write throws instead.
    const QString trimmed = Trim(name);
    if (HasLineBreak(name) || name.contains(u'=') || trimmed != name || name.startsWith(u';')
        || name.startsWith(u'[') || name == DefaultValueIdent)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1': the name is not allowed").arg(name));
    return name;
}

bool TRegistry::SectionExists(const QString &section) const
{
    return SectionExistsIn(Snapshot(), section);
}

const TMemIniFile &TRegistry::Snapshot() const
{
    struct stat st {};
    std::array<int64_t, 5> identity{};
    // The identity is taken before parsing. If the file is replaced in between, newer content is
    // kept under the old identity and merely parsed again next time; the other order could keep
    // old content under the new identity. The returned reference holds until a later call parses
    // again.
    if (::stat(QFile::encodeName(m_fileName).constData(), &st) == 0)
        identity = {static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino),
                    static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                    static_cast<int64_t>(st.st_mtim.tv_nsec)};
    if (!m_snapshot || identity != m_snapshotIdentity) {
        m_snapshot = std::make_unique<TMemIniFile>(m_fileName);
        m_snapshotIdentity = identity;
    }
    return *m_snapshot;
}

template <typename Change>
bool TRegistry::LockedChange(Change &&change)
{
    // The lock file needs its folder first, and the registry is read after locking so that another
    // process's change is not overwritten. The change must not call a method that locks again, as
    // that would wait forever.
    EnsureFolder(QFileInfo(m_fileName).path());
    TWriteLock lock(m_fileName);
    TMemIniFile ini(m_fileName); // read again under the lock
    if (!change(ini))
        return false;
    // Comes after the change was accepted, so a declined one creates no registry file.
    EnsureFile(m_fileName);
    try {
        ini.UpdateFile();
    } catch (const EIniFileException &e) {
        throw ERegistryException(e.Message());
    }
    return true;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString section = ResolveKey(key);
    if (!SectionExists(section)) {
        if (!canCreate)
            return false;
        if (HasLineBreak(section) || section.contains(u']') || Trim(section) != section)
            throw ERegistryException(QStringLiteral("Failed to create key %1: the name is not allowed").arg(key));
        LockedChange([&](TCustomIniFile &ini) {
            // The test above ran without the lock, so another process may have created the key
            // meanwhile; it is then opened as it is.
            if (SectionExistsIn(ini, section))
                return false;
            // A section is added by its first key; the key goes again and the header stays.
            ini.WriteString(section, DefaultValueIdent, QString());
            ini.DeleteKey(section, DefaultValueIdent);
            return true;
        });
    }
    // Set after everything that can throw or return false, so a failed open keeps the previous
    // key.
    m_currentPath = section;
    m_keyOpen = true;
    m_readOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    const QString section = ResolveKey(key);
    if (!SectionExists(section))
        return false;
    m_currentPath = section;
    m_keyOpen = true;
    m_readOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_currentPath.clear();
    m_keyOpen = false;
    m_readOnly = false;
}

bool TRegistry::KeyExists(const QString &key) const { return SectionExists(ResolveKey(key)); }

bool TRegistry::ValueExists(const QString &name) const
{
    const QString ident = ReadIdent(name);
    // An empty m_currentPath also stands for the open root, so m_keyOpen has to tell whether a key
    // is open.
    if (!m_keyOpen || ident.isEmpty())
        return false;
    return Snapshot().ValueExists(m_currentPath, ident);
}

QString TRegistry::ReadString(const QString &name) const
{
    const QString ident = ReadIdent(name);
    if (!m_keyOpen || ident.isEmpty())
        return QString();
    return Snapshot().ReadString(m_currentPath, ident, QString());
}

int TRegistry::ReadInteger(const QString &name) const
{
    const QString ident = ReadIdent(name);
    if (m_keyOpen && !ident.isEmpty()) {
        // Both calls use one snapshot, so a replaced file cannot come between the test and the
        // read.
        const TMemIniFile &ini = Snapshot();
        if (ini.ValueExists(m_currentPath, ident)) {
            const QString text = ini.ReadString(m_currentPath, ident, QString());
            bool ok = false;
            // Too many digits for qlonglong leave ok false, and "2147483648" parses but exceeds
            // int; both reach the exception below, as non-decimal text does.
            const qlonglong value = IsDecimal(text) ? text.toLongLong(&ok, 10) : 0;
            if (ok && value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
                return static_cast<int>(value);
        }
    }
    throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    // The checks come before LockedChange, so a refused write neither waits for the lock nor
    // creates files.
    if (!m_keyOpen || m_readOnly)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    const QString ident = CheckedIdent(name);
    if (HasLineBreak(value))
        throw ERegistryException(
            QStringLiteral("Failed to set data for '%1': the value holds a line break").arg(name));
    const QString stored = StoredValue(value);
    LockedChange([&](TCustomIniFile &ini) {
        ini.WriteString(m_currentPath, ident, stored);
        return true;
    });
}

void TRegistry::WriteInteger(const QString &name, int value) { WriteString(name, QString::number(value)); }

bool TRegistry::DeleteValue(const QString &name)
{
    const QString ident = ReadIdent(name);
    // Unlike WriteString, a key opened read-only gives false here, not an exception.
    if (!m_keyOpen || m_readOnly || ident.isEmpty())
        return false;
    return LockedChange([&](TCustomIniFile &ini) {
        // Tested under the lock, so a value that another process has just deleted gives false and
        // the file is not rewritten.
        if (!ini.ValueExists(m_currentPath, ident))
            return false;
        ini.DeleteKey(m_currentPath, ident);
        return true;
    });
}
