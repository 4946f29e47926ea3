/*
 * Splits a typed list of mail addresses into names and addresses and refuses what could not go
 * into a mail. SplitMailAddresses cuts the list at its separators and gives each trimmed item to
 * ParseItem, which finds the angle brackets, has CheckMailAddress test the address and lets
 * UnquoteName clean the name. Every refusal goes through Refuse, which throws, so the checks need
 * no error returns. The splitter and the two helpers for names must agree on how quotes and
 * backslashes are read.
 */
#include "mail/MailAddress.h"

namespace {

// The text as an error message shows it: control characters written as "\r", "\n", "\t" or
// "\xNN", so that the message stays on one line and shows what was refused.
QString Printable(const QString &AText)
{
    // The three named characters come before the range test, which would also match them. Others
    // become two hex digits, such as "\x07"; a backslash already in the text is left as it is.
    QString out;
    out.reserve(AText.size());
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

[[noreturn]] void Refuse(const QString &AItem, const QString &AReason)
{
    // Both values go into one arg call, so a "%2" in the address stays as it is. Only the item is
    // made printable; the reason must not hold raw control characters.
    throw EMailAddressError(QStringLiteral("The mail address \"%1\" cannot be used: %2.").arg(Printable(AItem), AReason));
}

bool IsControl(char16_t u)
{
    // Keep these ranges in step with Printable, or a refused character could reach the message
    // unescaped.
    return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0);
}

// The display name of "Name <addr>": surrounding double quotes removed and "\x" read as "x".
QString UnquoteName(const QString &AName, const QString &AItem)
{
    QString name = AName.trimmed();
    if (!name.startsWith(u'"'))
        return name;
    QString out;
    // Starts behind the opening quote. An escaped quote is consumed together with its backslash
    // and so does not end the name.
    qsizetype i = 1;
    for (; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == u'\\' && i + 1 < name.size()) {
            out += name.at(++i);
        } else if (c == u'"') {
            break;
        } else {
            out += c;
        }
    }
    // Only the closing quote leaves the loop early, so reaching the end means there was none.
    if (i >= name.size())
        Refuse(AItem, QStringLiteral("its display name has no closing quote"));
    // Text after the closing quote belongs to the name as well ("\"Smith\" Jr").
    out += name.mid(i + 1);
    return out.trimmed();
}

// The first "<" outside a double-quoted name, or -1.
qsizetype AngleOpen(const QString &AItem)
{
    bool quoted = false;
    for (qsizetype i = 0; i < AItem.size(); ++i) {
        const QChar c = AItem.at(i);
        // Skips the escaped character. In "a<b" <x the quoted "<" at 2 is passed over and 6 is
        // returned.
        if (quoted && c == u'\\')
            ++i;
        else if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'<')
            return i;
    }
    return -1;
}

TMailAddress ParseItem(const QString &AItem)
{
    const qsizetype open = AngleOpen(AItem);
    if (open < 0) {
        CheckMailAddress(AItem);
        return {QString(), AItem};
    }
    const qsizetype close = AItem.indexOf(u'>', open);
    if (close < 0)
        Refuse(AItem, QStringLiteral("its \"<\" is not closed"));
    // Relies on the item being trimmed, as SplitMailAddresses does; a trailing blank would count
    // as text here.
    if (close != AItem.size() - 1)
        Refuse(AItem, QStringLiteral("it has text after its \">\""));
    const QString address = AItem.mid(open + 1, close - open - 1).trimmed();
    CheckMailAddress(address);
    return {UnquoteName(AItem.left(open), AItem), address};
}

} // namespace

void CheckMailAddress(const QString &AAddress)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < AAddress.size(); ++i) {
        const QChar c = AAddress.at(i);
        const char16_t u = c.unicode();
        // Tested before the blank, because a tab or line end is both and should be named as a
        // control character.
        if (IsControl(u))
            Refuse(AAddress, QStringLiteral("it holds a control character"));
        if (c.isSpace())
            Refuse(AAddress, QStringLiteral("it holds a blank"));
        if (u == u'<' || u == u'>' || u == u',' || u == u';' || u == u'"')
            Refuse(AAddress, QStringLiteral("it holds \"%1\"").arg(c));
        if (u == u'@') {
            if (at >= 0)
                Refuse(AAddress, QStringLiteral("it holds more than one \"@\""));
            at = i;
        }
    }
    // An empty address ends here, as the loop never ran.
    if (at < 0)
        Refuse(AAddress, QStringLiteral("it holds no \"@\""));
    if (AAddress.size() > MaxMailAddressLength)
        Refuse(AAddress, QStringLiteral("it is longer than %1 characters").arg(MaxMailAddressLength));
    // The only demand on the two sides is that they are not empty; the domain needs no dot.
    if (at == 0 || at == AAddress.size() - 1)
        Refuse(AAddress, QStringLiteral("it has nothing on one side of its \"@\""));
}

QList<TMailAddress> SplitMailAddresses(const QString &AList)
{
    QList<TMailAddress> addresses;
    QString item;
    bool quoted = false;
    // Empties the item for the next one and skips blank pieces, so a doubled or trailing separator
    // does no harm.
    const auto flush = [&] {
        const QString trimmed = item.trimmed();
        item.clear();
        if (!trimmed.isEmpty())
            addresses.append(ParseItem(trimmed));
    };
    for (qsizetype i = 0; i < AList.size(); ++i) {
        const QChar c = AList.at(i);
        // The backslash stays in the item, since AngleOpen and UnquoteName still have to read it.
        if (quoted && c == u'\\' && i + 1 < AList.size()) {
            item += c;
            item += AList.at(++i);
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && (c == u',' || c == u';')) {
            flush();
            continue;
        }
        item += c;
    }
    // Must come before the last flush, which would otherwise parse the item with its open quote.
    if (quoted)
        Refuse(item.trimmed(), QStringLiteral("its display name has no closing quote"));
    // The last item has no separator behind it.
    flush();
    return addresses;
}
