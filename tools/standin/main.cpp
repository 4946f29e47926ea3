// A stand-in for the suite's other programs, which are outside this system. It keeps the
// contract that the launcher relies on (docs/architecture.md, "The suite's programs"): started
// from the program folder under a program part's name, it logs in from its command line,
// holds one instance slot, serves its message socket, shows a small main window titled with
// its program name and publishes its handles under its terminal. It answers the window
// messages through the default window actions and writes what happens to a log of JSON
// lines, so that tests see what it was asked.
//
// Environment:
//   ORVANTA_HOME             the folder of the connection file (the database)
//   ORVANTA_STANDIN_LOG      the log file; nothing is logged without it
//   ORVANTA_STANDIN_OPTIONS  comma-separated options:
//     publish-after=N        serve the socket and publish only after N ms
//     never-publish          never serve the socket nor publish
//     end-at-once            end right after publishing, cleaning up
//     die-at-once            kill itself (SIGKILL) right after publishing, cleaning up nothing
//     not-visible=K          the first K QueryState answers report the main window not visible
//     ignore-copydata        answer CopyData with 0 (not taken)
//     minimized              show the main window minimized; while minimized, QueryState reports
//                            it hidden, as the suite's programs hide their main form then
//
// Started under the name of one of the launcher's helper programs ("UpdateInfo",
// "DatabaseSwitch"), it logs its start with its arguments and ends: no slot, login or socket.
//
// CopyData of data kind 2 carrying a request or a mail hand-off is decoded and logged
// ("record": the decoded fields, the bytes in hex, the data kind and the sender) and answered 1.
// After answering a mail hand-off, it reads the stored mail of that id through the mail store,
// as the mail program does, and logs what it read ("mail": the fields, the body decoded from
// BodyBinary, and each attachment's name, size and SHA-256; "error" when it cannot be read).
#include "StandinLog.h"

#include "Kestrane/Units/MaxInstance.h"
#include "Kestrane/Units/MaxInstanceDM.h"
#include "business/ModuleComTL.h"
#include "business/SystemMX.h"
#include "services/LoginParameters.h"
#include "services/LoginSMX.h"
#include "services/ProgramHandles.h"
#include "services/Units.h"

#include "mail/MailXchangeFX.h"
#include "mail/MailXchangeMX.h"

#include "framework/CurrentModuleCL.h"
#include "framework/Poolable.h"
#include "framework/Win32CL.h"

#include "platform/core/ApplicationTerminate.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/os/ProgramMessages.h"
#include "platform/ui/ProgramWindowActions.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct TOptions
{
    int PublishAfterMs = 0;
    bool NeverPublish = false;
    bool EndAtOnce = false;
    bool DieAtOnce = false;
    int NotVisible = 0;
    bool IgnoreCopyData = false;
    bool Minimized = false;
};

TOptions ReadOptions()
{
    TOptions options;
    const QStringList items = qEnvironmentVariable("ORVANTA_STANDIN_OPTIONS").split(u',', Qt::SkipEmptyParts);
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        if (item.startsWith(QStringLiteral("publish-after=")))
            options.PublishAfterMs = item.mid(14).toInt();
        else if (item == QStringLiteral("never-publish"))
            options.NeverPublish = true;
        else if (item == QStringLiteral("end-at-once"))
            options.EndAtOnce = true;
        else if (item == QStringLiteral("die-at-once"))
            options.DieAtOnce = true;
        else if (item.startsWith(QStringLiteral("not-visible=")))
            options.NotVisible = item.mid(12).toInt();
        else if (item == QStringLiteral("ignore-copydata"))
            options.IgnoreCopyData = true;
        else if (item == QStringLiteral("minimized"))
            options.Minimized = true;
    }
    return options;
}

std::optional<TProgramPart> ProgramPartOfName(const QString &AName)
{
    for (int i = 0; i < ProgramPartCount; ++i)
        if (ProgramPartNames[static_cast<size_t>(i)] == AName)
            return static_cast<TProgramPart>(i);
    return std::nullopt;
}

