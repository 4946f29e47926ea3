#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>

namespace {

// The children of a process, by their command names, from /proc.
QMap<QString, qint64> ChildrenOf(qint64 AParent)
{
    QMap<QString, qint64> children;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // pid (comm) state ppid ...: the name may hold blanks and parentheses.
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest.at(1).toLongLong() == AParent)
            children.insert(QString::fromUtf8(line.mid(open + 1, close - open - 1)), pid.toLongLong());
    }
    return children;
}

bool Alive(qint64 APid)
{
    // A zombie no longer runs: its parent (or init) has not reaped it yet.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(APid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) != "Z";
}

// Whether a VNC server greets on the address and port.
bool AnswersRfb(const QHostAddress &AAddress, quint16 APort)
{
    QTcpSocket socket;
    socket.connectToHost(AAddress, APort);
    if (!socket.waitForConnected(3000))
        return false;
    while (socket.bytesAvailable() < 12 && socket.waitForReadyRead(3000)) {
    }
    return socket.read(12).startsWith("RFB ");
}

bool Connects(const QHostAddress &AAddress, quint16 APort)
{
    QTcpSocket socket;
    socket.connectToHost(AAddress, APort);
    return socket.waitForConnected(3000);
}

// The run command without a display: it starts a virtual X server and a VNC server that
// answers on 127.0.0.1 only, and ending the command (SIGTERM from a service manager, SIGINT
// from Ctrl-C) ends them both with it. The stand-in for the suite's programs takes the
// launcher's place, so that only the command's own work is seen.
TEST(RunCommand, VncOnTheLoopbackOnlyAndEndedWithTheCommand)
{
    for (const char *program : {"Xvfb", "x11vnc"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << program << " is not installed; tools/install-deps installs it";
            GTEST_SKIP() << program << " is not installed; tools/install-deps installs it";
        }
    }
    TempDir dir;
    const QString runtime = dir.filePath("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("ORVANTA_TERMINAL"), QStringLiteral("RUNTEST"));
    env.insert(QStringLiteral("ORVANTA_STANDIN_LOG"), dir.filePath("standin.log"));

    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(ORVANTA_RUN_COMMAND, {"--no-build", "--build", ORVANTA_RUN_BUILD_DIR, "--demo", dir.filePath("demo"),
                                        "--program", "Marketing"});
        ASSERT_TRUE(run.waitForStarted());

        // The command prints the address when the VNC server has taken its port.
        const QRegularExpression listening(QStringLiteral("listens on 127\\.0\\.0\\.1:(\\d+) only"));
        QString output;
        quint16 port = 0;
        QElapsedTimer waited;
        waited.start();
        while (port == 0 && run.state() == QProcess::Running && waited.elapsed() < 120000) {
            run.waitForReadyRead(1000);
            output += QString::fromUtf8(run.readAll());
            const QRegularExpressionMatch match = listening.match(output);
            if (match.hasMatch())
                port = match.captured(1).toUShort();
        }
        ASSERT_NE(port, 0) << output.toStdString();
        EXPECT_GE(port, 5900);

        const QMap<QString, qint64> children = ChildrenOf(run.processId());
        ASSERT_TRUE(children.contains("Xvfb")) << output.toStdString();
        ASSERT_TRUE(children.contains("x11vnc")) << output.toStdString();

        EXPECT_TRUE(AnswersRfb(QHostAddress::LocalHost, port));
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (address == QHostAddress(QHostAddress::LocalHost))
                continue;
            EXPECT_FALSE(Connects(address, port)) << address.toString().toStdString() << " answers";
        }

        ASSERT_EQ(::kill(run.processId(), signal), 0);
        ASSERT_TRUE(run.waitForFinished(30000));
        output += QString::fromUtf8(run.readAll());
        for (auto child = children.cbegin(); child != children.cend(); ++child) {
            // Reparented children are reaped by init a moment later.
            QElapsedTimer reaped;
            reaped.start();
            while (Alive(child.value()) && reaped.elapsed() < 5000)
                QThread::msleep(20);
            EXPECT_FALSE(Alive(child.value())) << child.key().toStdString() << " still runs";
        }
        EXPECT_FALSE(Connects(QHostAddress::LocalHost, port)) << "the port still answers";
    }
}

} // namespace
