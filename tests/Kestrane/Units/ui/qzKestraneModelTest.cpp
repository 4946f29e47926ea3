/*
 * Drives the launcher's login model through its setters and events against a demo database and
 * checks what reaches the views, the login service and the tables. Recording fake views and a
 * listener note what the model tells them, a clock moved by hand runs the lock-out, and scripted
 * answers stand in for the user at message boxes and modal dialogs. A typical test starts the
 * model, sets department, user and password in that order, and then compares the model's own login
 * state with that of the shared login service. Many tests change rows or rename tables first, to
 * force an expiry, a shared PIN or a failing read. The dialogs for changing a password and for the
 * master password are also tested directly.
 */
#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/Units/qzKestraneData.h"
#include "Kestrane/Units/ui/MasterPasswdDlg.h"
#include "Kestrane/Units/ui/UnitPasswordWarning.h"

#include "business/CustomerFX.h"
#include "business/HotelSetupFX.h"
#include "business/HotelSetupTX.h"
#include "framework/BaseX.h"
#include "framework/FileLog.h"
#include "framework/OrvantaBroadcaster.h"
#include "framework/StringCL.h"
#include "business/PersonelAccessFX.h"
#include "framework/CurrentModuleCL.h"
#include "platform/core/Clock.h"
#include "platform/core/Component.h"
#include "platform/core/StringList.h"
#include "platform/sql/sqlite/SqliteConnection.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"
#include "services/NotificationSMX.h"
#include "services/ui/KeyboardReader.h"
#include "tools/demodb/DemoData.h"
#include "tools/demodb/DemoSeed.h"

#include "../KestraneFakes.h"
#include "../ModelFixture.h"
#include "services/RecordingLog.h"
#include "services/login/LoginFixture.h"
#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogProvider.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>

#include <map>

namespace {

// Answers every master-password dialog that opens while it lives: types APassword and presses
// OK, or Cancel.
class MasterDialogAnswer : public QObject
{
public:
    MasterDialogAnswer(QString APassword, bool AOk) : m_password(std::move(APassword)), m_ok(AOk)
    {
        // The filter sits on the application object because the dialog is created deep inside a
        // model call, where a test has no pointer to it. There it sees the events of the
        // application's other objects as well, so eventFilter has to pick out its own dialog.
        qApp->installEventFilter(this);
    }
    // Taking the filter off ends the answering with the scope of the object, so a block in a test
    // decides which dialogs get which answer.
    ~MasterDialogAnswer() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        // The cast gives null for any object that is not this dialog, and those events pass
        // through untouched.
        auto *dialog = dynamic_cast<TMasterPasswdDlg *>(AObject);
        if (dialog && AEvent->type() == QEvent::Show) {
            ++opened;
            // The answer is put off to the next turn of the event loop, which for a modal dialog
            // is the dialog's own loop; a click made during the Show event would come before that
            // loop runs. The dialog is the timer's context, so the answer is dropped if the dialog
            // dies first. The lambda also uses this object, which must therefore outlive the
            // dialog's loop.
            QTimer::singleShot(0, dialog, [this, dialog] {
                dialog->edPassword->setText(m_password);
                (m_ok ? dialog->OKBtn : dialog->CancelBtn)->click();
            });
        }
        // False lets the event go on to its receiver. True would swallow it, and the dialog would
        // never handle its own Show.
        return false;
    }
    // Counts Show events, so a check that asks for the master password twice counts 2.
    int opened = 0;

private:
    QString m_password;
    bool m_ok;
};

// Answers every change-password dialog that opens while it lives: types ANewPassword twice and
// presses OK, or closes the dialog.
class PasswordDialogAnswer : public QObject
{
public:
    PasswordDialogAnswer(QString ANewPassword, bool AOk) : m_password(std::move(ANewPassword)), m_ok(AOk)
    {
        // Same technique as in MasterDialogAnswer: an application-wide filter, with the answer
        // given from the dialog's own event loop.
        qApp->installEventFilter(this);
    }
    ~PasswordDialogAnswer() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *AObject, QEvent *AEvent) override
    {
        auto *dialog = dynamic_cast<TFromPasswordWarning *>(AObject);
        if (dialog && AEvent->type() == QEvent::Show) {
            ++opened;
            // Read as the dialog opens, so a test can see for which user number the model asked
            // for a new password, even when the dialog is then closed unsaved.
            userIdNumber = dialog->FUserIdNumber;
            QTimer::singleShot(0, dialog, [this, dialog] {
                // Both fields are filled before the choice between OK and closing. With AOk false
                // the dialog therefore ends with a new password typed but not saved, a case that
                // YesToTheExpiryQuestionChangesThePasswordThroughTheModel relies on.
                dialog->LabeledEdit1->setText(m_password);
                dialog->LabeledEdit2->setText(m_password);
                if (m_ok)
                    dialog->cxBtnOk->click();
                else
                    dialog->reject();
            });
        }
        return false;
    }
    int opened = 0;
    // Stays -1 as long as no dialog has opened.
    int userIdNumber = -1;

private:
    QString m_password;
    bool m_ok;
};

// Removes the service login's credentials from a deployment file.
void RemoveMasterCredentials(const QString &ADeploymentFile)
{
    QFile file(ADeploymentFile);
    // A failed ASSERT in a helper returns from the helper only; the calling test records the
    // failure but runs on.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList kept;
    // The file is read without text translation and split with empty parts kept, so line ends and
    // blank lines survive the round trip: "A\nMasterX\nB\n" splits into "A", "MasterX", "B" and
    // "", and is written back as "A\nB\n". The prefix is matched with regard to case.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (!line.startsWith(QStringLiteral("Master")))
            kept << line;
    file.close();
    // Truncating matters because the new content is shorter; without it the tail of the old file
    // would remain behind the new text.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(kept.join(u'\n').toUtf8());
}

// Records the model's events and changes; leaves on event 0.
class ModelListener : public FakeCounted, public IKestraneModelNotification
{
public:
    void OnModelEvent(IKestraneModel *AModel, uint8_t AEvent) override
    {
        // Kept as int: a uint8_t would print as a character when a comparison fails.
        events << int(AEvent);
        if (AEvent == kmeReleased)
            AModel->Unsubscribe(this);
    }
    void OnModelChange(IKestraneModel *, TKestraneModelChange AChange) override { changes << int(AChange); }

    QList<int> events;
    QList<int> changes;
};

// The model over recording views, subscribed to by a listener.
class KestraneModelTest : public KestraneModelFixture
{
protected:
    KestraneModelTest()
        : KestraneModelFixture(EncodeDateTime(2026, 3, 17, 18, 35, 0, 0)), login(new FakeLoginView),
          menu(new FakeMenuView), listener(new ModelListener)
    {
        // The login frame shows the model's keys.
        login->fieldKey = [this](uint8_t AField) {
            // The keys are read from the model at the moment of the call, so the fake view has no
            // copy that could go stale. A field without a key answers -1, the value the model also
            // uses for nothing selected.
            switch (AField) {
            case klfHotel: return model->GetHotelKey();
            case klfDepartment: return model->GetDepartmentKey();
            case klfUser: return model->GetUserKey();
            default: return -1;
            }
        };
        // The application gets plain pointers to the views, while the IntfPtr members of this
        // class hold the references. Both views and the listener are in place before Initialize
        // runs.
        application->login = login.get();
        application->menu = menu.get();
        model->Subscribe(listener.get());
        Initialize();
    }
    // This body runs while login, menu and listener still exist; they are released after it, and
    // the inherited part of the fixture goes last.
    ~KestraneModelTest() override
    {
        // The menu goes away first, as in the launcher.
        KestraneNotify(menu->subscribers, [&](IKestraneMenuNotification *s) { s->OnMenuEvent(menu.get(), keReleased); });
    }

