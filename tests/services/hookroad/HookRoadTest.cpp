// The hook road: what escapes an event handler reaches TApplication's notify, which hands it to
// the exception report (installed by the services' widget units); what escapes a worker thread ends the program through the terminate
// handler.
#include "framework/MadExceptDebugHandler.h"

#include "services/Units.h"
#include "services/ui/Units.h"

#include "services/HotelSetupMX.h"

#include "business/HotelSetupTX.h"

#include "platform/os/ProgramMessages.h"
#include "platform/ui/Application.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QWidget>

#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// Puts the settings service of the services' unit back behind the facade.
void RestoreSettingsService()
{
    // The object is static because the facade is given only its address and still holds it after
    // this function has returned. It is built on the first call, and later calls put the same
    // object back.
    static THotelSetupService service;
    THotelSetupTX::SetService(&service);
}

// The parent passes this word to the child and main compares argv[1] with it, so both sides must
// use this one constant.
const char *const WorkerThrowsArgument = "--worker-throws";
const char *const DatabaseFolderVariable = "ORVANTA_HOOKROAD_DATABASE";

// Answers without any settings store: each setting reads "742", each write is refused with false,
// and the system date stays at 4 March 2026.
class TSettingsDouble : public IHotelSetupService
{
public:
    QString GetSetting(TSetting, int32_t, TSettingOptionSet) override { return QStringLiteral("742"); }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return TDateTime::FromQDate(QDate(2026, 3, 4)); }
    TDateTime SystemDateTime() override { return SystemDate() + 0.5; }
    void SystemDateReload() override {}
};

// Kept out of line so that it has a stack frame of its own: the tests look for this function's
// name in the stored stack, and inlining it into the calling lambda could lose it.
[[gnu::noinline]] void ThrowFromTheEventHandler(const QString &AMessage)
{
    throw Exception(AMessage);
}

[[gnu::noinline]] void ThrowInTheWorker()
{
    throw Exception(QStringLiteral("worker failed"));
}

// A widget that runs OnUser for each event of type QEvent::User.
class TUserEventWidget : public QWidget
{
public:
    // Must be set before a user event is sent, since calling an empty std::function throws
    // std::bad_function_call.
    std::function<void()> OnUser;
    int Delivered = 0;

protected:
    bool event(QEvent *AEvent) override
    {
        if (AEvent->type() != QEvent::User)
            return QWidget::event(AEvent);
        // Counted before OnUser runs, so an event whose handler throws is counted too.
        ++Delivered;
        OnUser();
        return true;
    }
};

class HookRoadTest : public TestDatabaseFixture
{
protected:
    // The body runs once m_settings is constructed, so the facade gets the address of a live
    // object.
    HookRoadTest() : TestDatabaseFixture({QStringLiteral("ErrorLog")}) { THotelSetupTX::SetService(&m_settings); }
    // The facade must let go of m_settings here, because the members are destroyed right after
    // this body.
    ~HookRoadTest() override { RestoreSettingsService(); }

    // One entry for each ErrorLog row, so the size of the list is the number of stored reports.
    QStringList Notes() const { return m_database.Column(QStringLiteral("SELECT Note FROM ErrorLog")); }

    // Sends a user event to the widget through the application's notify.
    static void Send(QWidget &AWidget)
    {
        // sendEvent delivers before it returns, so the event may live on the stack and a report is
        // already stored when Send comes back.
        QEvent event(QEvent::User);
        QCoreApplication::sendEvent(&AWidget, &event);
    }

    TSettingsDouble m_settings;
};

TEST_F(HookRoadTest, AnExceptionOfAnEventHandlerIsStoredWithItsStackAndTheProgramGoesOn)
{
    TUserEventWidget widget;
    widget.OnUser = [] { ThrowFromTheEventHandler(QStringLiteral("handler failed")); };
    Send(widget);
    QStringList notes = Notes();
    ASSERT_EQ(notes.size(), 1);
    const QString note = notes[0];
    EXPECT_TRUE(note.contains(QStringLiteral("\r\n  0.5 Silently           : False\r\n")));
    EXPECT_TRUE(note.contains(QStringLiteral("\r\n  2.6 Message       : handler failed\r\n")));
    // Gives -1 when the heading is missing. The searches below start at this position, so a match
    // in the part before the call stack does not count.
    const int stack = note.indexOf(QStringLiteral("Call Stack:"));
    ASSERT_GE(stack, 0);
    EXPECT_TRUE(note.indexOf(QStringLiteral("where the exception was raised:"), stack) > stack) << note.toStdString();
    EXPECT_TRUE(note.indexOf(QStringLiteral("ThrowFromTheEventHandler"), stack) > stack) << note.toStdString();
    EXPECT_TRUE(note.indexOf(QStringLiteral("HookRoadTest.cpp:"), stack) > stack) << note.toStdString();

    // An exception of another family: the stack where it was caught, said so.
    widget.OnUser = [] { throw std::runtime_error("not ours"); };
    // A std::runtime_error brings no stack from its throw point. The report is therefore expected
    // to show the catching frame, TApplication::notify, and not the thrower.
    Send(widget);
    notes = Notes();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[1].contains(QStringLiteral("\r\n  2.6 Message       : not ours\r\n")));
    EXPECT_TRUE(notes[1].contains(QStringLiteral("where the exception was caught")));
    EXPECT_TRUE(notes[1].contains(QStringLiteral("TApplication::notify")));

    // The application goes on delivering events.
    widget.OnUser = [] {};
    Send(widget);
    // Two throwing handlers and one quiet one make 3.
    EXPECT_EQ(widget.Delivered, 3);
}

