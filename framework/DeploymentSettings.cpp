#include "framework/DeploymentSettings.h"

#include "framework/SystemClassComponent.h"

#include "platform/core/IniFile.h"

#include <QFileInfo>

namespace {

constexpr char DefaultFileName[] = "/etc/orvanta/deployment.ini";
constexpr char FileNameVariable[] = "ORVANTA_DEPLOYMENT_FILE";
constexpr char16_t Section[] = u"Deployment";

} // namespace

QString TDeploymentSettings::FileName()
{
    const QString overridden = qEnvironmentVariable(FileNameVariable);
    return overridden.isEmpty() ? QString::fromLatin1(DefaultFileName) : overridden;
}

std::optional<QString> TDeploymentSettings::Find(const QString &AName)
{
    const TMemIniFile file(FileName());
    const QString section = QString::fromUtf16(Section);
    if (!file.ValueExists(section, AName))
        return std::nullopt;
    return file.ReadString(section, AName, QString());
}

QString TDeploymentSettings::Value(const QString &AName)
{
    std::optional<QString> value = Find(AName);
    if (!value) {
        const QString fileName = FileName();
        const QString reason = QFileInfo(fileName).isReadable()
                                   ? QStringLiteral("is missing in %1 (section [%2])").arg(fileName, QString::fromUtf16(Section))
                                   : QStringLiteral("cannot be read: %1 does not exist or is not readable").arg(fileName);
        throw EOrvantaException(QStringLiteral("TDeploymentSettings"), QStringLiteral("Value"),
                                QStringLiteral("The deployment setting %1 %2").arg(AName, reason));
    }
    return *value;
}
