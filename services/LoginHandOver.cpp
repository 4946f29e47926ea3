/*
 * Passes a credential from one process to another through a file whose random name, the token, is
 * all the two sides share. Deposit first sweeps out old files, then writes a new one and answers
 * its name. Take opens that file, removes the name, checks owner, mode, size and age through the
 * open descriptor, and parses the text last. Withdraw deletes a file whose reader never came. No
 * state is held in memory: the folder is the link between the calls, and IsToken is tested before
 * a caller's token becomes part of a path.
 */
#include "services/LoginHandOver.h"

#include "services/LoginParameters.h"

#include "platform/core/Clock.h"
#include "platform/os/RuntimeFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LoginHandOver {
namespace {

const QByteArray Magic = QByteArrayLiteral("ORVANTA-HANDOVER-1");
// Keep this a multiple of 8: Deposit draws TokenDigits / 8 random words and prints eight digits
// for each, so 32 gives 4 words.
constexpr int TokenDigits = 32;
// A deposit holds two short texts; anything bigger is no deposit of ours.
constexpr qint64 MaxFileSize = 64 * 1024;

QString Folder()
{
    return TRuntimeFolder::SubFolder(FolderName);
}

int64_t NowMs()
{
    return Clock().NowUtc().toMSecsSinceEpoch();
}

QString ErrnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

struct TDeposit
{
    QByteArray Data;
    int64_t WrittenMs = 0; // when it was written (the file's modification time)
};

// Reads an open deposit: a regular file of this user, closed to group and others, of a
// sensible size. Empty on anything else.
std::optional<TDeposit> ReadOwn(int AFd)
{
    struct stat st {};
    // Asks the descriptor and not the path, so the answers belong to the very file that is read,
    // even after its name is gone. The mask 077 holds the group and other bits: mode 0600 leaves 0
    // and passes, 0640 leaves 040 and fails.
    if (::fstat(AFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0
        || st.st_size > MaxFileSize)
        return std::nullopt;
    const int64_t written = int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(AFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        data.append(buffer, got);
        // Checked again here because the file can grow after fstat.
        if (data.size() > MaxFileSize)
            return std::nullopt;
    }
    return TDeposit{data, written};
}

std::optional<TCredential> Parse(const QByteArray &AData)
{
    const QList<QByteArray> lines = AData.split('\n');
    // A deposit ends with a line break, so split gives four parts with the last one empty;
    // whatever follows the third line is ignored.
    if (lines.size() < 3 || lines[0] != Magic)
        return std::nullopt;
    TCredential parsed;
    const auto text = [](const QByteArray &ALine, QString &AText) {
        // The abort option makes a stray character fail the parse instead of being skipped.
        const auto decoded = QByteArray::fromBase64Encoding(ALine, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        AText = QString::fromUtf8(*decoded);
        return true;
    };
    if (!text(lines[1], parsed.User) || !text(lines[2], parsed.Secret))
        return std::nullopt;
    return parsed;
}

// The limit itself still counts as valid: written at 100000, a deposit can be taken at 130000 and
// is expired at 130001.
bool Expired(int64_t AWrittenMs, int64_t ANowMs)
{
    // A time as far in the future (a clock set back) counts as expired as well.
    return ANowMs - AWrittenMs > LifetimeMs || AWrittenMs - ANowMs > LifetimeMs;
}

// Removes the deposits of this user that have outlived their time.
void Sweep(const QString &AFolder, int64_t ANowMs)
{
    const QStringList names = QDir(AFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!IsToken(name))
            continue;
        const QByteArray path = QFile::encodeName(AFolder + u'/' + name);
        // O_NONBLOCK keeps the open from hanging on a pipe that bears such a name, and O_NOFOLLOW
        // makes a symbolic link fail, which skips it.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        const std::optional<TDeposit> deposit = ReadOwn(fd);
        ::close(fd);
        // Only what has outlived its time goes: a deposit a moment old may be on its way.
        if (!deposit || ANowMs - deposit->WrittenMs > LifetimeMs)
            ::unlink(path.constData());
    }
}

} // namespace

// Separators and dots do not pass, so a token joined to the folder cannot name a path outside it.
// Upper-case digits are refused too.
bool IsToken(const QString &AToken)
{
    if (AToken.size() != TokenDigits)
        return false;
    for (const QChar c : AToken)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

QString Deposit(const QString &AUser, const QString &ASecret)
{
    const QString folder = Folder();
    Sweep(folder, NowMs());

    const QByteArray content =
        Magic + '\n' + AUser.toUtf8().toBase64() + '\n' + ASecret.toUtf8().toBase64() + '\n';
    // Only a name that is already taken leads to another attempt; other failures throw at once.
    for (int attempt = 0; attempt < 4; ++attempt) {
        quint32 words[TokenDigits / 8];
        QRandomGenerator::system()->fillRange(words);
        QString token;
        // Zero padding keeps the length fixed: the word 0x1f becomes 0000001f.
        for (const quint32 word : words)
            token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
        const QByteArray path = QFile::encodeName(folder + u'/' + token);
        // O_EXCL refuses an existing name, so no other deposit is overwritten, and mode 0600 is
        // what ReadOwn demands later.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            throw ELoginHandOverError(QStringLiteral("The login hand-over cannot be written in \"%1\": %2.")
                                          .arg(folder, ErrnoText()));
        qsizetype written = 0;
        // A write may accept fewer bytes than asked, so the rest is offered again.
        while (written < content.size()) {
            const ssize_t n = ::write(fd, content.constData() + written, static_cast<size_t>(content.size() - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // Taken before close and unlink, which may change errno.
                const QString reason = ErrnoText();
                ::close(fd);
                ::unlink(path.constData());
                throw ELoginHandOverError(
                    QStringLiteral("The login hand-over cannot be written in \"%1\": %2.").arg(folder, reason));
            }
            written += n;
        }
        ::close(fd);
        return token;
    }
    throw ELoginHandOverError(QStringLiteral("The login hand-over cannot be written in \"%1\": no free name.").arg(folder));
}

std::optional<TCredential> Take(const QString &AToken)
{
    if (!IsToken(AToken))
        return std::nullopt;
    const QByteArray path = QFile::encodeName(Folder() + u'/' + AToken);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    // Removed before it is used: of two readers, only the one whose removal succeeded goes on.
    if (::unlink(path.constData()) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    // The open descriptor keeps the content readable although the name is gone. A deposit that
    // fails here is used up and cannot be tried again.
    const std::optional<TDeposit> deposit = ReadOwn(fd);
    ::close(fd);
    if (!deposit || Expired(deposit->WrittenMs, NowMs()))
        return std::nullopt;
    return Parse(deposit->Data);
}

void Withdraw(const QString &AToken)
{
    if (!IsToken(AToken))
        return;
    ::unlink(QFile::encodeName(Folder() + u'/' + AToken).constData());
}

void WithdrawFromArguments(const QStringList &AArguments)
{
    // The colon is part of the comparison. For "/Credential:ab" the name has 11 characters,
    // compared from position 1, and the token starts at position 12.
    const QString name = LoginParameters::CredentialSwitch + u':';
    for (const QString &argument : AArguments)
        if ((argument.startsWith(u'/') || argument.startsWith(u'-'))
            && QStringView(argument).mid(1, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            Withdraw(argument.mid(1 + name.size()));
}

} // namespace LoginHandOver
