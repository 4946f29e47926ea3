/*
 * Holds the one pointer through which the program reaches its login, and the check behind critical
 * reads. Until SetLoginState has been called, GetLoginState hands out a fallback object, so
 * callers get a reference in either case and need no null test.
 */
#include "business/LoginState.h"

#include "framework/SystemClassComponent.h"

#include "platform/core/Format.h"

#include <atomic>

namespace {

// The login state before the login service is installed: nobody is signed in, and nobody
// can be.
class TNoLoginState final : public ILoginState
{
public:
    TLoginState LoginState() const override { return TLoginState::lsNotLoggedIn; }
    int32_t UserIDNumber() override
    {
        throw EOrvantaException(QStringLiteral("ILoginState"), QStringLiteral("UserIDNumber"),
                                QStringLiteral("The login service (TLoginSMX) is not installed."));
    }
};

TNoLoginState NoLoginState;
std::atomic<ILoginState *> InstalledLoginState = nullptr;

} // namespace

ILoginState &GetLoginState()
{
    // Loaded once into a local: a second load after the test could already see the null of a
    // concurrent SetLoginState.
    ILoginState *installed = InstalledLoginState.load();
    return installed ? *installed : NoLoginState;
}

void SetLoginState(ILoginState *ALoginState)
{
    InstalledLoginState.store(ALoginState);
}

void CheckCriticalRead(const ILoginState &ALogin, const std::function<void()> &ASignInDialog,
                       const QString &ADescription)
{
    if (ALogin.LoginState() == TLoginState::lsLoggedIn)
        return;
    if (ASignInDialog)
        ASignInDialog();
    // The state is asked again because the dialog may end without a sign-in; with no dialog set,
    // this test refuses at once.
    if (ALogin.LoginState() != TLoginState::lsLoggedIn)
        throw Exception(
            Format(QStringLiteral("Trying to read critical property %s value while not logged in."), {ADescription}));
}
