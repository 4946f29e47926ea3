// The launcher end to end: started through its start function on a fresh demo database, on the
// offscreen 1280 x 1024 screen, and used as staff use it, with key and mouse events on its own
// widgets. The steps run inside the launcher's message loop, from the call after the login
// screen's first paint; the suite's programs it starts are the stand-in, as real processes.

#include "Kestrane/KestraneStart.h"
#include "Kestrane/Units/MaxInstanceDM.h"
#include "Kestrane/Units/ui/ErrorLogUnit.h"
#include "Kestrane/Units/ui/MasterPasswdDlg.h"
#include "Kestrane/Units/ui/qzKestraneLogin.h"
#include "Kestrane/Units/ui/qzKestraneMask.h"
#include "Kestrane/Units/ui/qzKestraneMenu.h"
#include "Kestrane/Units/ui/qzKestranePinPad.h"
#include "Kestrane/qzKestraneApplication.h"

#include "business/CustomerFX.h"
#include "business/HotelSetupFX.h"
#include "business/HotelSetupTX.h"
#include "business/PersonelAccessFX.h"
#include "business/SystemMX.h"
#include "framework/CurrentModuleCL.h"
#include "framework/ui/FormCL.h"
#include "platform/core/ApplicationTerminate.h"
#include "platform/core/Clock.h"
#include "platform/data/ClientDataSet.h"
#include "platform/os/NamedLocks.h"
#include "platform/ui/TouchKeyboard.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/ui/KeyboardReader.h"
#include "tools/demodb/DemoData.h"
#include "tools/demodb/DemoSeed.h"

#include "tests/Kestrane/Units/KestraneFakes.h"
#include "../KestraneProcess.h"
#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"
#include "support/ReferenceImage.h"
#include "tools/demodb/DemoDatabase.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogProvider.h"
#include "support/StandinFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <csignal>
#include <optional>
#include <vector>

#include <signal.h>

namespace {

// An application subscriber that records the events it gets, activation aside (the window
// system activates the offscreen windows when it likes); it leaves on event 3 as the modules do.
class EventSpy : public IKestraneApplicationNotification
{
public:
    int _AddRef() override { return ++References; }
    int _Release() override { return --References; }
    void OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent) override
    {
        if (AEvent != kaeActivated && AEvent != kaeDeactivated)
            Events.push_back(AEvent);
        if (AEvent == kaeFinalizing)
            AApplication->Unsubscribe(this);
    }
    std::vector<int> Take() { return std::exchange(Events, {}); }

    std::vector<int> Events;
    int References = 0;
};

