#pragma once

#include "platform/core/Exception.h"

#include <QString>
#include <QStringList>

#include <optional>

ORVANTA_DECLARE_EXCEPTION(ELoginHandOverError, Exception)

// The road a started program's credential takes. Every local account reads every process's
// command line, so the password (or the stored hash of a card login, or the service login's
// password) never stands there. The starting program writes it to a one-time file in the
// user's private runtime folder ("handover/", mode 0700) and puts only the file's random name,
// the token, on the command line as "/Credential:<token>". The started program reads the file
// once: it removes it before it uses it, and refuses a file that is not a regular file of its
// own user closed to group and others, that is older than Lifetime, or whose user is not the
// command line's User. The writer removes the files of its user that have outlived their
// time, so a program that never started leaves nothing for long.
//
// File: "ORVANTA-HANDOVER-1", the user's login code and the credential, each base64 of UTF-8,
// one per line. Its age is that of its modification time, which the kernel sets when it is
// written, against the reader's installed clock; so the writer and the reader need share no
// clock but the system's.
namespace LoginHandOver {

// How long a deposited credential may be taken. Long enough for a program that the launcher
// started on a loaded terminal to reach its login (the launcher waits 5 s for it, the module
// communication up to 13.2 s), short enough that a file left behind is soon worthless.
constexpr int64_t LifetimeMs = 30000;

// The folder of the deposits below the runtime folder.
inline const QString FolderName = QStringLiteral("handover");

struct TCredential
{
    QString User;
    QString Secret;
};

// Writes a one-time file holding AUser and ASecret and answers its token (32 lower-case
// hexadecimal digits from the system's random source). Raises ELoginHandOverError (or the
// runtime folder's error) when it cannot be written; the credential never takes another road.
QString Deposit(const QString &AUser, const QString &ASecret);

// Takes the credential of AToken: the file is removed first, so only one reader ever gets it.
// Nothing for a token of the wrong form, a missing, foreign, open or expired file.
std::optional<TCredential> Take(const QString &AToken);

// Removes the file of AToken when it is still there (the start it was made for failed).
void Withdraw(const QString &AToken);

// Withdraws the token of every "/Credential:" switch among AArguments (a start that failed).
void WithdrawFromArguments(const QStringList &AArguments);

// Whether AToken has the form Deposit gives.
bool IsToken(const QString &AToken);

} // namespace LoginHandOver
