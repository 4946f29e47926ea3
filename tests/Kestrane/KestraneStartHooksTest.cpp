// What the program installs at start-up, proven through its real start: what its main installs
// (TKestraneProgramInstalls, and the units of RegisterKestraneProgramUnits on the program's
// application object TApplication, which the test program's main starts) and KestraneStart on a
// fresh demo database, offscreen. Once
// the login screen is painted, each hook the units and the start install is checked in the
// running launcher, one row per hook.

#include "Kestrane/KestraneProgram.h"
#include "Kestrane/KestraneStart.h"
#include "Kestrane/Units/ui/qzKestraneMask.h"
#include "Kestrane/Units/ui/qzKestraneMenu.h"
#include "Kestrane/qzKestraneApplication.h"

#include "business/HotelList.h"
#include "business/HotelSetupTX.h"
#include "business/LoginState.h"
#include "framework/CurrentModuleCL.h"
#include "framework/MadExceptDebugHandler.h"
#include "framework/TranslationTL.h"
#include "framework/ui/FormCL.h"
#include "mail/report/EmailAction.h"
#include "mail/report/Producer.h"
#include "platform/os/ProgramMessages.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgramWindowActions.h"
#include "services/CreditCardDLL.h"
#include "services/DialogProvider.h"
#include "services/ErrorReport.h"
#include "services/LoginSMX.h"
#include "services/NotificationSMX.h"
#include "services/SystemCL.h"
#include "services/ui/DMStyleRepository.h"
#include "services/ui/KeyboardReader.h"
#include "services/ui/QtDialogProvider.h"

#include "KestraneProcess.h"
#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedDialogProvider.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QTimer>

#include <cxxabi.h>

#include <csignal>
#include <exception>
#include <functional>
#include <iterator>

namespace {

class KestraneStartHooksTest : public TDemoDatabaseFixture
{
protected:
    // Runs after the demo database and the members are set up, so the shared services are reset
    // against the test's own environment and not the one the process began with.
    KestraneStartHooksTest()
    {
        ResetKestraneShared(QStringLiteral("KestraneStartHooksTest"));
    }
    // The body runs before the members and the database fixture are destroyed, so the reset still
    // finds the private runtime folder, the registry file and the database. The main form pointer
    // is cleared as well, since it is static and would outlast the launcher's windows.
    ~KestraneStartHooksTest() override
    {
        ResetKestraneShared(QStringLiteral("KestraneStartHooksTest"));
        TTForm::SetMainForm(nullptr);
    }

    // The reports of the error log, oldest first.
    QStringList ErrorLogNotes() const
    {
        // Sorting by number puts the newest report last, which OneMoreReport relies on when it
        // takes the back of the list.
        return m_database.Column(QStringLiteral("SELECT Note FROM ErrorLog ORDER BY ErrorLogNumber"));
    }