    // Modules initialized, then started.
    void Start(const QStringList &AParams = {})
    {
        // The parameters must be set before the start, because the start applies them: a test
        // passing /User and /Password finds the outcome in the model right after this call.
        GetLoginSMX()->SetAppParamList(AParams);
        KestraneModelFixture::Start();
        // Forgets what the start itself sent, so a test compares only the effects of its own
        // steps. A test that needs the events of the start has to send the application events
        // itself, as AServiceLoginTheModelDoesNotAcceptIsLoggedOutAtStartUp does.
        listener->events.clear();
        listener->changes.clear();
        login->calls.clear();
    }
    // A user of a department logged in by password.
    void LogIn(int ADepartment, const char *AUser)
    {
        // The order counts. Picking a department can replace or empty the user name, as the tiles
        // department does, and setting a password checks the login at once, so the password has to
        // come last.
        model->SetDepartmentKey(ADepartment);
        model->SetUserName(QString::fromLatin1(AUser));
        model->SetPassword(Password(AUser));
    }
    QString Password(const char *ACode) const { return m_data.User(ACode).Password; }
    QString Pin(const char *ACode) const { return m_data.User(ACode).Pin; }
    // Asks the login service and not the model, so tests can tell when the two disagree. Nobody
    // signed in gives an empty string, which lets a test compare both outcomes with one
    // expression.
    static QString SignedInUser()
    {
        return GetLoginSMX()->SignedIn() ? GetLoginSMX()->Snapshot().UserLogin : QString();
    }

    IntfPtr<FakeLoginView> login;
    IntfPtr<FakeMenuView> menu;
    IntfPtr<ModelListener> listener;
};

// The constructor of the fixture has already run Initialize but nothing has been started, so the
// four keys still hold -1. The intervals are in milliseconds: 120000 is two minutes, and 20000 is
// the 20 seconds named in the lock-out message.
TEST_F(KestraneModelTest, ConstructionSetsTheKeysTheDataModuleAndTheTimers)
{
    EXPECT_EQ(model->GetHotelKey(), -1);
    EXPECT_EQ(model->GetDepartmentKey(), -1);
    EXPECT_EQ(model->GetUserKey(), -1);
    EXPECT_EQ(model->GetProjectKey(), -1);
    ASSERT_NE(model->KestraneData(), nullptr);
    EXPECT_EQ(model->KestraneData()->Owner(), model);
    EXPECT_EQ(model->TimerInfo().Interval(), 120000);
    EXPECT_TRUE(model->TimerInfo().IsActive()); // started by Initialize
    EXPECT_EQ(model->TimerLogin().Interval(), 20000);
    EXPECT_FALSE(model->TimerLogin().IsActive());
}

TEST_F(KestraneModelTest, StartUpPrefillsTheTerminalsLastLoginAndSortsTheLists)
{
    Start();
    EXPECT_EQ(model->GetHotelKey(), 1);
    EXPECT_EQ(model->GetDepartmentKey(), 1);
    QString user;
    model->GetUserName(user);
    EXPECT_EQ(user, "ANNA");
    EXPECT_EQ(model->GetUserKey(), 1);
    EXPECT_EQ(login->items[klfHotel], QStringList({"Demo Hotel North", "Demo Hotel South"}));
    EXPECT_EQ(login->items[klfDepartment], QStringList({"Bar", "Conference", "Reception", "Restaurant", "Shop"}));
    EXPECT_EQ(login->items[klfUser].first(), "ANNA");
    EXPECT_TRUE(login->visible[klfProject]);
    // A count of the view's updates still open: 0 shows that each update begun during the start
    // was also ended.
    EXPECT_EQ(login->updates, 0);
    EXPECT_FALSE(model->GetLoggedIn());
    // LoginTried counts down: it holds the tries left, 3 after the start and 0 while the login is
    // locked.
    EXPECT_EQ(model->LoginTried(), 3);
}

