#include "framework/DeploymentSettings.h"

#include "framework/SystemClassComponent.h"

#include "platform/core/IniFile.h"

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
        throw EOrvantaException(QStringLiteral("TDeploymentSettings"), QStringLiteral("Value"),
                                QStringLiteral("The deployment setting %1 is missing in %2 (section [%3])")
                                    .arg(AName, FileName(), QString::fromUtf16(Section)));
    }
    return *value;
}
