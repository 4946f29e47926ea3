#include "support/TempDir.h"

#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED // the VNC authentication is DES of one block, as the protocol has it
#include <openssl/des.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <utility>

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

// Whether the process has ended, given a few seconds to be reaped once reparented to init.
bool Ends(qint64 APid)
{
    QElapsedTimer waited;
    waited.start();
    while (Alive(APid) && waited.elapsed() < 5000)
        QThread::msleep(20);
    return !Alive(APid);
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

QByteArray ReadExactly(QTcpSocket &ASocket, qint64 ASize)
{
    while (ASocket.bytesAvailable() < ASize && ASocket.waitForReadyRead(5000)) {
    }
    return ASocket.bytesAvailable() >= ASize ? ASocket.read(ASize) : QByteArray();
}

// The answer of VNC authentication to the server's challenge: the challenge encrypted with DES,
// the password's first 8 characters (padded with zero bytes) the key, each key byte's bits in
// reverse order.
QByteArray VncResponse(const QByteArray &AChallenge, const QByteArray &APassword)
{
    DES_cblock key{};
    for (int i = 0; i < 8 && i < APassword.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(APassword.at(i)), reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            reversed = static_cast<unsigned char>(reversed | (((byte >> bit) & 1) << (7 - bit)));
        key[i] = reversed;
    }
    DES_key_schedule schedule;
    DES_set_key_unchecked(&key, &schedule);
    QByteArray response(16, '\0');
    for (int block = 0; block < 2; ++block) {
        DES_cblock in, out;
        std::memcpy(in, AChallenge.constData() + block * 8, 8);
        DES_ecb_encrypt(&in, &out, &schedule, DES_ENCRYPT);
        std::memcpy(response.data() + block * 8, out, 8);
    }
    return response;
}

// A VNC client's start (RFB 3.8) up to the server's description of its screen.
struct TRfbLogin
{
    QList<int> SecurityTypes; // those the server offers
    std::optional<quint32> Result; // the security result after VNC authentication; 0 accepted
    QSize Screen;                  // the screen the server describes once it accepted
};

TRfbLogin RfbLogin(quint16 APort, const QByteArray &APassword)
{
    TRfbLogin login;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, APort);
    if (!socket.waitForConnected(3000) || !ReadExactly(socket, 12).startsWith("RFB "))
        return login;
    socket.write("RFB 003.008\n");
    const QByteArray count = ReadExactly(socket, 1);
    if (count.isEmpty())
        return login;
    for (const char type : ReadExactly(socket, static_cast<unsigned char>(count.at(0))))
        login.SecurityTypes << static_cast<unsigned char>(type);
    if (!login.SecurityTypes.contains(2))
        return login;
    socket.write(QByteArray(1, '\2'));
    const QByteArray challenge = ReadExactly(socket, 16);
    if (challenge.size() != 16)
        return login;
    socket.write(VncResponse(challenge, APassword));
    const QByteArray result = ReadExactly(socket, 4);
    if (result.size() != 4)
        return login;
    login.Result = qFromBigEndian<quint32>(result.constData());
    if (*login.Result != 0)
        return login;
    socket.write(QByteArray(1, '\1')); // shared
    const QByteArray init = ReadExactly(socket, 4);
    if (init.size() == 4)
        login.Screen = QSize(qFromBigEndian<quint16>(init.constData()), qFromBigEndian<quint16>(init.constData() + 2));
    return login;
}

