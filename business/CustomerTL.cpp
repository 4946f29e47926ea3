/*
 * Reads customer types digit by digit, so "12" gives types 1 and 2.
 */
#include "business/CustomerTL.h"

TChosenTypeSet CSV2CustomerTypeSet(const QString &ACSVStr)
{
    TChosenTypeSet result;
    for (const QChar c : ACSVStr) {
        if (c >= u'0' && c <= u'9')
            result.Include(static_cast<TChosenType>(c.unicode() - u'0'));
    }
    return result;
}