TEST_F(KestraneModelTest, ValidationMessagesOfTheSeedsUsers)
{
    Start();
    const struct {
        const char *name;
        int department;
        const char *user;
        QString password;
        // Picks the call under test: 0 goes to IsLoginValid, which checks user and password alone,
        // and a menu item goes to ValidateModule, which also checks the right to that module. GUS
        // with the same password is thus refused for kmiCashier and accepted for kmiBooking.
        uint8_t item; // 0: the launcher's own check
        QString message;
    } cases[] = {
        {"valid", 1, "ANNA", Password("ANNA"), 0, ""},
        {"wrong password", 1, "ANNA", "wrong-one", 0, "Invalid username or password."},
        {"cashier refused", 1, "GUS", Password("GUS"), kmiCashier, "You do not have access to this part of Orvanta."},
        {"booking allowed", 1, "GUS", Password("GUS"), kmiBooking, ""},
        {"PIN in the pin-pad department", 4, "ANNA", Pin("ANNA"), 0, ""},
        {"two characters of the PIN never validate", 4, "ANNA", Pin("ANNA").left(2), 0,
         "Invalid username or password."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        model->SetDepartmentKey(c.department);
        model->SetUserName(QString::fromLatin1(c.user));
        model->SetPassword(c.password);
        // The preset text proves that a valid login empties the message: if the check left it
        // alone, the comparison with "" would fail.
        QString message = QStringLiteral("untouched");
        if (c.item == 0)
            model->IsLoginValid(message);
        else
            model->ValidateModule(c.item, message, false);
        EXPECT_EQ(message, c.message);
    }
}

TEST_F(KestraneModelTest, APasswordThatFitsLogsInThroughTheLoginService)
{
    Start();
    LogIn(1, "GUS");
    EXPECT_TRUE(model->GetLoggedIn());
    EXPECT_EQ(listener->events, QList<int>({kmeLoggedIn}));
    EXPECT_EQ(SignedInUser(), "GUS");
    // A login does not switch on the whole menu. The items follow the user's rights, so for GUS
    // booking goes on and the cashier stays off, in line with the validation cases above.
    EXPECT_TRUE(menu->enabled[kmiBooking]);
    EXPECT_FALSE(menu->enabled[kmiCashier]);
    EXPECT_TRUE(menu->enabled[kmiMail]);

    // A password that no longer fits logs out: events 5 and 2, and the items go off.
    listener->events.clear();
    model->SetPassword(QStringLiteral("gus2026x"));
    EXPECT_FALSE(model->GetLoggedIn());
    EXPECT_EQ(listener->events, QList<int>({kmeLoggingOut, kmeLoggedOut}));
    EXPECT_FALSE(GetLoginSMX()->SignedIn());
    EXPECT_FALSE(menu->enabled[kmiBooking]);
    EXPECT_FALSE(menu->enabled[kmiMail]);
}

TEST_F(KestraneModelTest, LogoutCalledDirectlySendsLoggingOutAndLoggedOut)
{
    Start();
    LogIn(1, "ANNA");
    ASSERT_TRUE(GetLoginSMX()->SignedIn());
    // Drops the kmeLoggedIn of the login above, so the list holds only what Logout sends: first
    // kmeLoggingOut, then kmeLoggedOut.
    listener->events.clear();
    model->Logout();
    EXPECT_EQ(listener->events, QList<int>({kmeLoggingOut, kmeLoggedOut}));
    EXPECT_FALSE(GetLoginSMX()->SignedIn());
    EXPECT_FALSE(model->GetClockedIn());
}

TEST_F(KestraneModelTest, TheLoginServiceFollowsAUserChangeWithTheSamePassword)
{
    // GUS gets ANNA's password: the combination stays valid across the change of user.
    {
        // The row is changed before Start, and the block ends the connection's life before the
        // model begins to work. Copying the hash is enough, because MakePasswordHash takes only
        // the password and no user: equal passwords have equal hashes.
        SqliteConnection connection(m_database.DatabaseFile());
        connection.Connect();
        connection.ExecuteDirect(QStringLiteral("UPDATE Personel SET PasswordHash = (SELECT PasswordHash FROM "
                                                "Personel WHERE UserIDCode = 'ANNA') WHERE UserIDCode = 'GUS'"));
    }
    Start();
    LogIn(1, "ANNA");
    // Logged out and in again: the service tells a later login as a change of user.
    model->SetPassword(QString());
    // Department and user still hold these values, so the password is the only real change here
    // and brings the login back.
    LogIn(1, "ANNA");
    ASSERT_EQ(SignedInUser(), "ANNA");
    listener->events.clear();
    // Created after both logins, so the journal holds only the notification of the user change
    // that follows.
    LoginTest::TNotificationJournal journal;
    model->SetUserName(QStringLiteral("GUS"));
    EXPECT_TRUE(model->GetLoggedIn());
    EXPECT_EQ(SignedInUser(), "GUS");
    EXPECT_EQ(journal.Sent, QStringList({"ntUserChange"}));
    EXPECT_TRUE(listener->events.isEmpty()); // no second event 1
}

TEST_F(KestraneModelTest, SettersStoreUpperCaseFindKeysAndIgnoreTheSameValue)
{
    Start();
    model->SetUserName(QStringLiteral("gus"));
    QString user;
    model->GetUserName(user);
    EXPECT_EQ(user, "GUS");
    EXPECT_EQ(model->GetUserKey(), 7);
    // A name that matches no user still replaces the old one, but the key falls to -1. Setting a
    // key works the other way round and fills in the name: 3 gives CARL.
    model->SetUserName(QStringLiteral("nobody"));
    EXPECT_EQ(model->GetUserKey(), -1);
    model->SetUserKey(3);
    model->GetUserName(user);
    EXPECT_EQ(user, "CARL");

    // The four values set next are the ones the model already holds: user 3 from the step above,
    // and hotel 1, department 1 and project -1 from the start. A setter called with its present
    // value must send no change notice.
    listener->changes.clear();
    model->SetUserKey(3);
    model->SetHotelKey(1);
    model->SetDepartmentKey(1);
    model->SetProjectKey(-1);
    EXPECT_TRUE(listener->changes.isEmpty());
}

TEST_F(KestraneModelTest, ChangeNoticesWhileLocked)
{
    const int password = int(TKestraneModelChange::smChangePassword);
    const int hotel = int(TKestraneModelChange::smChangeHotel);
    const int project = int(TKestraneModelChange::smChangeProject);

    // Unlocked without flushing: reported the next time the same change happens unlocked.
    model->LockChangeNotify();
    model->NotifyChange(TKestraneModelChange::smChangePassword);
    // Unlocking with false sends nothing but keeps the change as pending. The next notice of the
    // same kind then reports it together with the new one, as a single entry and not as two.
    model->UnlockChangeNotify(false);
    EXPECT_TRUE(listener->changes.isEmpty());
    model->NotifyChange(TKestraneModelChange::smChangePassword);
    EXPECT_EQ(listener->changes, QList<int>({password}));

    // With flushing: in the enumeration's order.
    listener->changes.clear();
    model->LockChangeNotify();
    // Project is reported before hotel on purpose: the flush below delivers hotel first, so the
    // order comes from the enumeration and not from the calls.
    model->NotifyChange(TKestraneModelChange::smChangeProject);
    model->NotifyChange(TKestraneModelChange::smChangeHotel);
    // Locks nest and are counted. This second lock brings the count to 2, the first unlock lowers
    // it to 1 and sends nothing although it asks for a flush, and the second reaches 0 and
    // delivers both changes.
    model->LockChangeNotify();
    model->UnlockChangeNotify(true); // still locked once
    EXPECT_TRUE(listener->changes.isEmpty());
    model->UnlockChangeNotify(true);
    EXPECT_EQ(listener->changes, QList<int>({hotel, project}));

    // One unlock more than there were locks is a caller's error. It must raise one assertion,
    // which the recorder collects so that the test can count it.
    AssertRecorder asserts;
    model->UnlockChangeNotify(true);
    EXPECT_EQ(AssertRecorder::Failures().size(), 1u);
}

TEST_F(KestraneModelTest, AFailingReloadReleasesTheViewsUpdateAndTheChangeNotices)
{
    Start();
    // No hotel: the department reload leaves early, inside the view's update.
    model->SetHotelKey(-1);
    EXPECT_EQ(model->GetDepartmentKey(), -1);
    EXPECT_EQ(login->updates, 0);

    // The user list comes from the open department, but the user's password can no longer be
    // read: the error reaches the caller with the view's update and the notice lock released.
    model->SetHotelKey(1);
    model->SetUserKey(-1);
    // Renaming the table makes the read fail with a real database error. It is renamed back right
    // after the call; EXPECT_ANY_THROW does not end the test when it fails, so the table returns
    // in both cases.
    Execute(QStringLiteral("EXEC sp_rename 'Personel', 'PersonelAway'"));
    EXPECT_ANY_THROW(model->ReloadUsers());
    Execute(QStringLiteral("EXEC sp_rename 'PersonelAway', 'Personel'"));
    EXPECT_EQ(login->updates, 0);
    // If the failing reload had left its lock behind, this notice would only be stored and the
    // list would stay empty. Its arrival at once shows that the lock count is back at 0.
    listener->changes.clear();
    model->NotifyChange(TKestraneModelChange::smChangeHotel);
    EXPECT_EQ(listener->changes, QList<int>({int(TKestraneModelChange::smChangeHotel)}));
}

TEST_F(KestraneModelTest, LockOutAfterThreeRefusedModuleLogins)
{
    Start();
    LogIn(1, "GUS");
    ASSERT_TRUE(model->GetLoggedIn());
    login->calls.clear();
    // GUS is validly logged in but has no right to the cashier, so each refusal costs a try even
    // though the password fits. The tries left go from 3 to 2, 1 and 0, and only the third refusal
    // starts the timer.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(model->CheckModuleLogin(TKestraneAreaFunctions::afExecCashier));
        EXPECT_EQ(login->calls.last(), "FocusField(3)");
        EXPECT_EQ(model->TimerLogin().IsActive(), attempt == 3);
    }
    // The refusals themselves open no message box. A box appears only for an attempt made while
    // the login is locked.
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());
    for (uint8_t field : {klfDepartment, klfUser, klfPassword})
        EXPECT_FALSE(login->enabled[field]);

    // Locked: the warning, and the login service is not asked.
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_FALSE(model->CheckModuleLogin(TKestraneAreaFunctions::afExecBooking));
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes[0].Text,
              "You have 3 failed logon tries.\rPlease wait about 20 seconds before you may try again.");
    EXPECT_EQ(dialogs.MessageBoxes[0].DlgType, TMsgDlgType::mtWarning);

    // One millisecond short of the 20000 of TimerLogin the fields must still be off; the single
    // millisecond after it releases them and gives the three tries back. The clock moves only by
    // these calls, so the test does not wait.
    m_manual.Advance(19999);
    EXPECT_FALSE(login->enabled[klfPassword]);
    EXPECT_EQ(model->LoginTried(), 0);
    m_manual.Advance(1);
    for (uint8_t field : {klfDepartment, klfUser, klfPassword})
        EXPECT_TRUE(login->enabled[field]);
    EXPECT_EQ(model->LoginTried(), 3);
    EXPECT_FALSE(model->TimerLogin().IsActive());
    EXPECT_TRUE(model->CheckModuleLogin(TKestraneAreaFunctions::afExecBooking));
}

TEST_F(KestraneModelTest, LockOutCheckWithoutDepartment)
{
    Start();
    // Without a department the check ends before any login is judged: it asks for one, puts the
    // focus on field 1 and leaves the number of tries at 3.
    model->SetDepartmentKey(-1);
    login->calls.clear();
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_FALSE(model->CheckModuleLogin(TKestraneAreaFunctions::afExecBooking));
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes[0].Text, "Please select a Department");
    EXPECT_EQ(login->calls, QStringList({"FocusField(1)"}));
    EXPECT_EQ(model->LoginTried(), 3);
}

