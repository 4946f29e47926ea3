#include "framework/DeploymentSettings.h"

#include "framework/SystemClassComponent.h"

#include "platform/core/IniFile.h"
#include "platform/core/StrUtils.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char DefaultFileName[] = "/etc/orvanta/deployment.ini";
constexpr char FileNameVariable[] = "ORVANTA_DEPLOYMENT_FILE";
constexpr char16_t Section[] = u"Deployment";

[[noreturn]] void Refuse(const QString &AFileName, const QString &AReason, const struct stat &AStatus)
{
    throw EOrvantaException(
        QStringLiteral("TDeploymentSettings"), QStringLiteral("Read"),
        QStringLiteral("The deployment file %1 is refused: %2 (owner uid %3, mode %4); it must belong to root or "
                       "the running user, be writeable by its owner alone and not be readable by others "
                       "(root:group, mode 0640)")
            .arg(AFileName, AReason, QString::number(AStatus.st_uid),
                 QStringLiteral("%1").arg(AStatus.st_mode & 07777, 4, 8, QLatin1Char('0'))));
}

// The contents of the deployment file, read from the file that was checked (never a file
// put in its place between the check and the read); empty when it does not exist or cannot
// be opened.
std::optional<QString> ReadCheckedFile(const QString &AFileName)
{
    const int descriptor = ::open(QFile::encodeName(AFileName).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    if (!S_ISREG(status.st_mode))
        Refuse(AFileName, QStringLiteral("it is not a regular file"), status);
    if ((status.st_mode & S_IRWXO) != 0)
        Refuse(AFileName, QStringLiteral("others can read or write it"), status);
    if ((status.st_mode & S_IWGRP) != 0)
        Refuse(AFileName, QStringLiteral("its group can write it"), status);
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
        Refuse(AFileName, QStringLiteral("its owner is neither root nor the running user"), status);
    return DecodeTextFile(ReadTextFileBytes(file, AFileName));
}

} // namespace

QString TDeploymentSettings::FileName()
{
    const QString overridden = qEnvironmentVariable(FileNameVariable);
    return overridden.isEmpty() ? QString::fromLatin1(DefaultFileName) : overridden;
}

std::optional<QString> TDeploymentSettings::Find(const QString &AName)
{
    const std::optional<QString> text = ReadCheckedFile(FileName());
    if (!text)
        return std::nullopt;
    TMemIniFile file;
    file.SetText(*text);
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

// --- the service login ------------------------------------------------------------------------

namespace {

// A setting of the service login that must be there and not be empty.
QString DemandedSetting(const QString &AName)
{
    const QString value = TDeploymentSettings::Value(AName);
    if (value.isEmpty())
        throw EOrvantaException(QStringLiteral("TDeploymentSettings"), QStringLiteral("Value"),
                                QStringLiteral("The deployment setting %1 is empty in %2")
                                    .arg(AName, TDeploymentSettings::FileName()));
    return value;
}

} // namespace

std::optional<TMasterLogin> TMasterLogin::Find()
{
    std::optional<QString> userName = TDeploymentSettings::Find(QString::fromUtf16(MasterUserNameSetting));
    std::optional<QString> password = TDeploymentSettings::Find(QString::fromUtf16(MasterPasswordSetting));
    if (!userName || !password || userName->isEmpty() || password->isEmpty())
        return std::nullopt;
    return TMasterLogin{*userName, *password};
}

bool TMasterLogin::Configured()
{
    return Find().has_value();
}

QString TMasterLogin::MasterUserName()
{
    return DemandedSetting(QString::fromUtf16(MasterUserNameSetting));
}

QString TMasterLogin::MasterPassword()
{
    return DemandedSetting(QString::fromUtf16(MasterPasswordSetting));
}