bool HaveHeadlessPrograms()
{
    for (const char *program : {"Xvfb", "x11vnc", "openbox", "xauth", "xprop", "setpriv"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            return false;
    return true;
}

// The run command without a display, in a folder of its own: its private runtime and temporary
// folders, its demo folder. By default the stand-in for the suite's programs takes the launcher's
// place, so that only the command's own work is seen; a test may give a build tree of its own
// whose program folder holds the program to start.
class RunCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HaveHeadlessPrograms()) {
            if (qEnvironmentVariableIsSet("CI"))
                FAIL() << "Xvfb, x11vnc, openbox, xauth or xprop is missing; tools/install-deps installs them";
            GTEST_SKIP() << "Xvfb, x11vnc, openbox, xauth or xprop is missing; tools/install-deps installs them";
        }
        const QString runtime = m_dir.filePath("runtime");
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath("tmp")));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.remove(QStringLiteral("DISPLAY"));
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_env.remove(QStringLiteral("XAUTHORITY"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_env.insert(QStringLiteral("TMPDIR"), m_dir.filePath("tmp"));
        m_env.insert(QStringLiteral("ORVANTA_TERMINAL"), QStringLiteral("RUNTEST"));
        m_env.insert(QStringLiteral("ORVANTA_STANDIN_LOG"), m_dir.filePath("standin.log"));
    }
    void TearDown() override
    {
        // What a failed test left running of the command's.
        if (m_run.state() != QProcess::NotRunning) {
            m_run.kill();
            m_run.waitForFinished(10000);
        }
        for (const qint64 pid : std::as_const(m_children))
            if (Alive(pid))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    // A build tree whose program folder holds AName as a link to ATarget or, with AScript, a
    // shell script of that text; the demo tool is this build's.
    QString BuildTree(const QString &AName, const QString &ATarget, const QByteArray &AScript = {})
    {
        const QString build = m_dir.filePath("build");
        EXPECT_TRUE(QDir().mkpath(build + "/bin"));
        EXPECT_TRUE(QDir().mkpath(build + "/tools/demodb"));
        EXPECT_TRUE(QFile::link(ORVANTA_RUN_BUILD_DIR "/tools/demodb/orvanta-demodb",
                                build + "/tools/demodb/orvanta-demodb"));
        const QString program = build + "/bin/" + AName;
        if (AScript.isEmpty()) {
            EXPECT_TRUE(QFile::link(ATarget, program));
        } else {
            QFile file(program);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(AScript);
            file.close();
            EXPECT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        return build;
    }

    // Starts the command and waits until it has printed how to connect: the port, the display
    // and the password, and its private folder is known. Returns whether all was found.
    bool StartHeadless(const QString &AProgram = QStringLiteral("Marketing"), const QString &ABuild = ORVANTA_RUN_BUILD_DIR)
    {
        m_run.setProcessEnvironment(m_env);
        m_run.setProcessChannelMode(QProcess::MergedChannels);
        m_run.start(ORVANTA_RUN_COMMAND,
                    {"--no-build", "--build", ABuild, "--demo", m_dir.filePath("demo"), "--program", AProgram});
        if (!m_run.waitForStarted())
            return false;
        // The instructions end with how to end it all; the password is read where one is given.
        const QRegularExpression instructions(
            QStringLiteral("virtual display :(\\d+) .*listens on 127\\.0\\.0\\.1:(\\d+) only "
                           "(?:.*password made for this run:\\s+(\\S+)\\s)?.*Ctrl-C ends it all"),
            QRegularExpression::DotMatchesEverythingOption);
        QElapsedTimer waited;
        waited.start();
        bool running = true;
        while (m_port == 0 && running && waited.elapsed() < 120000) {
            running = m_run.state() == QProcess::Running;
            m_run.waitForReadyRead(1000);
            m_output += QString::fromUtf8(m_run.readAll());
            const QRegularExpressionMatch match = instructions.match(m_output);
            if (match.hasMatch()) {
                m_display = ":" + match.captured(1);
                m_port = match.captured(2).toUShort();
                m_password = match.captured(3).toUtf8();
            }
        }
        const QStringList folders =
            QDir(m_dir.filePath("tmp")).entryList({QStringLiteral("orvanta-run.*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        m_folder = folders.size() == 1 ? m_dir.filePath("tmp/" + folders.first()) : QString();
        m_children = ChildrenOf(m_run.processId());
        return m_port != 0;
    }

    // An X client on the command's display with the authorization file AAuthority.
    bool XClientConnects(const QString &AAuthority) const
    {
        QProcess xprop;
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("XAUTHORITY"), AAuthority);
        xprop.setProcessEnvironment(env);
        xprop.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
        return xprop.waitForFinished(30000) && xprop.exitStatus() == QProcess::NormalExit && xprop.exitCode() == 0;
    }

    // Everything the command printed so far.
    // Waits until the command has started its program (a child named AName), and takes its
    // children anew.
    bool WaitForChild(const char *AName)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_children.contains(AName) && m_run.state() == QProcess::Running && waited.elapsed() < 30000) {
            QThread::msleep(50);
            m_children = ChildrenOf(m_run.processId());
        }
        return m_children.contains(AName);
    }

    std::string Output()
    {
        m_output += QString::fromUtf8(m_run.readAll());
        return m_output.toStdString();
    }

    TempDir m_dir;
    QProcessEnvironment m_env;
    QProcess m_run;
    QString m_output;
    quint16 m_port = 0;
    QString m_display;
    QByteArray m_password;
    QString m_folder;
    QMap<QString, qint64> m_children;
};

// Ending the command (SIGTERM from a service manager, SIGINT from Ctrl-C, SIGHUP from a closed
// terminal) ends everything it started; its VNC server answered on 127.0.0.1 only.
TEST_F(RunCommand, VncOnTheLoopbackOnlyAndEndedWithTheCommand)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        m_port = 0;
        m_output.clear();
        ASSERT_TRUE(StartHeadless()) << Output();
        EXPECT_GE(m_port, 5900);
        EXPECT_TRUE(WaitForChild("Marketing")) << Output();
        for (const char *child : {"Xvfb", "x11vnc", "openbox"})
            EXPECT_TRUE(m_children.contains(child)) << child << " is not a child: " << Output();

        EXPECT_TRUE(AnswersRfb(QHostAddress::LocalHost, m_port));
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            if (address == QHostAddress(QHostAddress::LocalHost))
                continue;
            EXPECT_FALSE(Connects(address, m_port)) << address.toString().toStdString() << " answers";
        }

        ASSERT_EQ(::kill(m_run.processId(), signal), 0);
        ASSERT_TRUE(m_run.waitForFinished(60000)) << Output();
        // The VNC server among them: its port may be taken by another run at once.
        for (auto child = m_children.cbegin(); child != m_children.cend(); ++child)
            EXPECT_TRUE(Ends(child.value())) << child.key().toStdString() << " still runs";
        EXPECT_FALSE(m_folder.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(m_folder)) << "the private folder is left";
    }
}

