#include "business/CountryFX.h"

#include "platform/core/StrUtils.h"

namespace CountryFX {

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// How many characters of the number the mask reads at most.
constexpr int MaskedLength = 5;

} // namespace

QString NormalisePhoneNumber(const QString &APhoneNumber)
{
    QString number;
    for (QChar c : APhoneNumber) {
        if (c == u'+' || IsDigit(c))
            number.append(c);
    }
    if (number.startsWith(QStringLiteral("00")))
        number = u'+' + number.mid(2);
    return number;
}

bool PhoneMaskMatches(const QString &AMask, const QString &ANumber)
{
    if (AMask.isEmpty())
        return false;
    // 1-based positions, as the masks are written: i in the mask, j in the number.
    int i = 1;
    int j = 1;
    while (i <= AMask.length() && j <= MaskedLength) {
        if (j > ANumber.length())
            return false;
        const QChar m = AMask.at(i - 1);
        const QChar n = ANumber.at(j - 1);
        if (m == u'_') {
            ++i;
            continue;
        }
        if (m == u'0') {
            if (!IsDigit(n))
                return false;
        } else if (m == u'9') {
            if (!IsDigit(n)) {
                // Nothing of the number is consumed.
                ++i;
                continue;
            }
        } else if (m == u'\\') {
            ++i;
            // A literal needs a mask character to name it; nothing beyond the mask is read.
            if (i > AMask.length())
                return false;
            if (!AnsiSameText(QString(AMask.at(i - 1)), QString(n)))
                return false;
        }
        ++i;
        ++j;
    }
    return j == ANumber.length() + 1 || j == MaskedLength + 1;
}

} // namespace CountryFX
