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
class TDeploymentSettings
{
public:
    TDeploymentSettings() = delete;

    // The deployment file in use.
    static QString FileName();
    // The value of the setting; raises EOrvantaException naming the setting and the file
    // when the file has no such key or cannot be read.
    static QString Value(const QString &AName);
    // The value of the setting, or nothing when the file has no such key.
    static std::optional<QString> Find(const QString &AName);
};

// The password of the connection file's login when the file gives none.
inline constexpr char16_t DefaultDbPasswordSetting[] = u"DefaultDbPassword";
// The password that goes with a login user named explicitly by the caller.
inline constexpr char16_t ExplicitUserPasswordSetting[] = u"ExplicitUserPassword";
