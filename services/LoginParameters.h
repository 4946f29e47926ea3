#pragma once

#include <QString>
#include <QStringList>

// The command-line hand-over of a login between the suite's programs: the switch names and
// the two tests that decide how a command line is read.
namespace LoginParameters {

// The switch names, written after "/" or "-" and followed by ":" and the value.
inline const QString UserSwitch = QStringLiteral("User");
inline const QString PasswordSwitch = QStringLiteral("Password");
inline const QString DepartmentSwitch = QStringLiteral("Department");
inline const QString HotelSwitch = QStringLiteral("Hotel");
inline const QString ProjectSwitch = QStringLiteral("Project");
inline const QString TerminalSwitch = QStringLiteral("Terminal");
// Names the one-time file that carries the password (services/LoginHandOver.h).
inline const QString CredentialSwitch = QStringLiteral("Credential");
// The bare parameter that starts the program for a web update (never a password).
inline const QString WebUpdateParameter = QStringLiteral("WebUpdate");

// True for the switch format: the first parameter, trimmed, is empty (no parameters) or
// begins with "/" or "-". False for the older positional format (user name and password as
// the first two parameters).
bool NewLoginParameterFormat(const QStringList &AParams);

// True when the reader of the switches takes AParam as the Password switch: "/" or "-",
// then the name "Password" in any letter case, whatever follows (the value is not checked).
bool IsPasswordSwitch(const QString &AParam);

} // namespace LoginParameters