TEST_F(KestraneModelTest, DoInitializeSubscribesToTheViewsAndRegistersForTheCardNotifications)
{
    // Switched off beforehand, so that finding the field enabled later proves that the model did
    // it and that it was not just the fake's starting value.
    login->enabled[klfHotel] = false;
    application->Send(kaeModulesInitialized);
    EXPECT_EQ(login->subscribers.GetSubscriberCount(), 1);
    EXPECT_EQ(menu->subscribers.GetSubscriberCount(), 1);
    EXPECT_TRUE(login->enabled[klfHotel]); // the demo's hotels share one database
    EXPECT_TRUE(GetKeyboardReader()->Enabled());
    EXPECT_EQ(model->GetNotifications(),
              (TNotificationSet{TNotificationType::ntCardReadStart, TNotificationType::ntCardReadCancel,
                                TNotificationType::ntCardReadDone, TNotificationType::ntCardReadError}));
    model->Finalize();
    EXPECT_EQ(login->subscribers.GetSubscriberCount(), 0);
    // Finalized: the model has left the notification service (its data module is gone).
    QString card = QStringLiteral("%ANNA0001");
    // The card would select ANNA in a running model. The key staying at -1 shows that the
    // notification no longer arrives.
    GetNotificationSMX()->DoNotify(nullptr, TNotificationType::ntCardReadDone, &card);
    EXPECT_EQ(model->GetUserKey(), -1);
}

