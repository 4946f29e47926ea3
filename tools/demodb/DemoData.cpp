/*
 * Turns an INI file of demo credentials into one value object. The master section is checked
 * first; then each further section becomes a login code with its credentials. The lookup folds a
 * code to upper case exactly as the load does, so the two must change together.
 */
#include "tools/demodb/DemoData.h"

#include "platform/core/Exception.h"
#include "platform/core/IniFile.h"
#include "platform/core/StringList.h"

#include <QFileInfo>

namespace {

const QString MasterSection = QStringLiteral("Master");

} // namespace

QString TDemoData::DefaultFile()
{
    return QStringLiteral(ORVANTA_DEMO_DATA_FILE);
}

TDemoData TDemoData::Read(const QString &AFileName)
{
    if (!QFileInfo(AFileName).isFile())
        throw Exception(QStringLiteral("TDemoData.Read: The demo data file %1 does not exist.").arg(AFileName));
    TMemIniFile file(AFileName);
    TDemoData data;
    const auto master = [&](const QString &AKey) {
        const QString value = file.ReadString(MasterSection, AKey, QString());
        // A missing key and a key left blank both raise here, since both read as an empty string.
        if (value.isEmpty())
            throw Exception(QStringLiteral("TDemoData.Read: The demo data file %1 has no %2 in [%3].")
                                .arg(AFileName, AKey, MasterSection));
        return value;
    };
    data.MasterUserName = master(QStringLiteral("MasterUserName"));
    data.MasterPassword = master(QStringLiteral("MasterPassword"));
    TStringList sections;
    file.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        const QString code = sections[i];
        if (code.compare(MasterSection, Qt::CaseInsensitive) == 0)
            continue;
        data.FUsers << code;
        // A user section may lack a key, which then reads as empty; the master values alone are
        // required.
        data.FCredentials.insert(code.toUpper(), {file.ReadString(code, QStringLiteral("Password"), QString()),
                                                  file.ReadString(code, QStringLiteral("Pin"), QString()),
                                                  file.ReadString(code, QStringLiteral("Card"), QString())});
    }
    return data;
}

TDemoCredentials TDemoData::User(const QString &ACode) const
{
    return FCredentials.value(ACode.toUpper());
}
