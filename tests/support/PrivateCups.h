#pragma once

#include "TempDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <pwd.h>
#include <sys/prctl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

// A CUPS scheduler of the test's own: its configuration, spool, cache, state and logs in a
// temporary folder, listening only on a domain socket there (no network port), so the
// system's printers are neither seen nor touched. It runs in the foreground as a child process
// and is stopped, and its folder removed, with the object.
//
// libcups reads CUPS_SERVER once per thread and keeps the answer, so a process that has
// already asked the system for its printers does not see this scheduler: start the program
// that is to print in a process of its own, with Environment().
class PrivateCupsScheduler
{
public:
    PrivateCupsScheduler()
    {
        m_cupsd = FindProgram(QStringLiteral("cupsd"));
        m_lpadmin = FindProgram(QStringLiteral("lpadmin"));
        if (m_cupsd.isEmpty() || m_lpadmin.isEmpty()) {
            m_missing = true;
            m_error = QStringLiteral("cupsd and lpadmin are not installed (package cups)");
            return;
        }
        Start();
    }
    ~PrivateCupsScheduler()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(10000);
            }
        }
        // The scheduler leaves some folders read-only (its certificates); open them again so
        // the temporary folder can be removed by a user who is not root.
        QDirIterator folders(m_dir.path(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                             QDirIterator::Subdirectories);
        while (folders.hasNext())
            QFile::setPermissions(folders.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    PrivateCupsScheduler(const PrivateCupsScheduler &) = delete;
    PrivateCupsScheduler &operator=(const PrivateCupsScheduler &) = delete;

    bool IsRunning() const { return m_started && m_process.state() == QProcess::Running; }
    // True when the scheduler's programs are not installed (the test is then skipped).
    bool ProgramsMissing() const { return m_missing; }
    // Why the scheduler is not running, with the end of its error log.
    QString Error() const { return m_error; }
    // The value of CUPS_SERVER that reaches this scheduler.
    QString Server() const { return m_socket; }

    // Adds a printer that discards what it is given (a raw queue on /dev/null), enabled and
    // accepting jobs; with makeDefault it becomes the scheduler's default printer. Error()
    // tells why it failed.
    bool AddPrinter(const QString &name, bool makeDefault = false)
    {
        QStringList arguments{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                              QStringLiteral("file:/dev/null")};
        if (!Admin(arguments))
            return false;
        return !makeDefault || Admin({QStringLiteral("-d"), name});
    }

    // The environment of a process that is to see this scheduler's printers only: CUPS_SERVER
    // names its socket, the client configuration is read from its folder (not /etc/cups), and
    // the variables that name a default printer of their own are removed.
    QProcessEnvironment Environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const
    {
        base.insert(QStringLiteral("CUPS_SERVER"), m_socket);
        base.insert(QStringLiteral("CUPS_SERVERROOT"), m_root);
        base.remove(QStringLiteral("LPDEST"));
        base.remove(QStringLiteral("PRINTER"));
        return base;
    }

private:
    static QString FindProgram(const QString &name)
    {
        const QString onPath = QStandardPaths::findExecutable(name);
        if (!onPath.isEmpty())
            return onPath;
        return QStandardPaths::findExecutable(
            name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/sbin")});
    }

    void Start()
    {
        m_root = m_dir.filePath(QStringLiteral("cups"));
        m_socket = m_dir.filePath(QStringLiteral("cups.sock"));
        if (QFile::encodeName(m_socket).size() >= int(sizeof(sockaddr_un::sun_path))) {
            m_error = QStringLiteral("the socket path is too long: ") + m_socket;
            return;
        }
        for (const char *sub : {"spool", "tmp", "cache", "state", "log"})
            QDir().mkpath(m_root + u'/' + QLatin1String(sub));

        // A scheduler started by root hands its child processes to the user lp; one started by
        // any other user runs them as that user.
        QByteArray account;
        if (geteuid() != 0) {
            const passwd *user = getpwuid(geteuid());
            const group *primary = user ? getgrgid(user->pw_gid) : nullptr;
            if (!user || !primary) {
                m_error = QStringLiteral("cannot name the current user and group");
                return;
            }
            account = QByteArray("User ") + user->pw_name + "\nGroup " + primary->gr_name + '\n';
        }
        const QByteArray root = QFile::encodeName(m_root);
        m_dir.writeFile(QStringLiteral("cups/cups-files.conf"),
                        "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nTempDir " + root
                            + "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nErrorLog "
                            + root + "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " + root
                            + "/log/page_log\nPrintcap " + root + "/state/printcap\nFileDevice No\n" + account);
        // Whoever reaches the socket may administer this scheduler: it is the test's own, and the
        // socket lies in the test's private temporary folder.
        m_dir.writeFile(QStringLiteral("cups/cupsd.conf"),
                        "LogLevel warn\nListen " + QFile::encodeName(m_socket)
                            + "\nBrowsing No\nBrowseLocalProtocols none\nWebInterface No\n"
                              "DefaultAuthType None\nDefaultPolicy open\n"
                              "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                              "<Policy open>\nJobPrivateAccess all\nJobPrivateValues none\n"
                              "SubscriptionPrivateAccess all\nSubscriptionPrivateValues none\n"
                              "<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        // An empty client configuration, so /etc/cups/client.conf does not apply.
        m_dir.writeFile(QStringLiteral("cups/client.conf"), QByteArray());

        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The scheduler ends with the test program, even one that crashes.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(m_cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), m_root + QStringLiteral("/cupsd.conf"),
                                  QStringLiteral("-s"), m_root + QStringLiteral("/cups-files.conf")});
        if (!m_process.waitForStarted(10000)) {
            m_error = QStringLiteral("cupsd does not start: ") + m_process.errorString();
            return;
        }
        // Ready when its socket accepts a connection.
        const QDeadlineTimer deadline(30000);
        while (!Accepts()) {
            if (m_process.waitForFinished(20) || deadline.hasExpired()) {
                m_error = QStringLiteral("cupsd does not answer on its socket") + LogTail();
                return;
            }
        }
        m_started = true;
    }

    bool Accepts() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(m_socket);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const bool connected = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    bool Admin(const QStringList &arguments)
    {
        QProcess admin;
        admin.setProcessEnvironment(Environment());
        admin.setProcessChannelMode(QProcess::MergedChannels);
        admin.start(m_lpadmin, arguments);
        if (admin.waitForFinished(30000) && admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0)
            return true;
        m_error = QStringLiteral("lpadmin %1: %2%3")
                      .arg(arguments.join(u' '), QString::fromLocal8Bit(admin.readAll()).trimmed(), LogTail());
        return false;
    }

    QString LogTail() const
    {
        QFile log(m_root + QStringLiteral("/log/error_log"));
        if (!log.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray text = log.readAll();
        return QStringLiteral("\ncupsd's error log:\n") + QString::fromLocal8Bit(text.right(2000));
    }

    TempDir m_dir;
    QProcess m_process;
    QString m_cupsd;
    QString m_lpadmin;
    QString m_root;
    QString m_socket;
    QString m_error;
    bool m_missing = false;
    bool m_started = false;
};
