#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>

// Whether somebody is signed in.
enum class TLoginState { lsNotLoggedIn, lsLoggedIn };

// The login as the business objects see it. The login service of the application services
// (TLoginSMX) implements it and installs itself at start-up with SetLoginState; the business
// objects sit below the services and reach the login through nothing else.
//
// UserIDNumber is a critical read: while nobody is signed in, it offers the sign-in (the
// service's sign-in dialog, which may sign somebody in) and, when still nobody is, raises
// Exception "Trying to read critical property UserID number value while not logged in.".
// CriticalRead below does this for an implementation.
class ILoginState
{
public:
    virtual TLoginState LoginState() const = 0;
    // The signed-in user's number (critical read, description "UserID number").
    virtual int32_t UserIDNumber() = 0;

protected:
    ~ILoginState() = default;
};

// The installed login state. Until the login service installs itself, a stand-in answers:
// LoginState is lsNotLoggedIn and UserIDNumber raises EOrvantaException "ILoginState.
// UserIDNumber: The login service (TLoginSMX) is not installed." It never answers a user
// number: -1 would read as "no restriction" in the selects that filter by user.
ILoginState &GetLoginState();
// Installs the login service, which stays its caller's; null restores the stand-in. The
// service uninstalls itself before it is freed. Installing happens at start-up and shutdown;
// the reads may come from any thread.
void SetLoginState(ILoginState *ALoginState);

// The description of UserIDNumber in the message of a refused critical read.
inline const QString UserIDNumberDescription = QStringLiteral("UserID number");

// The check of a critical read while the caller holds the login's lock: when nobody is signed
// in it calls ASignInDialog (when set; it may sign somebody in); when still nobody is, it
// raises Exception "Trying to read critical property <ADescription> value while not logged
// in.".
void CheckCriticalRead(const ILoginState &ALogin, const std::function<void()> &ASignInDialog,
                       const QString &ADescription);

// A critical read: under ALock (held in every case, also when the read raises), the check
// above, then ARead's value. The sign-in dialog runs under the lock, so a lock that the
// dialog's sign-in takes again must be recursive.
template<class TLock, class TRead>
auto CriticalRead(TLock &ALock, const ILoginState &ALogin, const std::function<void()> &ASignInDialog,
                  const QString &ADescription, TRead ARead)
{
    std::lock_guard lock(ALock);
    CheckCriticalRead(ALogin, ASignInDialog, ADescription);
    return ARead();
}