// The value of the "/Terminal:" switch, else the terminal of the session.
QString TerminalOf(const QStringList &AArguments)
{
    const QString name = LoginParameters::TerminalSwitch + u':';
    for (const QString &argument : AArguments)
        if ((argument.startsWith(u'/') || argument.startsWith(u'-'))
            && argument.mid(1, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return argument.mid(1 + name.size());
    return TWin32CL::GetTerminal();
}

// SIGTERM ends the program through its event loop.
int TerminatePipe[2] = {-1, -1};

void OnTerminateSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(TerminatePipe[1], &byte, 1);
}

// Reads the stored mail AId through the mail store and logs it.
void LogStoredMail(TStandinLog &ALog, int32_t AId)
{
    QJsonObject line{{QStringLiteral("event"), QStringLiteral("mail")}, {QStringLiteral("mailXChangeID"), AId}};
    try {
        TTemporaryInstance<TMailXchangeFX> mail;
        mail->Properties()->SetID(AId);
        mail->Open();
        if (mail->ActiveDataset()->IsEmpty()) {
            line.insert(QStringLiteral("error"), QStringLiteral("no stored mail"));
            ALog.Write(line);
            return;
        }
        TMailXchangeAccess *row = mail->Properties();
        line.insert(QStringLiteral("fromAddress"), row->FromAddress());
        line.insert(QStringLiteral("fromName"), row->FromName());
        line.insert(QStringLiteral("toAddress"), row->ToAddress());
        line.insert(QStringLiteral("ccAddress"), row->CCAddress());
        line.insert(QStringLiteral("bccAddress"), row->BCCAddress());
        line.insert(QStringLiteral("subject"), row->Subject());
        line.insert(QStringLiteral("mailType"), row->MailType());
        line.insert(QStringLiteral("errorMessage"), row->ErrorMessage());
        line.insert(QStringLiteral("exeFilename"), row->ExeFilename());
        line.insert(QStringLiteral("loginHotelCustomerNumber"), row->LoginHotelCustomerNumber());
        line.insert(QStringLiteral("loginUserIDNumber"), row->LoginUserIDNumber());
        QString body;
        if (!row->BodyBinary()->IsNull()) {
            QString error;
            if (!TMailXchangeFX::BodyOfBodyBinary(row->BodyBinary()->AsBytes(), body, error))
                line.insert(QStringLiteral("bodyError"), error);
        }
        line.insert(QStringLiteral("body"), body);

        TClientDataSet attachments;
        TMailXchangeMX::GetAttachments(AId, &attachments);
        QJsonArray files;
        for (attachments.First(); !attachments.Eof(); attachments.Next()) {
            const QByteArray bytes = attachments.FieldByName(QStringLiteral("AttachmentBinary"))->AsBytes();
            files.append(QJsonObject{
                {QStringLiteral("name"), attachments.FieldByName(QStringLiteral("Filename"))->AsString()},
                {QStringLiteral("size"), static_cast<qint64>(bytes.size())},
                {QStringLiteral("sha256"),
                 QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}});
        }
        line.insert(QStringLiteral("attachments"), files);
    } catch (const Exception &e) {
        line.insert(QStringLiteral("error"), e.Message());
    }
    ALog.Write(line);
}

// Logs a received record with its decoded fields; false when it is none. AMailId gets the id of
// a mail hand-off (0 otherwise).
bool LogRecord(TStandinLog &ALog, const TCopyDataMessage &AMessage, int32_t &AMailId)
{
    AMailId = 0;
    if (AMessage.DataKind != ModuleComDataKind)
        return false;
    QJsonObject line{{QStringLiteral("event"), QStringLiteral("record")},
                     {QStringLiteral("dataKind"), static_cast<qint64>(AMessage.DataKind)},
                     {QStringLiteral("sender"), static_cast<qint64>(AMessage.Sender)},
                     {QStringLiteral("size"), static_cast<qint64>(AMessage.Data.size())},
                     {QStringLiteral("hex"), QString::fromLatin1(AMessage.Data.toHex())}};
    try {
        const auto record = ModuleComRecords::Decode(AMessage.Data);
        if (const auto *request = std::get_if<TModuleRequestData>(&record)) {
            line.insert(QStringLiteral("kind"), QStringLiteral("request"));
            line.insert(QStringLiteral("action"), static_cast<int>(request->Action));
            line.insert(QStringLiteral("referenceNumber"), request->ReferenceNumber);
            line.insert(QStringLiteral("guestNumber"), request->GuestNumber);
            line.insert(QStringLiteral("customerNumber"), request->CustomerNumber);
            line.insert(QStringLiteral("startDate"), request->StartDate.Value());
            line.insert(QStringLiteral("endDate"), request->EndDate.Value());
            line.insert(QStringLiteral("referenceNumberStr"), request->ReferenceNumberStr);
            line.insert(QStringLiteral("guestNumberCSV"), request->GuestNumberCSV);
        } else {
            const auto &handOff = std::get<TMailHandOffData>(record);
            line.insert(QStringLiteral("kind"), QStringLiteral("mail"));
            line.insert(QStringLiteral("mailXChangeID"), handOff.MailXChangeID);
            line.insert(QStringLiteral("mailXChangeIDText"), handOff.MailXChangeIDText);
            line.insert(QStringLiteral("loginHotelCustomerNumber"), handOff.LoginHotelCustomerNumber);
            line.insert(QStringLiteral("version"), handOff.Version);
            AMailId = handOff.MailXChangeID;
        }
    } catch (const EModuleComRecordError &e) {
        line.insert(QStringLiteral("error"), e.Message());
        ALog.Write(line);
        return false;
    }
    ALog.Write(line);
    return true;
}

// The window actions, each answer logged.
void InstallWindowActions(TStandinLog &ALog, const TOptions &AOptions)
{
    const auto install = [&ALog](TProgramMessageKind AKind, std::function<int64_t(const QByteArray &)> AAction) {
        TProgramMessageServer::SetHandler(AKind, [&ALog, AKind, AAction](const QByteArray &APayload) {
            const int64_t answer = AAction(APayload);
            ALog.Message(static_cast<uint32_t>(AKind), APayload, answer);
            return answer;
        });
    };
    install(TProgramMessageKind::pmkActivate, [](const QByteArray &) {
        return TProgramWindowActions::Activate(TProgramWindowActions::TargetWindow());
    });
    install(TProgramMessageKind::pmkShowWindow, [](const QByteArray &APayload) {
        return TProgramWindowActions::ShowWindow(TProgramWindowActions::TargetWindow(), ShowWindowCommand(APayload));
    });
    install(TProgramMessageKind::pmkNcActivate, [](const QByteArray &APayload) {
        return TProgramWindowActions::NcActivate(TProgramWindowActions::TargetWindow(), NcActivateFlag(APayload));
    });
    install(TProgramMessageKind::pmkSetForeground, [](const QByteArray &) {
        return TProgramWindowActions::SetForeground(TProgramWindowActions::TargetWindow());
    });
    install(TProgramMessageKind::pmkQueryState,
            [notVisible = std::make_shared<int>(AOptions.NotVisible), hideMinimized = AOptions.Minimized](const QByteArray &) {
        int64_t state = TProgramWindowActions::QueryState(TProgramWindowActions::TargetWindow());
        if (hideMinimized && (state & QueryStateMinimized))
            state &= ~QueryStateVisible;
        if (*notVisible > 0) {
            --*notVisible;
            return state & ~QueryStateVisible;
        }
        return state;
    });
    install(TProgramMessageKind::pmkCopyData, [&ALog, AOptions](const QByteArray &APayload) -> int64_t {
        const TCopyDataMessage message = TCopyDataMessage::Decode(APayload);
        int32_t mailId = 0;
        const bool record = LogRecord(ALog, message, mailId);
        if (mailId > 0 && !AOptions.IgnoreCopyData)
            QTimer::singleShot(0, qApp, [&ALog, mailId] { LogStoredMail(ALog, mailId); });
        return record && !AOptions.IgnoreCopyData ? 1 : 0;
    });
}

int Run(QApplication &AApp, TStandinLog &ALog, TProgramPart APart, const QStringList &AArguments)
{
    const QString name = ProgramPartName(APart);
    const TOptions options = ReadOptions();
    const QString terminal = TerminalOf(AArguments);

    // The login handed over on the command line, for the program part's area.
    TLoginSMX *login = GetLoginSMX();
    login->SetAppParamList(AArguments);
    try {
        const TLoginError error = login->LoginViaParams(TLoginSMX::ProgramPartToKestraneArea(APart));
        const bool signedIn = login->SignedIn();
        ALog.Event(QStringLiteral("login"),
                   {{QStringLiteral("result"), static_cast<int>(error)},
                    {QStringLiteral("signedIn"), signedIn},
                    {QStringLiteral("user"), login->UserName()},
                    {QStringLiteral("department"), signedIn ? login->PK_Department() : 0},
                    {QStringLiteral("hotel"), signedIn ? login->HotelNumber() : 0},
                    {QStringLiteral("project"), login->LoggedInProjectNumberPK()},
                    {QStringLiteral("terminal"), login->Terminal()}});
    } catch (const Exception &e) {
        ALog.Event(QStringLiteral("login"), {{QStringLiteral("signedIn"), false}, {QStringLiteral("error"), e.Message()}});
    }

    TMaxInstance slot(nullptr);
    slot.FSemName = TSystemMX::GetUniqueModuleID(APart);
    slot.FMaxInstances = TDmMaxInstance::AllowedInstances(APart);
    slot.FTitle = name;
    slot.FAutoKill = true;
    slot.FBringToFront = true;
    const int result = slot.GetSem();
    ALog.Start(AArguments, name, slot.HeldSlot());
    if (result != TMaxInstance::SemHeldResult) {
        ALog.End(result == TMaxInstance::SemTimedOut ? QStringLiteral("no free slot")
                                                    : QStringLiteral("slot failure %1").arg(slot.ErrorCode));
        return 0;
    }

    QWidget window;
    window.setWindowTitle(name);
    window.resize(320, 200);
    TProgramWindowActions::SetMainWindow(&window);
    if (options.Minimized)
        window.showMinimized();
    else
        window.show();

    const auto publish = [&] {
        try {
            TProgramMessageServer::Start(name);
            InstallWindowActions(ALog, options);
            ProgramHandles::PublishProgram(terminal, name, ::getpid());
        } catch (const Exception &e) {
            ALog.Event(QStringLiteral("error"), {{QStringLiteral("message"), e.Message()}});
            AApp.exit(1);
            return;
        }
        ALog.Event(QStringLiteral("published"), {{QStringLiteral("terminal"), terminal}});
        if (options.DieAtOnce)
            ::kill(::getpid(), SIGKILL);
        if (options.EndAtOnce)
            AApp.quit();
    };
    if (!options.NeverPublish)
        QTimer::singleShot(options.PublishAfterMs, &AApp, publish);

    QSocketNotifier terminateNotifier(TerminatePipe[0], QSocketNotifier::Read);
    QObject::connect(&terminateNotifier, &QSocketNotifier::activated, &AApp, [&] {
        ALog.Event(QStringLiteral("signal"), {{QStringLiteral("signal"), QStringLiteral("SIGTERM")}});
        AApp.quit();
    });

    const int code = AApp.exec();
    slot.FreeSem();
    TProgramMessageServer::Stop();
    // The launcher comes back when a program of the suite ends.
    const int64_t launcher = ProgramHandles::ReadHandle(terminal, ProgramHandles::ApplicationTitle(QStringLiteral("Kestrane")));
    if (launcher != 0) {
        const TProgramMessageResult posted =
            PostProgramMessage(launcher, TProgramMessageKind::pmkRegistered, QByteArrayLiteral("MAXIMIZEKESTRANEMESSAGE"));
        ALog.Event(QStringLiteral("maximize"), {{QStringLiteral("posted"), posted.Ok()}});
    }
    ALog.End(QStringLiteral("asked"));
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    // The program part is the name it was started under, not the file a link points to.
    const QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    if (name == QLatin1String("UpdateInfo") || name == QLatin1String("DatabaseSwitch")) {
        QStringList arguments;
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        TStandinLog log(qEnvironmentVariable("ORVANTA_STANDIN_LOG"), name);
        log.Start(arguments, name, -1);
        log.End(QStringLiteral("helper"));
        return 0;
    }
    QApplication app(argc, argv);
    const std::optional<TProgramPart> part = ProgramPartOfName(name);
    if (!part) {
        fprintf(stderr, "%s is no program of the suite.\n", qPrintable(name));
        return 2;
    }
    TCurrentModuleCL::SetProgramPart(*part);
    app.setQuitOnLastWindowClosed(true);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, TerminatePipe) != 0)
        return 1;
    std::signal(SIGTERM, OnTerminateSignal);

    QStringList arguments = app.arguments();
    arguments.removeFirst();
    TStandinLog log(qEnvironmentVariable("ORVANTA_STANDIN_LOG"), name);
    try {
        TUnitList units;
        RegisterServicesUnits(units);
        TUnitScope running(units);
        return Run(app, log, *part, arguments);
    } catch (const Exception &e) {
        log.Event(QStringLiteral("error"), {{QStringLiteral("message"), e.Message()}});
        fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 1;
    } catch (const std::exception &e) {
        log.Event(QStringLiteral("error"), {{QStringLiteral("message"), QString::fromLocal8Bit(e.what())}});
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