// The launcher on a fresh demo database, at the demo's terminal, with the stand-in's private
// runtime folder, registry file and log; the clock stands a few minutes after the database's
// creation, so that nothing the launcher times runs by itself.
class KestraneEndToEndTest : public StandinFixture
{
protected:
    KestraneEndToEndTest()
        : StandinFixture(QStringList()),
          m_home("ORVANTA_HOME", QFile::encodeName(m_demo.Folder())),
          m_deployment("ORVANTA_DEPLOYMENT_FILE", QFile::encodeName(m_demo.DeploymentFile())),
          m_demoTerminal("ORVANTA_TERMINAL", DemoTerminal.toUtf8()), m_clock(m_manual)
    {
        m_manual.SetNow(EncodeDateTime(2026, 3, 17, 18, 35, 0, 0));
        // A fresh pool finds the demo database as the program does, through ORVANTA_HOME.
        delete FindPool();
        ResetKestraneShared(QStringLiteral("KestraneEndToEndTest"));
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppKestrane);
        // The footer shows this version instead of the build's.
        THotelSetupTX::SetSetting(TSetting::hsSEVersionNumber, QStringLiteral("12.4.0"));
        THotelSetupMX::CacheClear(false);
        // The caret stands still in the pictures.
        QApplication::setCursorFlashTime(0);
        m_hooks.DialogProvider = &m_dialogs;
        m_hooks.ModulesCreated = [this](TDataModuleApplication &AApplication) { AApplication.Subscribe(&m_spy); };
    }
    ~KestraneEndToEndTest() override
    {
        ResetKestraneShared(QStringLiteral("KestraneEndToEndTest"));
        TTForm::SetMainForm(nullptr);
        delete FindPool();
    }

    // Starts the launcher with the command line AArguments (by default without the splash);
    // ASteps runs inside its message loop once the login screen is painted, and the launcher is
    // told to end afterwards unless the steps ended it. The login service reads the same command
    // line, as in the program, where both read the process's arguments.
    int Run(const std::function<void(TDataModuleApplication &)> &ASteps,
            const QStringList &AArguments = {QStringLiteral("NOPIC")})
    {
        GetLoginSMX()->SetAppParamList(AArguments);
        TKestraneStartHooks hooks = m_hooks;
        hooks.LoginScreenPainted = [&](TDataModuleApplication &AApplication) {
            m_frame = dynamic_cast<TFrameLogin *>(Login(AApplication).get());
            m_menu = dynamic_cast<TFormMenu *>(Menu(AApplication).get());
            EXPECT_NE(m_frame, nullptr);
            EXPECT_NE(m_menu, nullptr);
            if (m_frame && m_menu)
                ASteps(AApplication);
            if (!TApplicationTerminate::Terminated())
                AApplication.Terminate();
        };
        TKestraneStartReport report;
        const int code = KestraneStart(AArguments, hooks, &report);
        EXPECT_TRUE(report.LoopEntered);
        m_frame = nullptr;
        m_menu = nullptr;
        return code;
    }

    static IntfPtr<IKestraneViewLogin> Login(TDataModuleApplication &AApplication)
    {
        IntfPtr<IKestraneViewLogin> login;
        AApplication.GetLogin(login);
        return login;
    }
    static IntfPtr<IKestraneViewMenu> Menu(TDataModuleApplication &AApplication)
    {
        IntfPtr<IKestraneViewMenu> menu;
        AApplication.GetMenu(menu);
        return menu;
    }
    static IntfPtr<IKestraneModel> Model(TDataModuleApplication &AApplication)
    {
        IntfPtr<IKestraneModel> model;
        AApplication.GetModel(model);
        return model;
    }
    // The logged-in user's name; empty when nobody is logged in.
    static QString LoggedInUser(TDataModuleApplication &AApplication)
    {
        const IntfPtr<IKestraneModel> model = Model(AApplication);
        QString user;
        if (model && model->GetLoggedIn())
            model->GetUserName(user);
        return user;
    }

    // The tiles of the suite's programs.
    std::vector<TTileItem *> ProgramTiles() const
    {
        return {m_menu->TileControlItemModuleBooking, m_menu->TileControlItemModuleCashier,
                m_menu->TileControlItemModuleMarketing, m_menu->TileControlItemModuleManagement,
                m_menu->TileControlItemModuleSetup, m_menu->TileControlItemModuleReports};
    }
    bool AnyProgramTileEnabled() const
    {
        for (const TTileItem *tile : ProgramTiles())
            if (tile->Enabled())
                return true;
        return false;
    }
    // The fields' enabled flags, hotel to project.
    std::vector<bool> FieldsEnabled() const
    {
        std::vector<bool> enabled;
        for (uint8_t field = klfHotel; field <= klfProject; ++field)
            enabled.push_back(m_frame->GetFieldEnabled(field));
        return enabled;
    }

    // A left click in the middle of a tile.
    static void Click(TTileItem *ATile)
    {
        TTileControl *control = ATile->Control();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->GetItemRect(ATile).center());
    }
    // Keys typed into the widget that has the focus.
    static void Type(const QString &AText)
    {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClicks(focused, AText);
    }
    static void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = {})
    {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, AKey, AModifiers);
    }
    // A login combo box clicked, its text replaced by typing and taken with Enter.
    static void Choose(TKestraneLoginComboBox *ACombo, const QString &AText)
    {
        QTest::mouseClick(ACombo->lineEdit(), Qt::LeftButton);
        QTest::keyClick(ACombo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(ACombo->lineEdit(), AText);
        QTest::keyClick(ACombo->lineEdit(), Qt::Key_Return);
    }
    // The password field clicked, emptied and the text typed.
    void TypePassword(const QString &AText)
    {
        QTest::mouseClick(m_frame->EditPassword, Qt::LeftButton);
        QTest::keyClick(m_frame->EditPassword, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_frame->EditPassword, Qt::Key_Backspace);
        QTest::keyClicks(m_frame->EditPassword, AText);
    }

    // The contact tile as the login screen shows it: the hotline of the demo hotel's contact
    // region (Denmark: every region but 2) with the contact picture above it, painted.
    void ExpectContactTileFilled() const
    {
        TTileItem *contact = m_menu->TileControlItemContact;
        // The number's blanks do not break (no-break spaces), so it stands on one line.
        EXPECT_EQ(contact->Text1().Caption,
                  QStringLiteral("After hours hotline:     ") +
                      QString(TDemoDatabase::DemoContactHotline).replace(QLatin1Char(' '), QChar::Nbsp));
        EXPECT_FALSE(contact->Glyph().isNull());
        const QRect rect = contact->Control()->GetItemRect(contact);
        const TTileContentLayout content = contact->Control()->ContentLayout(*contact, rect);
        EXPECT_FALSE(content.Glyph.isNull());
        ASSERT_FALSE(content.Lines.empty());
        for (const QRect &line : content.Lines) {
            EXPECT_TRUE(rect.contains(line));
            EXPECT_FALSE(line.intersects(content.Glyph));
        }
        // The picture shows on screen: the tile's face is not one flat colour.
        const QImage face = contact->Control()->grab(rect).toImage();
        EXPECT_NE(face.pixel(face.width() / 2, face.height() / 3), face.pixel(2, 2));
    }

    // The program messages a stand-in answered, as "kind" or "kind:payload".
    QStringList Messages(qint64 APid) const
    {
        QStringList messages;
        for (const QJsonObject &line : Log(APid))
            if (line.value("event") == "message") {
                const QString payload = line.value("payload").toString();
                messages << QString::number(line.value("kind").toInt()) + (payload.isEmpty() ? "" : ":" + payload);
            }
        return messages;
    }


    TDemoTestDatabase m_demo;
    ScopedEnv m_home;
    ScopedEnv m_deployment;
    ScopedEnv m_demoTerminal;
    TManualClock m_manual;
    TScopedClock m_clock;
    ScriptedDialogProvider m_dialogs;
    AssertRecorder m_asserts;
    TDemoData m_data = TDemoData::Read();
    EventSpy m_spy;
    TKestraneStartHooks m_hooks;
    TFrameLogin *m_frame = nullptr;
    TFormMenu *m_menu = nullptr;
};