TEST_F(KestraneModelTest, InitializeWritesTheVersionTextAndCreatesTheSilentLog)
{
    EXPECT_TRUE(bool(SilentLog()));
    EXPECT_TRUE(KestraneFileVersion().contains(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+ \\("))))
        << KestraneFileVersion().toStdString();
    model->Finalize();
}

TEST_F(KestraneModelTest, AWrongCommandLinePasswordLeavesModelAndServiceLoggedOut)
{
    // The start takes user and password from these parameters and tries the login. Afterwards both
    // the model and the service are asked, since either could be left signed in without the other.
    Start({QStringLiteral("/User:ANNA"), QStringLiteral("/Password:wrong-one")});
    EXPECT_FALSE(model->GetLoggedIn());
    EXPECT_FALSE(GetLoginSMX()->SignedIn());
}

TEST_F(KestraneModelTest, AServiceLoginTheModelDoesNotAcceptIsLoggedOutAtStartUp)
{
    // The terminal's last user is in a department with quick login and quick user change: the
    // service signs that user in without a password; the model has no password for the user.
    Execute(QStringLiteral("UPDATE Terminals SET LastLoginInfo = 'LastHotelNumber=1' || char(13) || char(10) || "
                           "'LastDepartment=2' || char(13) || char(10) || 'LastUserName=JENS' "
                           "WHERE TerminalNumber = 1"));
    // The steps of Start are written out here because Start clears the recorded events at its end,
    // and this test needs those sent while kaeStarted is handled.
    GetLoginSMX()->SetAppParamList({});
    application->Send(kaeModulesInitialized);
    login->calls.clear();
    listener->events.clear();
    application->Send(kaeStarted);
    EXPECT_EQ(model->GetDepartmentKey(), 2);
    EXPECT_FALSE(model->GetLoggedIn());
    EXPECT_FALSE(GetLoginSMX()->SignedIn());
    // One kmeLoggedOut and nothing before it: the model never announced the service's login as its
    // own, so there is no kmeLoggedIn and no kmeLoggingOut.
    EXPECT_EQ(listener->events, QList<int>({kmeLoggedOut}));
    EXPECT_EQ(login->calls.last(), "FocusFirstField");
}

TEST_F(KestraneModelTest, ApplyCommandLine)
{
    Start();
    // Both flags are set so that the check after the loop can see ApplyCommandLine clear them, as
    // "0,0".
    Execute(QStringLiteral("UPDATE Terminals SET TerminateOnce = 1, NightAuditRunning = 1 WHERE TerminalNumber = 1"));
    const struct {
        const char *name;
        QStringList params;
        bool hotelEnabled;
        int hotel;
        const char *user;
        QString password;
    } cases[] = {
        {"WebUpdate alone", {"WebUpdate"}, true, 1, "ANNA", ""},
        {"webupdate is a password", {"webupdate"}, true, 1, "ANNA", "webupdate"},
        {"user and password", {"GUS", Password("GUS")}, true, 1, "GUS", Password("GUS")},
        {"a hotel not in the list", {"/Hotel:9", "/User:GUS", "/Password:" + Password("GUS")}, true, 1, "GUS",
         Password("GUS")},
        {"a hotel while the field is disabled", {"/Hotel:2", "/User:GUS", "/Password:x"}, false, 1, "GUS", "x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins from the same user and a typed password, so a value left over from the
        // case before cannot pass for a result. For the first case the typed password must also be
        // gone, because the expected one is empty.
        model->SetUserName(QStringLiteral("ANNA"));
        model->SetPassword(QStringLiteral("typed"));
        // The hotel of the command line counts only while this field is enabled: /Hotel:2 is
        // passed over when it is off, and /Hotel:9 because the list has no such hotel. In both
        // cases user and password are still taken.
        login->enabled[klfHotel] = c.hotelEnabled;
        GetLoginSMX()->SetAppParamList(c.params);
        model->ApplyCommandLine();
        EXPECT_EQ(model->GetHotelKey(), c.hotel);
        QString user, password;
        model->GetUserName(user);
        model->GetPassword(password);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(password, c.password);
    }
    EXPECT_EQ(Column(QStringLiteral("SELECT TerminateOnce || ',' || NightAuditRunning FROM Terminals WHERE "
                                    "TerminalNumber = 1")),
              QStringList({"0,0"}));

    // No parameters: only the password's change notice and the login state.
    model->SetPassword(QStringLiteral("typed"));
    listener->changes.clear();
    GetLoginSMX()->SetAppParamList({});
    model->ApplyCommandLine();
    EXPECT_EQ(listener->changes, QList<int>({int(TKestraneModelChange::smChangePassword)}));
}

TEST_F(KestraneModelTest, PinPadDepartment)
{
    // Two more users of the pin-pad department, CARL with a PIN of 2 characters and GUS with
    // one of 3.
    Execute(QStringLiteral("INSERT INTO PersonelDepartmentsXtab (UserIDNumber, FK_Department) "
                           "VALUES (3, 4), (7, 4)"));
    for (const auto &[code, pin] : {std::pair{"CARL", "12"}, std::pair{"GUS", "123"}})
        Execute(QStringLiteral("UPDATE Personel SET PinCodeHash = '%1' WHERE UserIDCode = '%2'")
                    .arg(TString::MakePasswordHash(QString::fromLatin1(pin)), QString::fromLatin1(code)));
    Start();
    // Unchecked first, so the check mark found afterwards must come from the choice of the pin-pad
    // department.
    menu->checked[kmiKeyboard] = false;
    model->SetDepartmentKey(4);
    EXPECT_TRUE(login->calls.contains("ShowKeyboard(1)"));
    EXPECT_TRUE(menu->checked[kmiKeyboard]);
    EXPECT_TRUE(login->calls.contains("FocusFirstField"));

    // Two characters never validate.
    model->SetUserName(QStringLiteral("ANNA"));
    model->SetPassword(Pin("ANNA").left(2));
    EXPECT_FALSE(model->GetLoggedIn());

    // The PIN two users share selects neither.
    model->SetUserName(QStringLiteral("ANNA"));
    model->SetPassword(Pin("HANS"));
    QString user;
    model->GetUserName(user);
    EXPECT_EQ(user, "ANNA");
    EXPECT_FALSE(model->GetLoggedIn());

    // A PIN selects its user and logs in.
    model->SetUserName(QStringLiteral("HANS"));
    model->SetPassword(Pin("ANNA"));
    model->GetUserName(user);
    EXPECT_EQ(user, "ANNA");
    EXPECT_TRUE(model->GetLoggedIn());
    EXPECT_EQ(SignedInUser(), "ANNA");

    // The PIN's user is looked up from the third character on: CARL's 2 characters select
    // nobody, GUS's 3 select him and log him in.
    model->SetPassword(QStringLiteral("12"));
    model->GetUserName(user);
    EXPECT_EQ(user, "ANNA");
    EXPECT_FALSE(model->GetLoggedIn());
    model->SetPassword(QStringLiteral("123"));
    model->GetUserName(user);
    EXPECT_EQ(user, "GUS");
    EXPECT_TRUE(model->GetLoggedIn());
    EXPECT_EQ(SignedInUser(), "GUS");
}

TEST_F(KestraneModelTest, QuickUserChangeOnTheTiles)
{
    Start();
    model->SetDepartmentKey(5);
    EXPECT_EQ(login->userMode, TKestraneLoginUserMode::sluModeUserList);
    QString user;
    model->GetUserName(user);
    EXPECT_EQ(user, ""); // the user picks a tile
    // Choosing the tile is the whole login in this department; no password is set before or after
    // it.
    model->SetUserName(QStringLiteral("LARS"));
    EXPECT_TRUE(model->GetLoggedIn());
    EXPECT_EQ(SignedInUser(), "LARS");
}

TEST_F(KestraneModelTest, ToggleKeyboardShowsThePad)
{
    Start();
    // Showing the pad also moves the focus to the first field, in that order, so the calls are
    // cleared to compare the full list.
    login->calls.clear();
    model->ToggleKeyboard();
    EXPECT_EQ(login->calls, QStringList({"ShowKeyboard(1)", "FocusFirstField"}));
    EXPECT_TRUE(menu->checked[kmiKeyboard]);
    model->ToggleKeyboard();
    EXPECT_FALSE(menu->checked[kmiKeyboard]);
}

TEST_F(KestraneModelTest, TheServiceNameAsPasswordAsksForTheMasterPassword)
{
    Start();
    model->SetUserName(QStringLiteral("GUS"));
    {
        // Cancel: invalid, with the invalid-login message of the dialog's answer.
        MasterDialogAnswer answer(m_data.MasterPassword, false);
        // The value typed as password is the service login's name, not its password. That opens
        // the dialog, whose answer then decides whether the login is valid.
        model->SetPassword(m_data.MasterUserName.toLower());
        EXPECT_GE(answer.opened, 1);
        EXPECT_FALSE(model->GetLoggedIn());
        // Setting the password may open the dialog more than once, so the count is remembered
        // here; the single IsLoginValid that follows must add one dialog and no more.
        const int opened = answer.opened;
        QString message;
        EXPECT_FALSE(model->IsLoginValid(message));
        EXPECT_EQ(answer.opened, opened + 1);
        EXPECT_EQ(message, "Invalid username or password.");
        // Emptied so that the same text in the next block is a change again and not the value the
        // model already holds.
        model->SetPassword(QString());
    }
    {
        // OK with the master password in other letter case: logged in with the user's password.
        MasterDialogAnswer answer(m_data.MasterPassword.toUpper(), true);
        model->SetPassword(m_data.MasterUserName.toLower());
        EXPECT_GE(answer.opened, 1);
        EXPECT_TRUE(model->GetLoggedIn());
        EXPECT_EQ(SignedInUser(), "GUS");
        QString password;
        model->GetPassword(password);
        // The model no longer holds the service name typed above: after the master password is
        // accepted, it has the user's own password in its place.
        EXPECT_TRUE(TString::IsSamePassword(password, Password("GUS")));
    }
}

TEST_F(KestraneModelTest, ExpiryQuestionAndAnExpiredPasswordAnsweredNo)
{
    Start();
    // Two days left: the question once, answered No; the login goes on.
    dialogs.AnswerMessageBox(mrNo);
    model->SetUserName(QStringLiteral("BERT"));
    model->SetPassword(Password("BERT"));
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes[0].Text, "Your password will expire in 2 days, do you wish to change it now ?");
    EXPECT_TRUE(model->GetLoggedIn());

    // Expired: the question, No gives the expired text; without questions the invalid text.
    dialogs.AnswerMessageBox(mrNo);
    model->SetUserName(QStringLiteral("DORA"));
    model->SetPassword(Password("DORA"));
    // Counts go on from the question put to BERT: the second box is the one for DORA.
    ASSERT_EQ(dialogs.MessageBoxes.size(), 2);
    EXPECT_EQ(dialogs.MessageBoxes[1].Text, "Your password has expired, do you wish to change it now ?");
    EXPECT_FALSE(model->GetLoggedIn());
    QString message;
    // The second argument says whether the check may ask the user. With false an expired password
    // gets the general refusal and opens no box; with true the question comes and a No leads to
    // the text about the expiry.
    model->ValidateLogin(TKestraneAreaFunctions::afExecDummy, false, message);
    EXPECT_EQ(message, "Invalid username or password.");
    dialogs.AnswerMessageBox(mrNo);
    model->ValidateLogin(TKestraneAreaFunctions::afExecDummy, true, message);
    EXPECT_EQ(message, "Your password has expired.\rContact your System Administrator");
}

TEST_F(KestraneModelTest, ChangePasswordDialogEnablesOkByItsRules)
{
    const struct {
        const char *name;
        int minimum;
        QString first, second;
        bool enabled;
    } cases[] = {
        {"equal apart from letter case", 6, "Secret9", "sECRET9", true},
        {"different", 6, "Secret9", "Secret8", false},
        {"blanks only", 0, "   ", "   ", false},
        {"5 characters with minimum 6", 6, "abcde", "abcde", false},
        {"6 characters with minimum 6", 6, "abcdef", "abcdef", true},
        {"minimum 0", 0, "a", "a", true},
        {"the current password in other letter case", 0, "OLD-one", "old-ONE", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the dialog is created, so that both the rule for OK and the wording of
        // Label2 are tested with this case's minimum.
        ASSERT_TRUE(THotelSetupTX::SetSettingInt(TSetting::hsMinimumPasswordLength, c.minimum));
        TFromPasswordWarning dialog;
        // The new password must differ from this one by more than letter case: "OLD-one" typed as
        // "old-ONE" is refused although the two fields agree.
        dialog.FCurrentPassword = QStringLiteral("old-one");
        EXPECT_FALSE(dialog.cxBtnOk->isEnabled());
        dialog.LabeledEdit1->setText(c.first);
        dialog.LabeledEdit2->setText(c.second);
        EXPECT_EQ(dialog.cxBtnOk->isEnabled(), c.enabled);
        // Each typed character shows as "*".
        EXPECT_EQ(dialog.LabeledEdit1->displayText(), QString(c.first.size(), u'*'));
        EXPECT_EQ(dialog.LabeledEdit2->displayText(), QString(c.second.size(), u'*'));
        // The expected text names 6, so it fits only because the cases use either 6 or 0. A case
        // with another minimum needs its own text here.
        EXPECT_TRUE(dialog.Label2->text().endsWith(c.minimum > 0 ? QStringLiteral("NEW password at at least 6 characters.")
                                                                 : QStringLiteral("NEW password.")));
    }
}

TEST_F(KestraneModelTest, ChangePasswordDialogSavesTheGivenUsersPassword)
{
    Start();
    // Signing in ANNA while changing GUS's password shows that the dialog works on FUserIdNumber
    // and not on the user who is signed in.
    LogIn(1, "ANNA"); // the service is signed in as another user
    const QStringList annaBefore = Column(QStringLiteral("SELECT PasswordHash FROM Personel WHERE UserIDCode = 'ANNA'"));
    // GUS's password is as old as BERT's; ANNA's was set on the hotel's system date.
    Execute(QStringLiteral("UPDATE Personel SET DateOfPassword = (SELECT DateOfPassword FROM Personel WHERE "
                           "UserIDCode = 'BERT') WHERE UserIDCode = 'GUS'"));
    const QString systemDate =
        Column(QStringLiteral("SELECT DateOfPassword FROM Personel WHERE UserIDCode = 'ANNA'")).value(0);
    // Guards the comparison further down: if GUS's date already equalled the system date, finding
    // it there after the save would prove nothing.
    ASSERT_NE(Column(QStringLiteral("SELECT DateOfPassword FROM Personel WHERE UserIDCode = 'GUS'")).value(0),
              systemDate);
    {
        TFromPasswordWarning dialog;
        dialog.FUserIdNumber = 7; // GUS
        dialog.LabeledEdit1->setText(QStringLiteral("NewSecret7"));
        dialog.LabeledEdit2->setText(QStringLiteral("NewSecret7"));
        dialog.cxBtnOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(Column(QStringLiteral("SELECT PasswordHash FROM Personel WHERE UserIDCode = 'GUS'")),
              QStringList({TString::MakePasswordHash(QStringLiteral("NewSecret7"))}));
    EXPECT_EQ(Column(QStringLiteral("SELECT PasswordHash FROM Personel WHERE UserIDCode = 'ANNA'")), annaBefore);
    // The new password is dated on the hotel's system date.
    EXPECT_EQ(Column(QStringLiteral("SELECT DateOfPassword FROM Personel WHERE UserIDCode = 'GUS'")),
              QStringList({systemDate}));
    EXPECT_EQ(TString::ToDateTime(systemDate), THotelSetupTX::SystemDateGet());

    // A user number that does not exist: the message, the dialog stays open, and no staff
    // member's password or its date changed.
    const QString staffSql = QStringLiteral("SELECT UserIDNumber || '|' || COALESCE(PasswordHash, '') "
                                            "|| '|' || COALESCE(DateOfPassword, '') FROM Personel "
                                            "ORDER BY UserIDNumber");
    // Taken as a snapshot of user number, password hash and password date, with NULL turned into
    // an empty text, because in SQL a NULL part would make the whole joined line NULL. Comparing
    // it whole catches a write to any listed row.
    const QStringList staffBefore = Column(staffSql);
    dialogs.AnswerMessageBox(mrOk);
    TFromPasswordWarning dialog;
    dialog.FUserIdNumber = 999;
    dialog.LabeledEdit1->setText(QStringLiteral("NewSecret7"));
    dialog.LabeledEdit2->setText(QStringLiteral("NewSecret7"));
    dialog.cxBtnOk->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes[0].Text, "The password could not be changed.");
    EXPECT_EQ(Column(staffSql), staffBefore);
}

TEST(MasterPasswdDlgTest, TextsAndTheComparison)
{
    // Needs no database, as only the texts and the set-up of the controls are read. OK being the
    // default button means that the Enter key confirms the dialog.
    TMasterPasswdDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Enter master password");
    EXPECT_EQ(dialog.lbEnterPassword->text(), "Enter master password:");
    EXPECT_EQ(dialog.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.OKBtn->text(), "OK");
    EXPECT_TRUE(dialog.OKBtn->isDefault());
    EXPECT_EQ(dialog.CancelBtn->text(), "Cancel");
}

class MasterPasswdDlgDemoTest : public TDemoDatabaseFixture
{
protected:
    int Answer(const QString &ATyped)
    {
        // The dialog is never shown or run; clicking OK carries out the comparison and the result
        // can be read directly. A QDialog starts with the result Rejected, so Rejected here means
        // only that OK did not accept the text.
        TMasterPasswdDlg dialog;
        dialog.edPassword->setText(ATyped);
        dialog.OKBtn->click();
        return dialog.result();
    }
    // The leading colons are needed: inside the class this member hides the free function of the
    // same name, and a plain call would find only the member, which takes no argument.
    void RemoveMasterCredentials() const { ::RemoveMasterCredentials(m_database.DeploymentFile()); }
};

TEST_F(MasterPasswdDlgDemoTest, OkComparesWithoutRegardToCase)
{
    const QString master = TDemoData::Read().MasterPassword;
    EXPECT_EQ(Answer(master.toUpper()), QDialog::Accepted);
    EXPECT_EQ(Answer(master.toLower()), QDialog::Accepted);
    EXPECT_EQ(Answer(master + "x"), QDialog::Rejected);
    EXPECT_EQ(Answer(QString()), QDialog::Rejected);
    // With no credentials stored, an empty entry must still be refused. A bare comparison of the
    // typed text with the stored one could take empty for equal to empty.
    RemoveMasterCredentials();
    EXPECT_EQ(Answer(QString()), QDialog::Rejected);
    EXPECT_EQ(Answer(master), QDialog::Rejected);
}

// The card reader's notifications, as the notification service delivers them.
class KestraneModelCardTest : public KestraneModelTest
{
protected:
    // Plays one whole card read: the start must show the wait cursor, and whichever notification
    // ends it must take the cursor away again. AText is taken by value so that its address can be
    // passed on as the notification's data.
    void Card(TNotificationType AType, QString AText = {})
    {
        GetNotificationSMX()->DoNotify(nullptr, TNotificationType::ntCardReadStart, nullptr);
        EXPECT_EQ(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                  Qt::WaitCursor);
        GetNotificationSMX()->DoNotify(nullptr, AType, &AText);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the default again
    }
};

TEST_F(KestraneModelCardTest, TheSeedsLoginCardLogsItsUserIn)
{
    Start();
    // Only the name is set, and the model stays logged out, so the login that follows can come
    // from nothing but the card. It also has to replace GUS with ANNA.
    model->SetUserName(QStringLiteral("GUS"));
    ASSERT_FALSE(model->GetLoggedIn());
    Card(TNotificationType::ntCardReadDone, QStringLiteral("%ANNA0001"));
    QString user;
    model->GetUserName(user);
    EXPECT_EQ(user, "ANNA");
    EXPECT_EQ(model->GetDepartmentKey(), 1);
    EXPECT_TRUE(model->GetLoggedIn());
    EXPECT_EQ(SignedInUser(), "ANNA");
    EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());
}

TEST_F(KestraneModelCardTest, CardsThatDoNotLogIn)
{
    Start();
    model->SetUserName(QStringLiteral("GUS"));

    // A hotel-2 card in hotel 1.
    dialogs.AnswerMessageBox(mrOk);
    Card(TNotificationType::ntCardReadDone, QStringLiteral("%OLGA0002"));
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes[0].Text, "You don't have access to this hotel.");
    QString user;
    model->GetUserName(user);
    EXPECT_EQ(user, "GUS");

    // A read error.
    dialogs.AnswerMessageBox(mrOk);
    Card(TNotificationType::ntCardReadError);
    // The list of boxes is not cleared between the steps: the wrong hotel makes one, the read
    // error two, and the cancelled read and the switched-off cards must leave it at two.
    ASSERT_EQ(dialogs.MessageBoxes.size(), 2);
    EXPECT_EQ(dialogs.MessageBoxes[1].Text, "Card read failed. Please try again.");

    // A cancelled read.
    Card(TNotificationType::ntCardReadCancel);

    // Login cards switched off: a card does nothing.
    ASSERT_TRUE(THotelSetupTX::SetSettingBool(TSetting::hsLoginCardEnabled, false));
    Card(TNotificationType::ntCardReadDone, QStringLiteral("%ANNA0001"));
    model->GetUserName(user);
    EXPECT_EQ(user, "GUS");
    EXPECT_FALSE(model->GetLoggedIn());
    EXPECT_EQ(dialogs.MessageBoxes.size(), 2);
}

// --- failures inside the check, expiry, the service login, user changes, menu and lists ----------

const QString UnknownErrorText =
    QStringLiteral("An unknown error occurred.\r\nPlease try again or contact Orvanta Support.");

TEST_F(KestraneModelTest, AFailureInsideTheCheckGivesTheUnknownErrorText)
{
    Start();
    LogIn(1, "GUS");
    ASSERT_TRUE(model->GetLoggedIn());
    // The rights of a program's area can no longer be read.
    Execute(QStringLiteral("EXEC sp_rename 'PersonelAccess', 'PersonelAccessAway'"));
    // The rights GUS needed for his login may already be held by this shared component. Deleting
    // it makes the next check read the renamed table and fail; if no such component exists,
    // deleting a null pointer does nothing.
    delete GetNexus()->FindComponent(TPersonelAccessFX::SharedName);
    QString message;
    // The database error must not reach the caller as an exception: the check returns false and
    // gives the general text, which names neither table nor cause.
    EXPECT_FALSE(model->ValidateModule(kmiBooking, message, false));
    Execute(QStringLiteral("EXEC sp_rename 'PersonelAccessAway', 'PersonelAccess'"));
    EXPECT_EQ(message, UnknownErrorText);
}

TEST_F(KestraneModelTest, TheExpiryQuestionOverTheDaysLeft)
{
    Start();
    // The question comes from five days left downwards: 5 asks and 6 does not. A negative number
    // still asks here and is put into the text as it is.
    const struct {
        int daysLeft;
        bool asks;
    } cases[] = {{5, true}, {6, false}, {0, true}, {-1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.daysLeft);
        // GUS's password is set on the system date with the setting's period of 30 days. The
        // last row's period of its own (-2) is the data module's alone: the login service keeps
        // the setting's period, so the login stays valid with a day past the row's expiry.
        const int shift = c.daysLeft >= 0 ? c.daysLeft - 30 : 1;
        const int period = c.daysLeft >= 0 ? 0 : -2;
        Execute(QStringLiteral("UPDATE Personel SET DateOfPassword = DATEADD(day, %1, DateOfPassword), "
                               "PasswordExpireAfter = %2 WHERE UserIDCode = 'GUS'")
                    .arg(shift)
                    .arg(period));
        // Cleared for each case so that the counts below start at 0, and an answer is scripted
        // only where a question is expected.
        dialogs.MessageBoxes.clear();
        if (c.asks)
            dialogs.AnswerMessageBox(mrNo);
        // Going to ANNA first makes the next line a real change of user, so each case runs the
        // check for GUS from the beginning.
        model->SetUserName(QStringLiteral("ANNA"));
        model->SetUserName(QStringLiteral("GUS"));
        model->SetPassword(Password("GUS"));
        EXPECT_TRUE(model->GetLoggedIn());
        if (c.asks) {
            ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
            EXPECT_EQ(dialogs.MessageBoxes[0].Text,
                      QStringLiteral("Your password will expire in %1 days, do you wish to change it now ?")
                          .arg(c.daysLeft));
            EXPECT_EQ(dialogs.MessageBoxes[0].DlgType, TMsgDlgType::mtWarning);
        } else {
            EXPECT_TRUE(dialogs.MessageBoxes.isEmpty());
        }
        // Undoes the shift, so the next case starts from the system date again. With 5 days left
        // the shift was 5 - 30 = -25, set 25 days back, and +25 is added here. For -1 the date
        // went one day ahead with a period of -2, and 1 - 2 = -1.
        Execute(QStringLiteral("UPDATE Personel SET DateOfPassword = DATEADD(day, %1, DateOfPassword), "
                               "PasswordExpireAfter = 0 WHERE UserIDCode = 'GUS'")
                    .arg(-shift));
    }
}

TEST_F(KestraneModelTest, YesToTheExpiryQuestionChangesThePasswordThroughTheModel)
{
    Start();
    const QString expires = QStringLiteral("Your password will expire in 2 days, do you wish to change it now ?");
    const QString expired = QStringLiteral("Your password has expired, do you wish to change it now ?");
    // The order of the cases matters. The unsaved ones come first because a saved one replaces the
    // user's password, after which the one from the demo data would no longer fit that user.
    const struct {
        const char *user;
        int userIdNumber;
        QString question;
        bool ok; // false: the dialog is closed with the new password typed but not saved
    } cases[] = {
        {"BERT", 2, expires, false},
        {"DORA", 4, expired, false},
        {"BERT", 2, expires, true},
        {"DORA", 4, expired, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.user)).arg(c.ok).toStdString());
        const QString newPassword = QStringLiteral("Renewed-%1").arg(QLatin1String(c.user));
        const QStringList hashBefore =
            Column(QStringLiteral("SELECT PasswordHash FROM Personel WHERE UserIDCode = '%1'").arg(QLatin1String(c.user)));
        model->SetUserName(QStringLiteral("ANNA"));
        dialogs.MessageBoxes.clear();
        dialogs.AnswerMessageBox(mrYes);
        PasswordDialogAnswer answer(newPassword, c.ok);
        model->SetUserName(QString::fromLatin1(c.user));
        model->SetPassword(Password(c.user));
        // The dialog opens once, for the user being logged in and not for ANNA, who was set just
        // before.
        EXPECT_EQ(answer.opened, 1);
        EXPECT_EQ(answer.userIdNumber, c.userIdNumber);
        ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
        EXPECT_EQ(dialogs.MessageBoxes[0].Text, c.question);
        QString password;
        // The model takes over the newly typed password even when the dialog was closed without
        // saving. The stored hash is then still the old one, so the two do not fit and the login
        // is refused.
        model->GetPassword(password);
        EXPECT_EQ(password, newPassword);
        EXPECT_EQ(Column(QStringLiteral("SELECT PasswordHash FROM Personel WHERE UserIDCode = '%1'")
                             .arg(QLatin1String(c.user))),
                  c.ok ? QStringList({TString::MakePasswordHash(newPassword)}) : hashBefore);
        // Logged in only with the saved password, and then as that user.
        EXPECT_EQ(model->GetLoggedIn(), c.ok);
        EXPECT_EQ(SignedInUser(), c.ok ? QString::fromLatin1(c.user) : QString());
    }
}