TEST_F(HookRoadTest, AProgramMessageHandlerThatRaisesIsStoredAndAnsweredWithZero)
{
    const QString name = QStringLiteral("HookRoadTestMessage");
    TProgramMessageServer::SetRegisteredHandler(name, [] { ThrowFromTheEventHandler(QStringLiteral("message failed")); });
    const int64_t answer = TProgramMessageServer::Dispatch(static_cast<uint32_t>(TProgramMessageKind::pmkRegistered),
                                                           name.toUtf8());
    // The handler is registered through a static call and would outlive the test, so it is
    // replaced with an empty one before the first check.
    TProgramMessageServer::SetRegisteredHandler(name, {});
    EXPECT_EQ(answer, 0);
    const QStringList notes = Notes();
    ASSERT_EQ(notes.size(), 1);
    EXPECT_TRUE(notes[0].contains(QStringLiteral("\r\n  0.5 Silently           : False\r\n")));
    EXPECT_TRUE(notes[0].contains(QStringLiteral("\r\n  2.6 Message       : message failed\r\n")));
    EXPECT_TRUE(notes[0].contains(QStringLiteral("ThrowFromTheEventHandler"))) << notes[0].toStdString();
}

TEST_F(HookRoadTest, AnAbortIsSilent)
{
    TUserEventWidget widget;
    widget.OnUser = [] { throw EAbort(QStringLiteral("quietly")); };
    Send(widget);
    EXPECT_TRUE(Notes().isEmpty());
    // Shows that the handler really ran; otherwise the empty log would prove nothing.
    EXPECT_EQ(widget.Delivered, 1);
}

TEST_F(HookRoadTest, AnExceptionEscapingAWorkerEndsTheProgramWithItsStackOnStandardErrorAndStoresNothing)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(DatabaseFolderVariable), m_database.Folder());
    child.setProcessEnvironment(environment);
    // Starts this same executable again, because the terminate handler would end the test runner
    // along with the worker.
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(WorkerThrowsArgument)});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    // A child that returned normally from WorkerThrows would give NormalExit here.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Unhandled exception, the program ends: worker failed")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("ThrowInTheWorker"))) << errors.toStdString();
    // Reads the database folder the child was given, so a report stored by the child would show
    // up.
    EXPECT_TRUE(Notes().isEmpty());
}

// The child: the services started on the parent's database, then a worker whose exception
// escapes.
int WorkerThrows(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TUnitList units;
    RegisterServicesUnits(units);
    TUnitScope running(units);
    TSettingsDouble settings;
    THotelSetupTX::SetService(&settings);
    GetStateCollection()->SetDbUserFileFinder(
        TDbUserFileFinder(qEnvironmentVariable(DatabaseFolderVariable), QString(), QString()));
    // An exception that leaves a thread's function calls std::terminate; join cannot pass it on to
    // this thread.
    std::thread worker([] { ThrowInTheWorker(); });
    worker.join();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Decided before GoogleTest and TApplication are set up: the child runs no tests and creates
    // its own application object.
    if (argc > 1 && std::strcmp(argv[1], WorkerThrowsArgument) == 0)
        return WorkerThrows(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Has to precede the TApplication, since Qt chooses its platform plugin while the application
    // object is constructed. The macro must be a string literal, as it is joined to the text
    // before it.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVANTA_OFFSCREEN_CONFIG);
    TApplication app(argc, argv);
    // The services' widget units install the hook road, as in a program.
    TUnitList units;
    RegisterServicesUiUnits(units);
    TUnitScope running(units);
    return RUN_ALL_TESTS();
}