    // Declared before the dialogs, so it is set up first and torn down last of the two.
    KestraneTestEnvironment m_environment;
    // In place from the fixture's construction, thus before the test body makes
    // TKestraneProgramInstalls; the dialog provider's row then expects the Qt provider to be the
    // installed one.
    ScriptedDialogProvider m_dialogs;
};

// One report more than before, with this message and this silently flag.
QString OneMoreReport(const QStringList &ABefore, const QStringList &AAfter, const QString &AMessage, bool ASilently)
{
    // The count must grow by exactly one: with 2 rows before, both 2 (nothing reported) and 4
    // (reported twice) fail. This also guarantees that the list is not empty when its last element
    // is taken.
    if (AAfter.size() != ABefore.size() + 1)
        return QStringLiteral("%1 ErrorLog rows, expected %2").arg(AAfter.size()).arg(ABefore.size() + 1);
    const QString note = AAfter.back();
    // The line breaks on both sides make this a match of the whole line, so a longer message that
    // merely begins with the expected text does not pass.
    if (!note.contains(QStringLiteral("\r\n  2.6 Message       : ") + AMessage + QStringLiteral("\r\n")))
        return QStringLiteral("the row does not report the message: ") + note;
    // The comparison is case-sensitive and the report spells its two values differently, "TRUE"
    // but "False", so both must be written exactly like this.
    const QString silently = ASilently ? QStringLiteral("TRUE") : QStringLiteral("False");
    if (!note.contains(QStringLiteral("\r\n  0.5 Silently           : ") + silently + QStringLiteral("\r\n")))
        return QStringLiteral("the row's silently line is not ") + silently;
    // An empty string means success here and in the rows' checks, so the result can be returned
    // from a check as it is.
    return QString();
}

// A notification subscriber that counts the logins it is told of.
class LoginCounter : public TObject, public INotifySubscriber
{
    ORVANTA_CLASS(LoginCounter)
public:
    // The subscription set is only stored and handed back; the counter itself never consults it.
    TNotificationSet GetNotifications() override { return FNotifications; }
    void SetNotifications(TNotificationSet Value) override { FNotifications = Value; }
    // Tests the kind again instead of relying on the subscription, so another kind of notification
    // would not change the count.
    void HandleNotification(TObject *, TNotificationType NotifyEvent, void *, bool &) override
    {
        if (NotifyEvent == TNotificationType::ntLogin)
            ++Logins;
    }
    // Starts at zero for each counter, so one login must bring it to exactly 1.
    int Logins = 0;

private:
    TNotificationSet FNotifications;
};

// The rows are built before the start but run inside it, from the LoginScreenPainted callback,
// against one launcher and in table order. A check that changes shared state, such as a handler or
// the login, therefore has to undo it before the next row runs.
TEST_F(KestraneStartHooksTest, EveryHookTheProgramInstallsAtStartUpIsInPlaceInTheRunningLauncher)
{
    // The hotel's decimals of prices differ from the repository's own two.
    THotelSetupTX::SetSetting(TSetting::hsNumberOfDecimalsInPrices, QStringLiteral("3"));
    // Drops cached settings so that the start reads the stored 3. Two rows depend on it: the
    // settings facade and the currency format.
    THotelSetupMX::CacheClear(false);

    // Each row: the hook, who installs it, and its check in the running launcher (empty when it
    // holds, else what was found).
    struct Row
    {
        const char *Hook;
        const char *InstalledBy;
        // Gets the running launcher and returns what was found wrong. It may also raise an
        // Exception, which the loop below turns into a failure of that row alone.
        std::function<QString(TDataModuleApplication &)> Check;
    };
    // The checks capture by reference, both the fixture and the locals, so they may run only while
    // this test body is active; KestraneStart returns before it ends.
    const Row rows[] = {
        {"the exception hook road: an exception escaping a queued call becomes one ErrorLog row and the "
         "program goes on",
         "unit ApplicationExceptionHook (services/ui)",
         [&](TDataModuleApplication &AApplication) {
             // Checked first, because the road under test needs this application object; with
             // another one the exception below would be thrown through Qt's own event loop.
             if (!dynamic_cast<TApplication *>(QCoreApplication::instance()))
                 return QStringLiteral("the application object is no TApplication");
             // Taken before the failing call is queued, so that only its report counts as new.
             const QStringList before = ErrorLogNotes();
             bool after = false;
             QMetaObject::invokeMethod(
                 AApplication.Mask(), [] { throw Exception(QStringLiteral("a queued call failed")); },
                 Qt::QueuedConnection);
             // Both calls go to the same receiver, and Qt delivers them in the order they were
             // posted. The flag is thus set only if event handling went on after the exception.
             QMetaObject::invokeMethod(AApplication.Mask(), [&after] { after = true; }, Qt::QueuedConnection);
             // Delivers the queued calls now, inside the check, so the flag and the new row can be
             // examined right after.
             QCoreApplication::processEvents();
             if (!after)
                 return QStringLiteral("the call queued after the failing one did not run");
             return OneMoreReport(before, ErrorLogNotes(), QStringLiteral("a queued call failed"), false);
         }},
        {"the program messages' exception report: a handler that raises becomes one ErrorLog row",
         "unit ApplicationExceptionHook (services/ui)",
         [&](TDataModuleApplication &) {
             const QString name = QStringLiteral("KestraneStartHooksTestMessage");
             // Registered under a name of the test's own, so no handler of the launcher is
             // replaced.
             TProgramMessageServer::SetRegisteredHandler(
                 name, [] { throw Exception(QStringLiteral("a message handler failed")); });
             const QStringList before = ErrorLogNotes();
             // Calls the dispatcher directly in this process, so the check does not pass through
             // the message socket, which has its own row.
             const int64_t answer = TProgramMessageServer::Dispatch(
                 static_cast<uint32_t>(TProgramMessageKind::pmkRegistered), name.toUtf8());
             // Takes the handler away before any result is judged, so an early return cannot leave
             // it behind for later rows.
             TProgramMessageServer::SetRegisteredHandler(name, {});
             // The sender of a message whose handler raised must get 0, and the exception must not
             // reach the caller of Dispatch.
             if (answer != 0)
                 return QStringLiteral("the failing handler answered %1").arg(answer);
             return OneMoreReport(before, ErrorLogNotes(), QStringLiteral("a message handler failed"), false);
         }},
        {"the silent report road of the data layer: InvokeSilently stores one ErrorLog row",
         "unit MadExceptDebugHandler (services)",
         [&](TDataModuleApplication &) {
             const QStringList before = ErrorLogNotes();
             Exception failure(QStringLiteral("a silent failure"));
             // The exception is passed by address and never thrown, so the row must come from this
             // call and not from the hook road. The last argument below expects the silently line
             // to read TRUE, unlike the two rows before.
             TMadExceptDebugHandler::InvokeSilently(&failure);
             return OneMoreReport(before, ErrorLogNotes(), QStringLiteral("a silent failure"), true);
         }},
        {"the terminate handler: the report's, not the run time's", "unit MadExceptDebugHandler (services)",
         [](TDataModuleApplication &) {
             const std::terminate_handler handler = std::get_terminate();
             // The GNU run time starts with its verbose handler, so finding that one, or none,
             // means that no unit replaced it.
             if (!handler || handler == &__gnu_cxx::__verbose_terminate_handler)
                 return QStringLiteral("the run time's own terminate handler is in place");
             return QString();
         }},
        {"the settings service behind the settings facade", "unit HotelSetupMX (services)",
         [](TDataModuleApplication &) {
             // Asked through the business facade, not the service, so the 3 stored above arrives
             // only if the two are connected.
             const int decimals = THotelSetupTX::SettingInt(TSetting::hsNumberOfDecimalsInPrices);
             return decimals == 3 ? QString() : QStringLiteral("the facade read %1 decimals").arg(decimals);
         }},
        {"the style repository's decimals of prices: the hotel setting", "unit DMStyleRepository (services/ui)",
         [](TDataModuleApplication &) {
             // Three decimals give three zeros after the point, in the part for positive numbers
             // and in the one for negative numbers after the semicolon. The repository's own two
             // decimals would not match.
             const QString format = DMStyleRepository()->cxEditRepositoryCurrencyItem.DisplayFormat;
             return format == QStringLiteral(",0.000;-,0.000") ? QString()
                                                               : QStringLiteral("the currency format is ") + format;
         }},
        {"the translation handlers of the caption units", "the units of framework and business (TranslationTL)",
         [](TDataModuleApplication &) {
             // The list is shared and filled by several units, so only its being non-empty is
             // required; an exact count would break whenever a caption unit is added.
             const int count = TRessourceHandlerList::Shared()->Count();
             return count > 0 ? QString() : QStringLiteral("no translation handler is registered");
         }},
        {"the card reader: the keyboard watched at the login screen (every terminal of the launcher)",
         "unit KeyboardReader (services/ui), enabled by the launcher's model",
         [](TDataModuleApplication &) {
             // Both states are required: the reader must be enabled and also switched on.
             return GetKeyboardReader()->Enabled() && GetKeyboardReader()->OnOff()
                        ? QString()
                        : QStringLiteral("the card reader does not watch the keyboard");
         }},
        {"the card reader and the main window of the payment-terminal library", "unit CreditCardDLLHooks (services/ui)",
         [](TDataModuleApplication &AApplication) {
             const TCreditCardDLLHooks &hooks = TCreditCardDLL::Hooks();
             // All three hooks are tested for presence before two of them are called in the lines
             // that follow.
             if (!hooks.CardReaderEnabled || !hooks.SetCardReaderEnabled || !hooks.MainWindowHandle)
                 return QStringLiteral("the library's hooks are not installed");
             if (!hooks.CardReaderEnabled())
                 return QStringLiteral("the library sees the card reader off");
             // A handle of 0 stands for no window, and the backdrop must exist as well.
             if (hooks.MainWindowHandle() == 0 || !AApplication.Mask())
                 return QStringLiteral("the library sees no main window");
             return QString();
         }},
        {"the login state behind the business objects' interface, the login facts of the exception report and "
         "the notification of a login",
         "units LoginSMX and NotificationSMX (services)",
         [](TDataModuleApplication &) {
             // Lives on the stack, so it has to be unsubscribed before this check returns. For
             // that reason the findings are collected in one variable instead of being returned
             // early.
             LoginCounter counter;
             // Subscribed before the login, or its notification would be missed.
             GetNotificationSMX()->Add(&counter, TNotificationSet{TNotificationType::ntLogin});
             const TLoginError result = GetLoginSMX()->SystemLogin(TUserType::utSystem, 1);
             QString found;
             // The first mismatch wins. The login's own result comes first, since the later
             // comparisons mean nothing after a failed login.
             if (result != TLoginError::erNone)
                 found = QStringLiteral("the system login failed: %1").arg(static_cast<int>(result));
             else if (GetLoginState().LoginState() != TLoginState::lsLoggedIn
                      || GetLoginState().UserIDNumber() != GetLoginSMX()->UserIDNumber())
                 found = QStringLiteral("the business objects' login state is not the login's");
             else if (!ErrorReportFacts().Login().LoggedIn
                      || ErrorReportFacts().Login().UserName != GetLoginSMX()->UserName())
                 found = QStringLiteral("the exception report does not see the login");
             else if (counter.Logins != 1)
                 found = QStringLiteral("%1 login notifications reached the subscriber").arg(counter.Logins);
             // Unsubscribed before the logout, so the counter hears nothing of it.
             GetNotificationSMX()->Remove(&counter);
             // Leaves nobody logged in for the rows that follow, as at the login screen.
             GetLoginSMX()->Logout(false, false);
             return found;
         }},
        {"the menu view of the tile menu", "unit qzKestraneMenu (Kestrane/Units/ui)",
         [](TDataModuleApplication &AApplication) {
             IntfPtr<IKestraneViewMenu> menu;
             AApplication.GetMenu(menu);
             // The interface alone does not tell which view stands behind it; the cast shows that
             // it is the widget form. A null menu fails the cast too.
             return dynamic_cast<TFormMenu *>(menu.get()) ? QString() : QStringLiteral("the menu is no TFormMenu");
         }},
        {"the report previewer and the report mail road", "units rbPrvDlg and ReportMail (mail/ui)",
         [](TDataModuleApplication &) {
             if (!TppFormRegistry::HasPreviewer())
                 return QStringLiteral("no report previewer is registered");
             if (!TppEmailAction::HasMailRoad())
                 return QStringLiteral("no report mail road is installed");
             return QString();
         }},
        {"the report engine's print dialog", "unit ppReportUi (mail/report/ui)",
         [](TDataModuleApplication &) {
             return TppCustomPrintDialog::Installed() ? QString() : QStringLiteral("no print dialog is installed");
         }},
        {"the hotel list the settings walk", "unit CustomerFX (business)",
         [](TDataModuleApplication &) {
             // The list itself is not examined: the row holds when the call does not raise, since
             // the loop below reports an Exception as the finding.
             GetHotelList(QStringLiteral("KestraneStartHooksTest"), QStringLiteral("Check"));
             return QString();
         }},
        {"the program's window actions on the backdrop, and its message socket", "KestraneStart",
         [](TDataModuleApplication &AApplication) {
             // Compared by address: the actions must target this launcher's backdrop, not just
             // some window.
             if (TProgramWindowActions::TargetWindow() != AApplication.Mask())
                 return QStringLiteral("the window actions do not act on the backdrop");
             if (!TProgramMessageServer::Running())
                 return QStringLiteral("the program serves no message socket");
             return QString();
         }},
        {"the program part: the launcher's; every other program of the suite sets its own in its main (the "
         "stand-in does)",
         "nothing in the launcher (the default)",
         [](TDataModuleApplication &) {
             return TCurrentModuleCL::ProgramPart() == TProgramPart::ppKestrane
                        ? QString()
                        : QStringLiteral("the program part is ") + ProgramPartNames[size_t(TCurrentModuleCL::ProgramPart())];
         }},
        {"the font table", "KestraneStart",
         [](TDataModuleApplication &) {
             // Qt returns an empty list for a family without substitutes, so one entry is enough
             // to show that the table was loaded.
             return QFont::substitutes(QStringLiteral("Segoe UI")).isEmpty()
                        ? QStringLiteral("Segoe UI has no substitute")
                        : QString();
         }},
        {"the dialog provider: the widgets' own", "the program's main (TKestraneProgramInstalls)",
         [](TDataModuleApplication &) {
             // IsInstalled is asked first, and the short circuit keeps Installed from being called
             // when there is no provider. The cast then rules out the scripted provider of the
             // tests.
             return TDialogProvider::IsInstalled()
                            && dynamic_cast<TQtDialogProvider *>(&TDialogProvider::Installed(QString()))
                        ? QString()
                        : QStringLiteral("the Qt dialog provider is not installed");
         }},
        {"the desktop opener: the widgets' own", "the program's main (TKestraneProgramInstalls)",
         [](TDataModuleApplication &) {
             // The current opener is learned by swapping: the setter returns the previous one,
             // which is put back at once. Without the second call the launcher would go on without
             // an opener.
             TDesktopOpener *opener = TSystemCL::SetDesktopOpener(nullptr);
             TSystemCL::SetDesktopOpener(opener);
             // A null opener also fails the cast, so a missing one and one of another class give
             // the same finding.
             return dynamic_cast<TQtDesktopOpener *>(opener) ? QString()
                                                             : QStringLiteral("the Qt desktop opener is not installed");
         }},
        {"SIGTERM and SIGINT end the program through its message loop", "the program's main (TKestraneProgramInstalls)",
         [](TDataModuleApplication &) {
             for (const int signal : {SIGTERM, SIGINT}) {
                 // Passing null as the new action makes the call a pure query: the handler is read
                 // and left in place.
                 struct sigaction action = {};
                 ::sigaction(signal, nullptr, &action);
                 // Both the default action and ignoring the signal count as having no handler.
                 if (action.sa_handler == SIG_DFL || action.sa_handler == SIG_IGN)
                     return QStringLiteral("signal %1 has no handler").arg(signal);
             }
             return QString();
         }},
    };

    // Counts the rows that ran, whether they held or not; compared with the size of the table at
    // the end.
    int checked = 0;
    // What the program's main installs besides the units (the test program's main started the
    // units of RegisterKestraneProgramUnits, as the program's does). No dialog is expected: the
    // start's own dialogs would be the widgets'.
    TKestraneProgramInstalls installs;
    // Must outlive the start, as must the installs, the rows and the counter that the callback
    // refers to.
    TKestraneStartHooks hooks;
    hooks.LoginScreenPainted = [&](TDataModuleApplication &AApplication) {
        for (const Row &row : rows) {
            QString found;
            try {
                // Each row is guarded by itself, so one that raises neither hides the rows after
                // it nor skips the Terminate that ends the start.
                found = row.Check(AApplication);
            } catch (const Exception &e) {
                found = QStringLiteral("the check raised: ") + e.Message();
            }
            // An expectation rather than an assertion, so that one run lists every hook that is
            // missing.
            EXPECT_TRUE(found.isEmpty()) << row.Hook << " (" << row.InstalledBy << "): " << found.toStdString();
            ++checked;
        }
        // Asks the launcher to end once all rows have run; without it the message loop would wait
        // at the login screen and KestraneStart would not return.
        AApplication.Terminate();
    };
    TKestraneStartReport report;
    EXPECT_EQ(KestraneStart({QStringLiteral("NOPIC")}, hooks, &report), 0);
    // Shows that the exit code 0 comes from a start that reached its message loop, not from one
    // that ended early.
    EXPECT_TRUE(report.LoopEntered);
    // Without this a start whose login screen was never painted would pass with no row checked. A
    // callback that ran twice would double the count and fail too.
    EXPECT_EQ(checked, int(std::size(rows)));
}

} // namespace
