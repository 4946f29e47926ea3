#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The demo's credentials, read from the committed demo data file (tools/demodb/demo-data.ini,
// documented in the README), so that no password, PIN or card string of the demo lives in
// code. The file is an INI file:
//
//     [Master]
//     MasterUserName=...        the service login, copied into the demo's deployment file;
//     MasterPassword=...        the user name is also the code of the system user
//     [<login code>]            one section per demo user that has credentials
//     Password=...              hashed by the seed
//     Pin=...                   hashed by the seed
//     Card=...                  a login card string as the card reader delivers it
//
// The values are demo values; they are still secrets of the demo and never logged.
struct TDemoCredentials
{
    QString Password;
    QString Pin;
    QString Card;
};

class TDemoData
{
public:
    // The committed file of the source tree.
    static QString DefaultFile();
    // Reads the file; raises Exception naming the file (and the key) when it cannot be read or
    // lacks the master values.
    static TDemoData Read(const QString &AFileName = DefaultFile());

    QString MasterUserName;
    QString MasterPassword;

    // The credentials of a user by login code (without regard to case); empty ones when the
    // file has none.
    TDemoCredentials User(const QString &ACode) const;
    // The login codes the file has credentials for, in file order.
    QStringList Users() const { return FUsers; }

private:
    QStringList FUsers;
    QHash<QString, TDemoCredentials> FCredentials;
};