TEST_F(KestraneModelTest, TheServiceLoginsTileInTheTilesDepartmentAsksForTheMasterPassword)
{
    Start();
    model->SetDepartmentKey(5);
    // The list shows the service login trimmed and in upper case, while SetUserName is then given
    // the name as the demo data spells it.
    ASSERT_TRUE(login->items[klfUser].contains(m_data.MasterUserName.trimmed().toUpper()));
    MasterDialogAnswer answer(m_data.MasterPassword, true);
    model->SetUserName(m_data.MasterUserName);
    EXPECT_GE(answer.opened, 1);
    EXPECT_TRUE(model->GetLoggedIn());
    EXPECT_TRUE(model->IsMasterLogin());
    EXPECT_TRUE(GetLoginSMX()->SignedIn());
}

TEST_F(KestraneModelTest, WithoutMasterCredentialsNothingMatchesTheServiceLogin)
{
    // Done before Start, so the model and the login service start without the service login.
    RemoveMasterCredentials(m_database.DeploymentFile());
    Start();
    // No service-login line in any department's user list.
    for (const int department : {1, 5}) {
        model->SetDepartmentKey(department);
        EXPECT_FALSE(login->items[klfUser].contains(m_data.MasterUserName.trimmed().toUpper())) << department;
    }
    // An empty typed password, and the former service name, are never valid.
    MasterDialogAnswer answer(QString(), true);
    model->SetDepartmentKey(1);
    for (const char *user : {"ANNA", "GUS"}) {
        SCOPED_TRACE(user);
        model->SetUserName(QString::fromLatin1(user));
        // The empty text is the critical one: with no master password stored, it must not count as
        // a match for what is missing. The former name must be treated like any other wrong
        // password.
        for (const QString &typed : {QString(), m_data.MasterUserName.toLower()}) {
            model->SetPassword(typed);
            QString message;
            EXPECT_FALSE(model->IsLoginValid(message));
            EXPECT_EQ(message, "Invalid username or password.");
            EXPECT_FALSE(model->GetLoggedIn());
        }
    }
    // Neither text may open the master-password dialog. The scripted answer is there so that an
    // unexpected dialog would be closed and counted rather than block the test.
    EXPECT_EQ(answer.opened, 0);
    EXPECT_FALSE(GetLoginSMX()->SignedIn());
}

