/*
 * Stores and reads program handles as decimal text in registry keys built from a terminal and a
 * title. Reading and writing both go through HandleKey, so they always agree on the place.
 */
#include "services/ProgramHandles.h"

#include "platform/os/Registry.h"

namespace ProgramHandles {

QString HandleKey(const QString &ATerminal, const QString &ATitle)
{
    return QStringLiteral("Software\\Orvanta\\") + ATerminal + u'\\' + ATitle;
}

int64_t ReadHandle(const QString &ATerminal, const QString &ATitle)
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(u'\\' + HandleKey(ATerminal, ATitle)))
        return 0;
    bool ok = false;
    // The empty name addresses the key's default value. Surrounding blanks are accepted, so " 4711
    // " reads as 4711, while "47x" or an empty text gives 0.
    const int64_t handle = registry.ReadString(QString()).trimmed().toLongLong(&ok);
    return ok ? handle : 0;
}

void WriteHandle(const QString &ATerminal, const QString &ATitle, int64_t AHandle)
{
    TRegistry registry;
    registry.OpenKey(u'\\' + HandleKey(ATerminal, ATitle), true);
    registry.WriteString(QString(), QString::number(AHandle));
}

void PublishProgram(const QString &ATerminal, const QString &AProgramName, int64_t AHandle)
{
    // These are two separate writes, so a reader can briefly see the first without the second.
    WriteHandle(ATerminal, AProgramName, AHandle);
    WriteHandle(ATerminal, ApplicationTitle(AProgramName), AHandle);
}

QString ApplicationTitle(const QString &AProgramName)
{
    return AProgramName + QStringLiteral("\\Application");
}

} // namespace ProgramHandles
