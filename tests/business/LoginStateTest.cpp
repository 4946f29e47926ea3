/*
 * Checks how the login state and the hotel settings behave before a service is installed, while
 * one is installed and after it is removed. Small test services on the stack are installed by
 * pointer and taken out again before they go out of scope. The critical read is tested in most
 * detail: it may offer a sign-in dialog first, and it refuses the user number if nobody is signed
 * in afterwards.
 */
#include "business/HotelSetupTX.h"
#include "business/LoginState.h"

#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// A login service as the application services build it: the user number is a critical read
// under the service's lock, and the sign-in dialog may sign somebody in.
class TTestLogin : public ILoginState
{
public:
    TLoginState LoginState() const override { return State; }
    int32_t UserIDNumber() override
    {
        // The number is passed as a function, so it is read only once the login check has
        // succeeded, after any dialog.
        return CriticalRead(Lock, *this, SignInDialog, UserIDNumberDescription, [this] { return UserId; });
    }

    TLoginState State = TLoginState::lsNotLoggedIn;
    int32_t UserId = 17;
    // Left empty, it means that there is no dialog to offer.
    std::function<void()> SignInDialog;
    // Recursive because the dialog runs while the lock is held and may take it again on the same
    // thread; a plain mutex would hang there.
    std::recursive_mutex Lock;
};

// Installs a login or a settings service for one test.
class ScopedLoginState
{
public:
    explicit ScopedLoginState(ILoginState *ALogin) { SetLoginState(ALogin); }
    // Puts back no service at all, not the one installed before, so these scopes must not be
    // nested.
    ~ScopedLoginState() { SetLoginState(nullptr); }
};

TEST(LoginState, BeforeTheLoginServiceIsInstalledNobodyIsSignedInAndTheUserNumberIsRefused)
{
    // Without a service there is still an object to ask; it answers the state but raises on the
    // user number.
    EXPECT_EQ(GetLoginState().LoginState(), TLoginState::lsNotLoggedIn);
    EXPECT_EQ(MessageOf([] { GetLoginState().UserIDNumber(); }),
              "ILoginState.UserIDNumber: The login service (TLoginSMX) is not installed.");
}

TEST(LoginState, TheInstalledServiceAnswersUntilItIsUninstalled)
{
    TTestLogin login;
    login.State = TLoginState::lsLoggedIn;
    {
        ScopedLoginState installed(&login);
        EXPECT_EQ(GetLoginState().LoginState(), TLoginState::lsLoggedIn);
        EXPECT_EQ(GetLoginState().UserIDNumber(), 17);
    }
    EXPECT_EQ(GetLoginState().LoginState(), TLoginState::lsNotLoggedIn);
    EXPECT_THROW(GetLoginState().UserIDNumber(), Exception);
}

TEST(LoginState, CriticalReadOffersTheSignInAndRefusesWhileStillNobodyIsSignedIn)
{
    const QString refused =
        QStringLiteral("Trying to read critical property UserID number value while not logged in.");
    struct Case
    {
        const char *name;
        bool signedIn;
        bool dialog;
        bool dialogSignsIn;
        QString message;
        int dialogCalls;
    };
    const Case cases[] = {
        {"signed in: no dialog", true, true, true, QStringLiteral("(no error)"), 0},
        {"no dialog", false, false, false, refused, 0},
        {"dialog cancelled", false, true, false, refused, 1},
        {"dialog signs in", false, true, true, QStringLiteral("(no error)"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TTestLogin login;
        login.State = c.signedIn ? TLoginState::lsLoggedIn : TLoginState::lsNotLoggedIn;
        int dialogCalls = 0;
        if (c.dialog)
            login.SignInDialog = [&] {
                ++dialogCalls;
                // The dialog runs under the lock, and the sign-in may take it again.
                std::lock_guard again(login.Lock);
                // The dialog returns nothing; the critical read learns of a sign-in by looking at
                // the login state again.
                if (c.dialogSignsIn)
                    login.State = TLoginState::lsLoggedIn;
            };
        ScopedLoginState installed(&login);
        int32_t read = 0;
        EXPECT_EQ(MessageOf([&] { read = GetLoginState().UserIDNumber(); }), c.message);
        // A refused read raises before the assignment, so the variable keeps its 0.
        EXPECT_EQ(read, c.message == refused ? 0 : 17);
        EXPECT_EQ(dialogCalls, c.dialogCalls);
        // The lock is released in every case.
        EXPECT_TRUE(login.Lock.try_lock());
        login.Lock.unlock();
    }
}

class TTestSettings : public IHotelSetupService
{
public:
    QString GetSetting(TSetting, int32_t, TSettingOptionSet) override { return QString(); }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return TDateTime(46000); }
    TDateTime SystemDateTime() override { return TDateTime(46000); }
    void SystemDateReload() override {}
};

TEST(HotelSetupTX, ReadsRaiseUntilTheSettingsServiceIsInstalled)
{
    EXPECT_EQ(MessageOf([] { THotelSetupTX::SystemDateGet(); }),
              "THotelSetupTX.SystemDateGet: The hotel settings service (THotelSetupMX) is not installed.");
    TTestSettings settings;
    THotelSetupTX::SetService(&settings);
    EXPECT_EQ(THotelSetupTX::SystemDateGet(), TDateTime(46000));
    // Clears the pointer to the local object, after which reads raise again.
    THotelSetupTX::SetService(nullptr);
    EXPECT_THROW(THotelSetupTX::SystemDateGet(), Exception);
}

} // namespace