// Only the user who ran the command reaches the launcher: the display takes a client only with
// the cookie of the run's private folder, the VNC server only with the password made for the run
// and printed once; both kept where the user alone may read them.
TEST_F(RunCommand, DisplayAndVncTakeOnlyThisRunsCookieAndPassword)
{
    ASSERT_TRUE(StartHeadless()) << Output();
    {
        SCOPED_TRACE("the X display");
        EXPECT_FALSE(XClientConnects(m_dir.filePath("no-such-file"))) << "a client without the cookie got in";
        const QString other = m_dir.writePrivateFile("other.xauth", {});
        QProcess xauth;
        xauth.start(QStringLiteral("xauth"), {"-q", "-f", other, "add", m_display, "MIT-MAGIC-COOKIE-1",
                                               QStringLiteral("00112233445566778899aabbccddeeff")});
        ASSERT_TRUE(xauth.waitForFinished(30000));
        EXPECT_FALSE(XClientConnects(other)) << "a client with another cookie got in";
        EXPECT_TRUE(XClientConnects(m_folder + "/Xauthority")) << Output();
    }
    {
        SCOPED_TRACE("the VNC server");
        const TRfbLogin wrong = RfbLogin(m_port, "wrong123");
        EXPECT_FALSE(wrong.SecurityTypes.contains(1)) << "a connection without authentication is offered";
        EXPECT_TRUE(wrong.SecurityTypes.contains(2));
        EXPECT_NE(wrong.Result, std::optional<quint32>(0)) << "a wrong password is accepted";
        EXPECT_EQ(wrong.Screen, QSize());

        const TRfbLogin right = RfbLogin(m_port, m_password);
        EXPECT_EQ(right.Result, std::optional<quint32>(0)) << Output();
        EXPECT_EQ(right.Screen, QSize(1280, 1024));
    }
    {
        SCOPED_TRACE("the private folder");
        ASSERT_FALSE(m_folder.isEmpty()) << Output();
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(m_folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        for (const char *name : {"Xauthority", "server.xauth", "vncpasswd"}) {
            ASSERT_EQ(::stat(QFile::encodeName(m_folder + "/" + name).constData(), &info), 0) << name;
            EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
        }
        QFile stored(m_folder + "/vncpasswd");
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        EXPECT_EQ(stored.readLine().trimmed(), m_password);
        EXPECT_EQ(m_password.size(), 8);
        EXPECT_EQ(m_output.count(QString::fromUtf8(m_password)), 1) << "the password is printed once";
    }
    ASSERT_EQ(::kill(m_run.processId(), SIGTERM), 0);
    EXPECT_TRUE(m_run.waitForFinished(60000)) << Output();
}

// Another local account, which reaches the display's socket and the VNC port as every account
// does, reads neither the cookie nor the password and is refused by the display.
TEST_F(RunCommand, AnotherUserGetsNeitherTheDisplayNorItsSecrets)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing to another user id needs root";
    ASSERT_TRUE(StartHeadless()) << Output();
    ASSERT_FALSE(m_folder.isEmpty()) << Output();
    const auto asNobody = [this](const QString &AProgram, const QStringList &AArguments) {
        QProcess process;
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("XAUTHORITY"), m_folder + "/Xauthority");
        env.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("setpriv"),
                      QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", "--", AProgram} + AArguments);
        const bool ended = process.waitForFinished(30000);
        const QString output = QString::fromLocal8Bit(process.readAll());
        return std::make_pair(ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output);
    };
    for (const char *name : {"Xauthority", "vncpasswd"}) {
        const auto [code, output] = asNobody(QStringLiteral("cat"), {m_folder + "/" + name});
        EXPECT_NE(code, 0) << name << " is readable by another user";
        EXPECT_EQ(output.indexOf(QString::fromUtf8(m_password)), -1);
    }
    const auto [code, output] = asNobody(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
    EXPECT_NE(code, 0) << "another user's client got into the display: " << output.toStdString();
    ASSERT_EQ(::kill(m_run.processId(), SIGTERM), 0);
    EXPECT_TRUE(m_run.waitForFinished(60000)) << Output();
}

