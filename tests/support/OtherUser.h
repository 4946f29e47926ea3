#pragma once

// What another local account sees: a child process that has become the unprivileged user
// OtherUid (groups, real, effective and saved ids all changed, so no privilege is left) reads a
// file and hands its bytes back. Only a process running as root can change its user; elsewhere
// Switched is false and nothing was read.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace OtherUser {

// "nobody" on Debian.
constexpr uid_t OtherUid = 65534;

struct TRead
{
    bool Switched = false; // the child became the other user
    bool Readable = false; // the other user could open the file
    QByteArray Data;
};

inline bool CanSwitch()
{
    return ::geteuid() == 0;
}

inline TRead Read(const QString &APath)
{
    TRead result;
    if (!CanSwitch())
        return result;
    const QByteArray path = QFile::encodeName(APath);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only calls a forked child of a threaded process may make.
        ::close(pipeFds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(OtherUid, OtherUid, OtherUid) != 0
            || ::setresuid(OtherUid, OtherUid, OtherUid) != 0 || ::geteuid() != OtherUid)
            ::_exit(2);
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            ::_exit(3);
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                ::_exit(3);
            if (got == 0)
                break;
            if (::write(pipeFds[1], buffer, static_cast<size_t>(got)) != got)
                ::_exit(4);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    if (child < 0) {
        ::close(pipeFds[0]);
        return result;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.Data.append(buffer, got);
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Switched = code == 0 || code == 3;
    result.Readable = code == 0;
    return result;
}

} // namespace OtherUser