TEST_F(KestraneEndToEndTest, LoginWorkAndExitOnTheDemo)
{
    bool steps = false;
    qint64 booking = 0;
    const int code = Run([&](TDataModuleApplication &AApplication) {
        TFormMask *backdrop = AApplication.Mask();
        ASSERT_NE(backdrop, nullptr);
        {
            SCOPED_TRACE("the login screen");
            QString hotel, department, user;
            m_frame->GetFieldText(klfHotel, hotel);
            m_frame->GetFieldText(klfDepartment, department);
            m_frame->GetFieldText(klfUser, user);
            EXPECT_EQ(QStringList({hotel, department, user}),
                      QStringList({"Demo Hotel North", "Reception", "ANNA"}));
            EXPECT_FALSE(AnyProgramTileEnabled());
            EXPECT_EQ(QApplication::focusWidget(), m_frame->EditPassword);
            EXPECT_EQ(LoggedInUser(AApplication), QString());
            ExpectContactTileFilled();
            EXPECT_MATCHES_REFERENCE(*backdrop, "LoginScreen");
        }
        const std::vector<bool> fields = FieldsEnabled();
        m_spy.Take();
        {
            SCOPED_TRACE("wrong passwords");
            for (const QString &wrong : {QStringLiteral("anna2025"), QStringLiteral("2026anna"),
                                         m_data.User(QStringLiteral("BERT")).Password, QStringLiteral("x")}) {
                TypePassword(wrong);
                EXPECT_EQ(LoggedInUser(AApplication), QString()) << wrong.toStdString();
            }
            EXPECT_TRUE(m_dialogs.MessageBoxes.isEmpty());
            EXPECT_FALSE(AnyProgramTileEnabled());
            EXPECT_EQ(FieldsEnabled(), fields);
            EXPECT_EQ(m_spy.Take(), std::vector<int>());
        }
        {
            SCOPED_TRACE("the demo password");
            TypePassword(m_data.User(QStringLiteral("ANNA")).Password);
            EXPECT_EQ(LoggedInUser(AApplication), QStringLiteral("ANNA"));
            // ANNA is clocked in since the morning.
            EXPECT_EQ(m_spy.Take(), (std::vector<int>{kaeLoggedIn, kaeClockedIn}));
            for (const TTileItem *tile : ProgramTiles())
                EXPECT_TRUE(tile->Enabled()) << tile->Text1().Caption.toStdString();
            m_frame->EditPassword->clearFocus();
            EXPECT_MATCHES_REFERENCE(*backdrop, "TileMenu");
        }
        {
            SCOPED_TRACE("the booking tile");
            Click(m_menu->TileControlItemModuleBooking);
            const QJsonObject start = WaitForEvent(0, QStringLiteral("start"));
            ASSERT_FALSE(start.isEmpty()) << qPrintable(LogText());
            booking = start.value("pid").toInteger();
            EXPECT_EQ(start.value("program").toString(), "Reception");
            // The login handed over, the password by its one-time credential only.
            QStringList arguments;
            for (const QJsonValue &argument : start.value("arguments").toArray())
                arguments << argument.toString();
            for (const QString &handedOver : {QStringLiteral("/User:ANNA"), QStringLiteral("/Department:1"),
                                              "/Terminal:" + DemoTerminal})
                EXPECT_TRUE(arguments.contains(handedOver)) << handedOver.toStdString();
            EXPECT_EQ(arguments.filter(QStringLiteral("/Credential:")).size(), 1);
            EXPECT_TRUE(arguments.filter(QStringLiteral("/Password"), Qt::CaseInsensitive).isEmpty());
            const QJsonObject login = WaitForEvent(booking, QStringLiteral("login"));
            EXPECT_TRUE(login.value("signedIn").toBool()) << qPrintable(LogText());
            EXPECT_EQ(login.value("user").toString(), "ANNA");
            EXPECT_FALSE(WaitForEvent(booking, QStringLiteral("published")).isEmpty()) << qPrintable(LogText());
        }
        {
            SCOPED_TRACE("F2 while the booking program runs");
            QTest::keyClick(m_menu->TileControlMenu, Qt::Key_F2);
            // Shown maximized (3 with command 3), then raised and activated (5).
            EXPECT_TRUE(WaitUntil([&] { return Messages(booking).contains("5"); })) << qPrintable(LogText());
            const QStringList messages = Messages(booking);
            EXPECT_EQ(messages.mid(messages.indexOf("3:03000000")), QStringList({"3:03000000", "5"}));
            int starts = 0;
            for (const QJsonObject &line : Log())
                starts += line.value("event").toString() == "start";
            EXPECT_EQ(starts, 1);
        }
        {
            SCOPED_TRACE("the booking program ended");
            // Meanwhile the launcher's window was given its normal size.
            backdrop->showNormal();
            ASSERT_TRUE(WaitUntil([&] { return !backdrop->isMaximized(); }));
            ASSERT_EQ(::kill(static_cast<pid_t>(booking), SIGTERM), 0);
            EXPECT_TRUE(WaitForEvent(booking, QStringLiteral("maximize")).value("posted").toBool())
                << qPrintable(LogText());
            if (!WaitForEvent(booking, QStringLiteral("end")).isEmpty())
                booking = 0;
            else
                ADD_FAILURE() << "the booking program did not end";
            EXPECT_TRUE(WaitUntil([&] { return backdrop->isMaximized() && !backdrop->isMinimized(); }));
            EXPECT_TRUE(backdrop->isVisible());
        }
        {
            SCOPED_TRACE("the password emptied with Delete");
            const QString placement = QStringLiteral("SELECT Name FROM UISetting WHERE UserIdNumber = 1");
            EXPECT_EQ(m_demo.Column(placement), QStringList());
            QTest::mouseClick(m_frame->EditPassword, Qt::LeftButton);
            QTest::keyClick(m_frame->EditPassword, Qt::Key_Delete);
            EXPECT_EQ(m_frame->EditPassword->text(), QString());
            EXPECT_EQ(LoggedInUser(AApplication), QString());
            EXPECT_EQ(m_spy.Take(), (std::vector<int>{kaeLoggingOut, kaeLoggedOut}));
            EXPECT_FALSE(AnyProgramTileEnabled());
            // The contact tile shows the hotline and the picture again.
            ExpectContactTileFilled();
            // ANNA's placement of the launcher's window, stored as she logged out.
            EXPECT_EQ(m_demo.Column(placement), QStringList({"KESTRANE"}));
        }
        {
            SCOPED_TRACE("the exit tile");
            Click(m_menu->TileControlItemExit);
            EXPECT_EQ(m_spy.Take(), (std::vector<int>{kaeLoggingOut, kaeLoggedOut}));
        }
        steps = true;
    });
    // The booking program, when a failed step left it running.
    if (booking > 0)
        ::kill(static_cast<pid_t>(booking), SIGKILL);
    EXPECT_TRUE(steps);
    EXPECT_EQ(code, 0);
    // The modules were finalized, every subscriber gone.
    EXPECT_EQ(m_spy.Events, (std::vector<int>{kaeFinalizing, kaeUnsubscribed}));
    EXPECT_EQ(m_spy.References, 0);
    EXPECT_TRUE(AssertRecorder::Failures().empty());
    EXPECT_TRUE(KestraneLockFree());
    EXPECT_TRUE(KestraneSlotFree());
    EXPECT_TRUE(m_dialogs.MessageBoxes.isEmpty());
}

