#pragma once

#include <QString>

#include <optional>

// The deployment's secrets: settings that no code carries a value of, read from the
// deployment file when they are needed. The file is an INI file with the settings in section
// [Deployment]:
//
//     [Deployment]
//     DefaultDbPassword=...
//     ExplicitUserPassword=...
//
// It is /etc/orvanta/deployment.ini (owned by root, readable by the group of the accounts
// that run the suite, mode 0640); the environment variable ORVANTA_DEPLOYMENT_FILE names
// another file (tests). The file is read at every request, so an operator's change takes
// effect for the next connection. Values are secrets: never log or show them.
//
// Before anything is read from it, the file is checked: it is refused (EOrvantaException
// "TDeploymentSettings.Read: The deployment file <path> is refused: <reason> (owner uid <n>,
// mode <octal>); ..." — never a value) when it is not a regular file, when others may read or
// write it, when its group may write it, or when its owner is neither root nor the running
// user. The check is made on the file that is then read, not on its name.
class TDeploymentSettings
{
public:
    TDeploymentSettings() = delete;

    // The deployment file in use.
    static QString FileName();
    // The value of the setting; raises EOrvantaException naming the setting and the file
    // when the file has no such key or cannot be read, or the file's refusal.
    static QString Value(const QString &AName);
    // The value of the setting, or nothing when the file or the key is missing; raises the
    // file's refusal.
    static std::optional<QString> Find(const QString &AName);
};

// The password of the connection file's login when the file gives none.
inline constexpr char16_t DefaultDbPasswordSetting[] = u"DefaultDbPassword";
// The password that goes with a login user named explicitly by the caller.
inline constexpr char16_t ExplicitUserPasswordSetting[] = u"ExplicitUserPassword";
// The file shares that the database servers of a hosted installation write their backups to,
// beside the lists of hosting servers (TXState::HostingServersSetting and
// HostingServersNOSetting): the first site's share and the second site's.
inline constexpr char16_t HostingBackupShareSetting[] = u"HostingBackupShare";
inline constexpr char16_t HostingBackupShareNOSetting[] = u"HostingBackupShareNO";

// The user name and the password of the suite maker's service login.
inline constexpr char16_t MasterUserNameSetting[] = u"MasterUserName";
inline constexpr char16_t MasterPasswordSetting[] = u"MasterPassword";

// The service login as the deployment file configures it. It is read at every request and
// never kept, logged, shown or put into an error text. An installation whose file lacks
// either setting, or gives it empty, has no service login: Find answers nothing and
// Configured false, so that nothing compared with it ever matches an empty text.
struct TMasterLogin
{
    QString UserName;
    // A secret.
    QString Password;

    // Both settings, when the file gives both non-empty; nothing otherwise (no file, a
    // missing key, an empty value). Raises the file's refusal.
    static std::optional<TMasterLogin> Find();
    // Whether the installation has a service login.
    static bool Configured();
    // The value demanded: raises EOrvantaException naming the setting (never its value) when
    // it is missing or empty.
    static QString MasterUserName();
    static QString MasterPassword();
};