TEST_F(KestraneModelTest, AUserChangeByTileMovesTheLoginServiceToTheNewUser)
{
    // GUS may also log in at the tiles department.
    Execute(QStringLiteral("INSERT INTO PersonelDepartmentsXtab (UserIDNumber, FK_Department) VALUES (7, 5)"));
    Start();
    // The service tells a login that replaces an earlier one (its department kept from the
    // last logout) as a change of user.
    LogIn(1, "ANNA");
    model->SetPassword(QString());
    model->SetDepartmentKey(5);
    model->SetUserName(QStringLiteral("LARS"));
    ASSERT_TRUE(model->GetLoggedIn());
    ASSERT_EQ(SignedInUser(), "LARS");
    listener->events.clear();
    // Created after LARS is in, so that it records only his replacement by GUS, which must reach
    // the other modules as one user change and not as a logout and a login.
    LoginTest::TNotificationJournal journal;
    model->SetUserName(QStringLiteral("GUS"));
    EXPECT_TRUE(model->GetLoggedIn());
    EXPECT_EQ(SignedInUser(), "GUS");
    EXPECT_EQ(journal.Sent, QStringList({"ntUserChange"}));
    EXPECT_TRUE(listener->events.isEmpty()); // no second event 1
}

TEST_F(KestraneModelTest, TheClockItemWithTimeRegistration)
{
    Start();
    // ANNA registers her time and is clocked in by the seed.
    LogIn(1, "ANNA");
    // The clock item shows two separate facts: enabled means that the user registers time, checked
    // means that a registration is open. The test passes through three combinations: ANNA on and
    // checked, GUS off and unchecked, and ANNA on but unchecked.
    ASSERT_TRUE(model->GetUseTimeRegistration());
    EXPECT_TRUE(model->GetClockedIn());
    EXPECT_TRUE(menu->enabled[kmiClock]);
    EXPECT_TRUE(menu->checked[kmiClock]);

    // GUS does not register his time.
    LogIn(1, "GUS");
    EXPECT_FALSE(model->GetUseTimeRegistration());
    EXPECT_FALSE(model->GetClockedIn());
    EXPECT_FALSE(menu->enabled[kmiClock]);
    EXPECT_FALSE(menu->checked[kmiClock]);

    // ANNA's registration closed: enabled without the check mark.
    Execute(QStringLiteral("UPDATE TimeRegistration SET LogoutDate = LoginDate, LogoutTime = LoginTime"));
    // The model still shows GUS, so this login is a change of user, and the clock state is read
    // again from the changed table.
    LogIn(1, "ANNA");
    EXPECT_FALSE(model->GetClockedIn());
    EXPECT_TRUE(menu->enabled[kmiClock]);
    EXPECT_FALSE(menu->checked[kmiClock]);
}