// Killed outright (as a test's process object kills a command that did not end in time), the
// command leaves none of its children running: the display, the window manager, the VNC server
// and the program die with it.
TEST_F(RunCommand, KilledOutrightItLeavesNoChild)
{
    ASSERT_TRUE(StartHeadless()) << Output();
    ASSERT_TRUE(WaitForChild("Marketing")) << Output();
    for (const char *child : {"Xvfb", "x11vnc"})
        ASSERT_TRUE(m_children.contains(child)) << child << " is not a child: " << Output();
    ASSERT_EQ(::kill(m_run.processId(), SIGKILL), 0);
    ASSERT_TRUE(m_run.waitForFinished(10000));
    for (auto child = m_children.cbegin(); child != m_children.cend(); ++child)
        EXPECT_TRUE(Ends(child.value())) << child.key().toStdString() << " still runs";
}

// A program that ignores SIGTERM does not keep the command from ending: it gets SIGKILL a few
// seconds after SIGTERM, and the command ends, its display and VNC server with it.
TEST_F(RunCommand, SigtermEndsTheCommandEvenWhenAChildIgnoresIt)
{
    const QString build = BuildTree(QStringLiteral("Stubborn"), {}, "#!/bin/sh\ntrap '' TERM\nexec sleep 100000\n");
    ASSERT_TRUE(StartHeadless(QStringLiteral("Stubborn"), build)) << Output();
    ASSERT_TRUE(WaitForChild("sleep")) << Output();
    ASSERT_EQ(::kill(m_run.processId(), SIGTERM), 0);
    // The program's few seconds of grace and the others' ends, well within the bound.
    EXPECT_TRUE(m_run.waitForFinished(60000)) << "the command did not end: " << Output();
    for (auto child = m_children.cbegin(); child != m_children.cend(); ++child)
        EXPECT_TRUE(Ends(child.value())) << child.key().toStdString() << " still runs";
    EXPECT_NE(QString::fromStdString(Output()).indexOf(QStringLiteral("SIGKILL")), -1) << m_output.toStdString();
}

// The virtual display has a window manager: the error-log viewer, opened as the launcher opens
// it, is maximized with a title bar, and its close request through the window manager closes it.
TEST_F(RunCommand, WindowManagerMaximizesAndClosesTheErrorLogViewer)
{
    const QString build = BuildTree(QStringLiteral("ErrorLogWindowCheck"), ORVANTA_WINDOW_CHECK);
    const QString log = m_dir.filePath("window-check.log");
    m_env.insert(QStringLiteral("ORVANTA_WINDOW_CHECK_LOG"), log);
    // On a real display Qt talks to the session bus: the bus library keeps a buffer until the
    // process ends.
    QFile suppressions(QStringLiteral(ORVANTA_TEST_SOURCE_DIR "/tests/support/lsan.supp"));
    ASSERT_TRUE(suppressions.open(QIODevice::ReadOnly));
    const QString leaks = m_dir.writeFile("lsan.supp", suppressions.readAll() + "leak:libdbus-1.so\n");
    m_env.insert(QStringLiteral("LSAN_OPTIONS"), "suppressions=" + leaks);
    ASSERT_TRUE(StartHeadless(QStringLiteral("ErrorLogWindowCheck"), build)) << Output();
    ASSERT_TRUE(m_run.waitForFinished(120000)) << Output();
    const std::string output = Output();
    EXPECT_EQ(m_run.exitCode(), 0) << output;

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << output;
    QMap<QString, QJsonObject> steps;
    while (!file.atEnd()) {
        const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
        steps.insert(line.value("step").toString(), line);
    }
    EXPECT_EQ(steps.value("start").value("platform").toString(), "xcb");
    const QJsonObject shown = steps.value("shown");
    EXPECT_EQ(shown.value("title").toString(), "E Message view");
    EXPECT_TRUE(shown.value("maximized").toBool()) << QJsonDocument(shown).toJson().toStdString();
    EXPECT_TRUE(steps.value("closed").value("closed").toBool()) << QJsonDocument(steps.value("closed")).toJson().toStdString();
    for (auto child = m_children.cbegin(); child != m_children.cend(); ++child)
        EXPECT_TRUE(Ends(child.value())) << child.key().toStdString() << " still runs";
}

} // namespace