// The switch that only leaves the splash out, in either format, leaves the login screen as a
// start without arguments shows it: the terminal's last login (ANNA at the demo's reception),
// never the service login's name, and nobody logged in.
class KestraneNoPictureTest : public KestraneEndToEndTest, public ::testing::WithParamInterface<QStringList>
{
};

TEST_P(KestraneNoPictureTest, ShowsTheSameLoginScreen)
{
    bool steps = false;
    const int code = Run(
        [&](TDataModuleApplication &AApplication) {
            QString hotel, department, user, password;
            m_frame->GetFieldText(klfHotel, hotel);
            m_frame->GetFieldText(klfDepartment, department);
            m_frame->GetFieldText(klfUser, user);
            m_frame->GetFieldText(klfPassword, password);
            EXPECT_EQ(QStringList({hotel, department, user, password}),
                      QStringList({"Demo Hotel North", "Reception", "ANNA", ""}));
            EXPECT_EQ(LoggedInUser(AApplication), QString());
            EXPECT_FALSE(AnyProgramTileEnabled());
            EXPECT_EQ(QApplication::focusWidget(), m_frame->EditPassword);
            EXPECT_MATCHES_REFERENCE(*AApplication.Mask(), "LoginScreen");
            // The program's command line is read as it was given.
            EXPECT_EQ(GetLoginSMX()->AppParamList(), GetParam());
            steps = true;
        },
        GetParam());
    EXPECT_TRUE(steps);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(m_dialogs.MessageBoxes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Demo, KestraneNoPictureTest,
                         ::testing::Values(QStringList(), QStringList({"NOPIC"}), QStringList({"nopic"}),
                                           QStringList({"/Nopic"}), QStringList({"-NOPIC"})),
                         [](const ::testing::TestParamInfo<QStringList> &AInfo) {
                             QString name = AInfo.param.isEmpty() ? QStringLiteral("NoArguments") : AInfo.param.join(u'_');
                             name.replace(u'/', QStringLiteral("Slash")).replace(u'-', QStringLiteral("Dash"));
                             return name.toStdString();
                         });

// The ways into the launcher that the demo's departments and users show.
enum class TRoad { PinPad, UserTile, LoginCard, Password };

struct TLoginRoad
{
    const char *Name;
    QString Department; // chosen in the department field; empty keeps the terminal's last
    QString User;       // chosen in the user field; empty keeps the one shown
    TRoad Road;
    QString Credential; // the user whose PIN, tile, card or password is used
    QString LoggedIn;
    bool CashierEnabled;
};

void PrintTo(const TLoginRoad &ARoad, std::ostream *AStream)
{
    *AStream << ARoad.Name;
}

class KestraneLoginRoadTest : public KestraneEndToEndTest, public ::testing::WithParamInterface<TLoginRoad>
{
};

TEST_P(KestraneLoginRoadTest, LogsTheUserIn)
{
    const TLoginRoad road = GetParam();
    const TDemoCredentials credentials = m_data.User(road.Credential);
    const int code = Run([&](TDataModuleApplication &AApplication) {
        if (!road.Department.isEmpty())
            Choose(m_frame->ComboBoxDepartment, road.Department);
        if (!road.User.isEmpty())
            Choose(m_frame->ComboBoxUser, road.User);
        ASSERT_EQ(LoggedInUser(AApplication), QString());
        switch (road.Road) {
        case TRoad::PinPad: {
            TFormKeyboardPinPad *pad = m_frame->FormKeyboard();
            ASSERT_NE(pad, nullptr);
            EXPECT_TRUE(pad->isVisible());
            for (const QChar digit : credentials.Pin)
                QTest::mouseClick(pad->TouchKeyboard()->KeyButton(QString(digit)), Qt::LeftButton);
            break;
        }
        case TRoad::UserTile: {
            ASSERT_TRUE(m_frame->TileBarUserList->isVisible());
            TTileItem *tile = nullptr;
            for (int index = 0; index < m_frame->TileBarUserListUsers->Count(); ++index)
                if (m_frame->TileBarUserListUsers->Item(index)->Text1().Caption.compare(
                        road.Credential, Qt::CaseInsensitive) == 0)
                    tile = m_frame->TileBarUserListUsers->Item(index);
            ASSERT_NE(tile, nullptr);
            Click(tile);
            break;
        }
        case TRoad::LoginCard:
            // The reader types its burst into whatever has the focus, ending with Enter.
            Type(credentials.Card);
            Key(Qt::Key_Return);
            break;
        case TRoad::Password: TypePassword(credentials.Password); break;
        }
        EXPECT_EQ(LoggedInUser(AApplication), road.LoggedIn);
        EXPECT_TRUE(m_menu->TileControlItemModuleBooking->Enabled());
        EXPECT_EQ(m_menu->TileControlItemModuleCashier->Enabled(), road.CashierEnabled);
        EXPECT_TRUE(m_dialogs.MessageBoxes.isEmpty());
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(KestraneLockFree());
}

INSTANTIATE_TEST_SUITE_P(
    Demo, KestraneLoginRoadTest,
    ::testing::Values(TLoginRoad{"PinPadDepartment", "Shop", {}, TRoad::PinPad, "ANNA", "ANNA", true},
                      TLoginRoad{"QuickUserChangeDepartment", "Conference", {}, TRoad::UserTile, "LARS", "LARS", true},
                      TLoginRoad{"LoginCard", {}, "GUS", TRoad::LoginCard, "ANNA", "ANNA", true},
                      TLoginRoad{"WithoutTheCashiersRights", {}, "GUS", TRoad::Password, "GUS", "GUS", false}),
    [](const ::testing::TestParamInfo<TLoginRoad> &AInfo) { return std::string(AInfo.param.Name); });

// Answers every master-password dialog that opens while it lives: types APassword and presses OK.
class MasterDialogAnswer : public QObject
{
public:
    explicit MasterDialogAnswer(QString APassword) : m_password(std::move(APassword)) { qApp->installEventFilter(this); }
    ~MasterDialogAnswer() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        auto *dialog = dynamic_cast<TMasterPasswdDlg *>(AObject);
        if (dialog && AEvent->type() == QEvent::Show) {
            ++Opened;
            QTimer::singleShot(0, dialog, [this, dialog] {
                dialog->edPassword->setText(m_password);
                dialog->OKBtn->click();
            });
        }
        return false;
    }
    int Opened = 0;

private:
    QString m_password;
};

// An exception that escapes a call inside the running launcher (queued by the test, as a
// failing slot would be) becomes one error-log row; the launcher goes on, and the service
// login's "View events" tile opens the error-log viewer, which lists that row.
TEST_F(KestraneEndToEndTest, AnExceptionInsideTheLauncherIsListedByTheErrorLogViewer)
{
    const QString message = QStringLiteral("A failure inside the running launcher");
    const QString rows = QStringLiteral("SELECT ErrorLogNumber FROM ErrorLog ORDER BY ErrorLogNumber");
    // The demo's own rows.
    const QStringList before = m_demo.Column(rows);
    QString added;
    bool steps = false;
    const int code = Run([&](TDataModuleApplication &AApplication) {
        {
            SCOPED_TRACE("the exception");
            bool after = false;
            QMetaObject::invokeMethod(
                AApplication.Mask(), [message] { throw Exception(message); }, Qt::QueuedConnection);
            QMetaObject::invokeMethod(AApplication.Mask(), [&after] { after = true; }, Qt::QueuedConnection);
            ASSERT_TRUE(WaitUntil([&] { return after; }));
            const QStringList now = m_demo.Column(rows);
            ASSERT_EQ(now.size(), before.size() + 1);
            added = now.back();
            EXPECT_FALSE(before.contains(added));
            EXPECT_TRUE(AApplication.Mask()->isVisible());
            EXPECT_TRUE(m_dialogs.MessageBoxes.isEmpty());
        }
        {
            SCOPED_TRACE("the service login");
            MasterDialogAnswer answer(m_data.MasterPassword);
            Choose(m_frame->ComboBoxDepartment, QStringLiteral("Conference"));
            Choose(m_frame->ComboBoxUser, m_data.MasterUserName.trimmed().toUpper());
            EXPECT_GE(answer.Opened, 1);
            ASSERT_TRUE(Model(AApplication)->IsMasterLogin());
            ASSERT_TRUE(m_menu->ServiceGroupVisible());
        }
        {
            SCOPED_TRACE("the error-log viewer");
            TTileItem *viewEvents = m_menu->TileControlGroupService->Item(2);
            ASSERT_EQ(viewEvents->Text1().Caption, QStringLiteral("View events"));
            Click(viewEvents);
            TfrmErrorLogView *view = nullptr;
            ASSERT_TRUE(WaitUntil([&] {
                for (QWidget *widget : QApplication::topLevelWidgets())
                    if (auto *found = dynamic_cast<TfrmErrorLogView *>(widget); found && found->isVisible())
                        view = found;
                return view != nullptr;
            }));
            TClientDataSet *table = view->kbmMemTable1();
            EXPECT_EQ(table->RecordCount(), before.size() + 1);
            ASSERT_TRUE(table->Locate(QStringLiteral("FollowUpNumber"), added.toInt()));
            EXPECT_EQ(table->FieldByName(QStringLiteral("Description"))->AsString(), message);
            EXPECT_FALSE(table->FieldByName(QStringLiteral("Silently"))->AsBoolean());
            view->close();
        }
        steps = true;
    });
    EXPECT_TRUE(steps);
    EXPECT_EQ(code, 0);
    // Nothing else was reported.
    EXPECT_EQ(m_demo.Column(rows).size(), before.size() + 1);
}

} // namespace