TEST_F(KestraneModelTest, TheDepartmentPickSkipsAutomaticChargingAndASingleHotelDisablesField0)
{
    Start();
    // With no department chosen the reload has to pick one itself. A department already set could
    // hide how that choice is made.
    model->SetDepartmentKey(-1);
    model->ReloadDepartments();
    const int first = model->GetDepartmentKey();
    ASSERT_GT(first, 0);

    // The department picked the first time is marked for automatic charging. The second pick must
    // pass it over, but the list still holds five entries, so a user can choose it by hand.
    Execute(QStringLiteral("UPDATE Departments SET Autocharge = 1 WHERE PK_Department = %1").arg(first));
    model->SetDepartmentKey(-1);
    model->ReloadDepartments();
    const int picked = model->GetDepartmentKey();
    EXPECT_GT(picked, 0);
    EXPECT_NE(picked, first);
    EXPECT_EQ(Column(QStringLiteral("SELECT COUNT(*) FROM Departments WHERE PK_Department = %1 AND Autocharge = 0")
                         .arg(picked)),
              QStringList({"1"}));
    EXPECT_EQ(login->items[klfDepartment].size(), 5); // still offered

    // One hotel left.
    ASSERT_TRUE(login->enabled[klfHotel]);
    Execute(QStringLiteral("UPDATE Customer SET MarkAsDeleted = 1 WHERE CustomerNumber = 1002"));
    // The list of hotels is shared outside the model, so it has to be reset before the reload can
    // notice the deleted hotel.
    TCustomerFX::ResetSharedHotels();
    EXPECT_TRUE(model->ReloadHotels());
    EXPECT_EQ(login->items[klfHotel], QStringList({"Demo Hotel North"}));
    EXPECT_FALSE(login->enabled[klfHotel]);
    EXPECT_EQ(model->GetHotelKey(), 1);
}

TEST_F(KestraneModelTest, NoSecretInTheLogsOrTheErrorTexts)
{
    // Created before the start, so that lines logged while the model starts are searched as well.
    TRecordingLog log;
    Start();
    const QString renewed = QStringLiteral("Renewed-Secret9");
    const QString wrong = QStringLiteral("wrong-Secret8");
    QStringList texts;
    // A wrong password, the service login with the master password, a password change, a
    // card login and a failure inside the check.
    LogIn(1, "GUS");
    model->SetPassword(wrong);
    {
        MasterDialogAnswer answer(m_data.MasterPassword, true);
        model->SetPassword(m_data.MasterUserName.toLower());
        ASSERT_TRUE(model->GetLoggedIn());
    }
    {
        dialogs.AnswerMessageBox(mrYes);
        PasswordDialogAnswer answer(renewed, true);
        model->SetUserName(QStringLiteral("BERT"));
        model->SetPassword(Password("BERT"));
        ASSERT_EQ(answer.opened, 1);
    }
    QString card = QStringLiteral("%ANNA0001");
    GetNotificationSMX()->DoNotify(nullptr, TNotificationType::ntCardReadDone, &card);
    ASSERT_EQ(SignedInUser(), "ANNA");
    Execute(QStringLiteral("EXEC sp_rename 'PersonelAccess', 'PersonelAccessAway'"));
    // As in AFailureInsideTheCheckGivesTheUnknownErrorText, this makes the check read the renamed
    // table, so that there is an error to be logged and reported.
    delete GetNexus()->FindComponent(TPersonelAccessFX::SharedName);
    QString message;
    model->ValidateModule(kmiBooking, message, false);
    try {
        // The reload is not required to fail here; if it does, its message is searched together
        // with the other texts.
        model->ReloadUsers();
    } catch (const Exception &E) {
        texts << E.Message();
    }
    Execute(QStringLiteral("EXEC sp_rename 'PersonelAccessAway', 'PersonelAccess'"));
    ASSERT_EQ(message, UnknownErrorText);

    texts << message << log.Lines;
    for (const TMessageBoxRequest &box : dialogs.MessageBoxes)
        texts << box.Text;
    SqliteConnection connection(m_database.DatabaseFile());
    connection.Connect();
    SqlRowSet rows;
    // Reads whole rows, so that each column of a reported error is searched and a column added
    // later is covered without a change here.
    connection.Prepare(QStringLiteral("SELECT * FROM ErrorLog"))->Execute(&rows);
    for (const auto &row : rows.rows)
        for (const Variant &value : row)
            if (!value.IsNull() && !value.IsEmpty())
                texts << value.ToString();
    // Without these two checks the test could pass on empty lists, with nothing searched at all.
    ASSERT_FALSE(log.Lines.isEmpty()); // the failure was logged
    ASSERT_FALSE(rows.rows.empty());   // and reported
    // The hashes count as secrets just as the passwords do. The search ignores letter case, since
    // the typed and stored forms may differ in it.
    QStringList secrets = {wrong, renewed, m_data.MasterPassword, TString::MakePasswordHash(renewed),
                           TString::MakePasswordHash(m_data.MasterPassword)};
    for (const char *user : {"ANNA", "BERT", "GUS"})
        secrets << Password(user) << TString::MakePasswordHash(Password(user));
    for (const QString &text : texts)
        for (const QString &secret : secrets)
            EXPECT_FALSE(text.contains(secret, Qt::CaseInsensitive)) << text.toStdString();
}

} // namespace

TEST_F(KestraneModelTest, InformationLinesReachTheLoginViewOnlyWhileItIsSet)
{
    Start();
    model->AddInfoLine(QStringLiteral("SystemDate: 17-03-2026"), false);
    EXPECT_EQ(login->infoLines, QStringList{"SystemDate: 17-03-2026"});
    // The view is released: later lines go nowhere.
    model->OnLoginEvent(login.get(), 0);
    model->AddInfoLine(QStringLiteral("Hotels: 2"), true);
    EXPECT_EQ(login->infoLines, QStringList{"SystemDate: 17-03-2026"});
}

TEST_F(KestraneModelTest, ReconnectReconnectsTheDefaultState)
{
    int reconnecting = 0;
    // Counts only reconnect messages about the default state, recognised by its address, so one
    // about another state would not count. The lambda changes the counter by reference, and the
    // counter is declared first so that it outlives the observer.
    TOrvantaObserver observer([&](TqzObserver *, int32_t AMsg, void *AData) {
        reconnecting += AMsg == OrvantaMsgStateReconnecting && AData == TXState::GetDefaultState().State();
    });
    model->Reconnect();
    // Announced as it begins, and again as the new connection gets its defaults.
    EXPECT_GE(reconnecting, 1);
    EXPECT_TRUE(TXState::GetDefaultState()->GetConnected());
}
