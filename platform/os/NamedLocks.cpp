/*
 * Provides exclusion between processes through flock on files in the runtime folder: a named lock
 * uses one file, a set of instance slots one file per slot number. EncodeLockName turns the name
 * into a file name, then TakeLockFile opens and locks it without waiting. The open descriptor is
 * the lock, so m_fd keeps it until Release or the destructor closes it. The files stay behind, and
 * a leftover file locks nothing.
 */
#include "platform/os/NamedLocks.h"

#include "platform/core/Clock.h"
#include "platform/os/RuntimeFolder.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr qsizetype MaxEncodedName = 180;
// A shortened name fits the limit exactly: 115 characters, "~" and the 64 hex digits of SHA-256
// make 180.
constexpr qsizetype ShortenedPrefix = 115;

bool IsPlain(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '{'
           || c == '}' || c == '-' || c == '_' || c == '.';
}

// Opens (creating it 0600 when missing) the lock file, close-on-exec, never through a symbolic
// link.
int OpenLockFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do {
        fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw ENamedLockError(QStringLiteral("The lock file \"%1\" cannot be opened (%2).")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    return fd;
}

// Takes flock(LOCK_EX | LOCK_NB) on Fd; false when another holder has it.
bool TryLock(int fd, const QString &path)
{
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    const int error = errno;
    throw ENamedLockError(QStringLiteral("The lock file \"%1\" cannot be locked (%2).")
                              .arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

void CloseLockFile(int &fd)
{
    if (fd >= 0) {
        ::close(fd); // closing the last descriptor drops the flock
        fd = -1;
    }
}

// Opens and locks Path; the descriptor, or -1 when another holder has the lock.
int TakeLockFile(const QString &path)
{
    int fd = OpenLockFile(path);
    try {
        if (TryLock(fd, path))
            return fd;
    } catch (...) {
        CloseLockFile(fd);
        throw;
    }
    CloseLockFile(fd);
    return -1;
}

} // namespace

// Escapes each byte that is not plain as "%" and two hex digits: "a/b" becomes "a%2Fb". A leading
// dot is escaped too, so ".." gives "%2E." and cannot name a folder. "~" is not plain, so an
// unescaped one occurs only in shortened names.
QString EncodeLockName(const QString &name)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = name.toUtf8();
    QString encoded;
    encoded.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (IsPlain(c) && !(i == 0 && c == '.')) {
            encoded += QLatin1Char(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            encoded += QLatin1Char('%');
            encoded += QLatin1Char(hex[byte >> 4]);
            encoded += QLatin1Char(hex[byte & 0xF]);
        }
    }
    if (encoded.size() <= MaxEncodedName)
        return encoded;
    qsizetype cut = ShortenedPrefix;
    // Never cut inside an escape: a "%" in the last two places of the prefix starts one.
    for (qsizetype back = 1; back <= 2; ++back) {
        if (encoded[cut - back] == u'%') {
            cut -= back;
            break;
        }
    }
    // The digest covers the whole name, so long names that share a prefix still get different
    // files.
    const QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex();
    return encoded.left(cut) + QLatin1Char('~') + QString::fromLatin1(digest);
}

TNamedLock::TNamedLock(const QString &name) : m_name(name) {}

TNamedLock::~TNamedLock() { Release(); }

// Does not wait. The flock belongs to the open file, so a second object with the same name is
// refused even within one process.
bool TNamedLock::TryAcquire()
{
    if (m_held)
        return true;
    // An empty name is held without a file and excludes nobody; m_fd stays -1.
    if (m_name.isEmpty()) {
        m_held = true;
        return true;
    }
    m_fd = TakeLockFile(TRuntimeFolder::SubFolder(QStringLiteral("locks")) + QLatin1Char('/')
                        + EncodeLockName(m_name));
    m_held = m_fd >= 0;
    return m_held;
}

void TNamedLock::Release()
{
    CloseLockFile(m_fd);
    m_held = false;
}

TInstanceSlots::TInstanceSlots(const QString &name, int count) : m_name(name), m_count(count)
{
    if (count < 1)
        throw ENamedLockError(
            QStringLiteral("The instance slots \"%1\" cannot be made: the count %2 is below 1.").arg(name).arg(count));
}

TInstanceSlots::~TInstanceSlots() { Release(); }

// Call only while no slot is held: m_fd is overwritten, with -1 when another holder has the slot.
bool TInstanceSlots::TryTake(int slot)
{
    const QString path = TRuntimeFolder::SubFolder(QStringLiteral("slots")) + QLatin1Char('/')
                         + EncodeLockName(m_name) + QLatin1Char('.') + QString::number(slot);
    m_fd = TakeLockFile(path);
    return m_fd >= 0;
}

// Takes the lowest free slot, repeating the pass until the timeout. The clock is checked after a
// full pass, so a timeout of 0 still tries each slot once.
std::optional<int> TInstanceSlots::Acquire(int64_t timeoutMs)
{
    if (m_slot)
        return m_slot;
    if (m_name.isEmpty()) {
        m_slot = 0;
        return m_slot;
    }
    const int64_t start = GetTickCount64();
    for (;;) {
        for (int slot = 0; slot < m_count; ++slot) {
            if (TryTake(slot)) {
                m_slot = slot;
                return m_slot;
            }
        }
        const int64_t elapsed = GetTickCount64() - start;
        if (elapsed >= timeoutMs)
            return std::nullopt;
        // The last sleep is cut to the time left, and one more pass follows it before giving up.
        Sleep(std::min(PollInterval, timeoutMs - elapsed));
    }
}

void TInstanceSlots::Release()
{
    CloseLockFile(m_fd);
    m_slot.reset();
}
