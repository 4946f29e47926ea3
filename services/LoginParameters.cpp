/*
 * Tells from the start of a parameter how a login command line is to be read; neither test looks
 * at the text after a switch name.
 */
#include "services/LoginParameters.h"

namespace LoginParameters {

bool NewLoginParameterFormat(const QStringList &AParams)
{
    const QString first = AParams.isEmpty() ? QString() : AParams.first().trimmed();
    return first.isEmpty() || first.startsWith(u'/') || first.startsWith(u'-');
}

bool IsPasswordSwitch(const QString &AParam)
{
    if (AParam.isEmpty() || (AParam[0] != u'/' && AParam[0] != u'-'))
        return false;
    return QStringView(AParam).mid(1).startsWith(PasswordSwitch, Qt::CaseInsensitive);
}

} // namespace LoginParameters
