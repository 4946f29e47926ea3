/*
 * Builds format settings from fixed English values or from a QLocale, and keeps the set that the
 * whole process uses. FromLocale starts from Invariant and overwrites what the locale supplies,
 * translating date and time patterns with FromQtPattern and finding currency layouts by comparing
 * sample texts. The process-wide set is created from the system locale on first use, and
 * FormatSettings hands out a reference to it. TScopedFormatSettings replaces its contents for a
 * scope, after a thread check, and puts the earlier ones back at the end.
 */
#include "platform/core/FormatSettings.h"

#include "platform/core/Exception.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThread>

namespace {

const char *const EnglishLongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
const char *const EnglishLongDays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The first character of a pattern that separates its fields (not a letter, not a quote).
QChar FirstSeparator(const QString &pattern, QChar fallback)
{
    for (const QChar c : pattern) {
        if (!c.isLetter() && c != u'\'' && c != u'"' && !c.isSpace())
            return c;
    }
    return fallback;
}

// Normalises blanks so that layouts compare independently of the kind of space.
QString Normalised(QString text)
{
    for (QChar &c : text) {
        if (c.isSpace())
            c = u' ';
    }
    return text;
}

// Finds the layout numbers by having the locale write 1 and -1 without decimals and comparing the
// results with the candidate layouts. The position of the match is the stored number.
// CurrencyString must be set before, and CurrencyFormat keeps its earlier value if nothing
// matches.
void ReadCurrencyLayouts(const QLocale &locale, TFormatSettings &settings)
{
    const QString symbol = settings.CurrencyString;
    const QString one = locale.toString(1);
    const QString positive = Normalised(locale.toCurrencyString(1.0, symbol, 0));
    const QString negative = Normalised(locale.toCurrencyString(-1.0, symbol, 0));
    const QString positiveLayouts[] = {symbol + one, one + symbol, symbol + u' ' + one, one + u' ' + symbol};
    for (int i = 0; i < 4; ++i) {
        if (positive == Normalised(positiveLayouts[i]))
            settings.CurrencyFormat = i;
    }
    const char *const negativeLayouts[] = {"($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
                                           "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
    // The fallback when no negative layout matches, as can happen with a minus sign other than
    // "-": symbol first (0 or 2) gives "-$1", symbol last gives "-1 $".
    settings.NegCurrFormat = settings.CurrencyFormat % 2 == 0 ? 1 : 8;
    for (int i = 0; i < 16; ++i) {
        QString candidate = QString::fromLatin1(negativeLayouts[i]);
        // The symbol goes in last, so a "1" inside it is not taken for the layout's digit.
        candidate.replace(u'$', QStringLiteral("\x01")).replace(u'1', one).replace(QStringLiteral("\x01"), symbol);
        if (negative == Normalised(candidate)) {
            settings.NegCurrFormat = i;
            break;
        }
    }
    // Counts the digits after the last decimal point: "$1.00" gives 2, and a text without a point
    // gives 0.
    const QString withDecimals = locale.toCurrencyString(1.0, symbol);
    const qsizetype point = withDecimals.lastIndexOf(locale.decimalPoint());
    if (point >= 0) {
        int decimals = 0;
        for (qsizetype i = point + locale.decimalPoint().size(); i < withDecimals.size() && withDecimals[i].isDigit(); ++i)
            ++decimals;
        settings.CurrencyDecimals = decimals;
    } else {
        settings.CurrencyDecimals = 0;
    }
}

} // namespace

TFormatSettings TFormatSettings::Invariant()
{
    TFormatSettings settings;
    settings.DecimalSeparator = u'.';
    settings.ThousandSeparator = u',';
    settings.DateSeparator = u'/';
    settings.TimeSeparator = u':';
    settings.ListSeparator = u',';
    settings.CurrencyString = QString(QChar(0x00A4));
    settings.CurrencyFormat = 0;
    settings.NegCurrFormat = 0;
    settings.CurrencyDecimals = 2;
    settings.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
    settings.LongDateFormat = QStringLiteral("dddd, dd MMMMM yyyy");
    settings.ShortTimeFormat = QStringLiteral("HH:mm");
    settings.LongTimeFormat = QStringLiteral("HH:mm:ss");
    settings.TimeAMString = QStringLiteral("AM");
    settings.TimePMString = QStringLiteral("PM");
    for (int i = 0; i < 12; ++i) {
        settings.LongMonthNames[size_t(i)] = QString::fromLatin1(EnglishLongMonths[i]);
        settings.ShortMonthNames[size_t(i)] = settings.LongMonthNames[size_t(i)].left(3);
    }
    for (int i = 0; i < 7; ++i) {
        settings.LongDayNames[size_t(i)] = QString::fromLatin1(EnglishLongDays[i]);
        settings.ShortDayNames[size_t(i)] = settings.LongDayNames[size_t(i)].left(3);
    }
    settings.TwoDigitYearCenturyWindow = 50;
    return settings;
}

// Translates letter by letter. Case carries meaning in a Qt pattern, where "M" is a month and "m"
// a minute, so "dd.MM.yyyy HH:mm" becomes "dd.mm.yyyy hh:nn".
QString TFormatSettings::FromQtPattern(const QString &qtPattern)
{
    QString result;
    const qsizetype n = qtPattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = qtPattern[i];
        if (c == u'\'') {
            // Qt quotes literal text with ' and doubles it for a quote character.
            QString literal;
            ++i;
            for (; i < n; ++i) {
                if (qtPattern[i] == u'\'') {
                    // A doubled quote inside a literal adds one quote and the literal goes on, so
                    // 'o''clock' becomes "o'clock".
                    if (i + 1 < n && qtPattern[i + 1] == u'\'') {
                        literal += u'\'';
                        ++i;
                        continue;
                    }
                    break;
                }
                literal += qtPattern[i];
            }
            if (literal.isEmpty() && i < n)
                result += u'\'';
            else
                result += u'"' + literal + u'"';
            continue;
        }
        switch (c.unicode()) {
        case 'd':
        case 'y':
        case 's':
        case 'z':
            result += c;
            break;
        case 'M':
            result += u'm';
            break;
        case 'm':
            result += u'n';
            break;
        case 'h':
        case 'H':
            result += u'h';
            break;
        case 'A':
        case 'a':
            // Skips the "P" of "AP", which the next turn would otherwise copy as a quoted literal.
            if (i + 1 < n && (qtPattern[i + 1] == u'P' || qtPattern[i + 1] == u'p'))
                ++i;
            result += QStringLiteral("ampm");
            break;
        // Reached for each "t" of a run: "HH:mm:ss tttt" becomes "hh:nn:ss".
        case 't':
            // The time zone has no Delphi letter: left out, with a blank before it.
            if (result.endsWith(u' '))
                result.chop(1);
            break;
        default:
            if (c.isLetter())
                result += u'"' + QString(c) + u'"';
            else
                result += c;
        }
    }
    return result;
}

TFormatSettings TFormatSettings::FromLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return Invariant();
    TFormatSettings settings = Invariant();
    // The locale gives separators as strings, while the settings hold one character; the first is
    // taken, or a fallback for an empty string.
    settings.DecimalSeparator = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().at(0);
    settings.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar(u',') : locale.groupSeparator().at(0);
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    settings.DateSeparator = FirstSeparator(shortDate, u'/');
    settings.TimeSeparator = FirstSeparator(shortTime, u':');
    // Must differ from the decimal separator, or a list of numbers such as 1,5 could not be split
    // reliably.
    settings.ListSeparator = settings.DecimalSeparator == u',' ? QChar(u';') : QChar(u',');
    settings.ShortDateFormat = FromQtPattern(shortDate);
    settings.LongDateFormat = FromQtPattern(locale.dateFormat(QLocale::LongFormat));
    settings.ShortTimeFormat = FromQtPattern(shortTime);
    settings.LongTimeFormat = FromQtPattern(locale.timeFormat(QLocale::LongFormat));
    settings.TimeAMString = locale.amText();
    settings.TimePMString = locale.pmText();
    for (int i = 0; i < 12; ++i) {
        settings.LongMonthNames[size_t(i)] = locale.monthName(i + 1, QLocale::LongFormat);
        settings.ShortMonthNames[size_t(i)] = locale.monthName(i + 1, QLocale::ShortFormat);
    }
    for (int i = 0; i < 7; ++i) {
        // Qt counts Monday as 1 to Sunday as 7, whereas these arrays begin with Sunday.
        const int qtDay = i == 0 ? 7 : i;
        settings.LongDayNames[size_t(i)] = locale.dayName(qtDay, QLocale::LongFormat);
        settings.ShortDayNames[size_t(i)] = locale.dayName(qtDay, QLocale::ShortFormat);
    }
    settings.CurrencyString = locale.currencySymbol(QLocale::CurrencySymbol);
    ReadCurrencyLayouts(locale, settings);
    return settings;
}

TFormatSettings TFormatSettings::Create()
{
    return FromLocale(QLocale::system());
}

namespace {

// The local static is built on the first call, so the system locale is read once and later changes
// to it are not picked up.
TFormatSettings &ProcessSettings()
{
    static TFormatSettings settings = TFormatSettings::Create();
    return settings;
}

} // namespace

const TFormatSettings &FormatSettings()
{
    return ProcessSettings();
}

namespace {

// Workers read the settings without a lock, so only the main thread may replace them.
void CheckMainThread()
{
    // Without an application object there is no main thread to compare with, and the call passes.
    const QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread())
        throw EInvalidOperation(QStringLiteral("Format settings can only be replaced on the main thread"));
}

} // namespace

// The comma expression runs the check before anything is saved or replaced. If it throws, the
// settings are untouched and no destructor follows.
TScopedFormatSettings::TScopedFormatSettings(const TFormatSettings &settings)
    : m_previous((CheckMainThread(), ProcessSettings()))
{
    ProcessSettings() = settings;
}

// Scopes have to end in the reverse order of their start, since each restores what it found. If A
// and then B begin, ending A first would let B bring back A's settings.
TScopedFormatSettings::~TScopedFormatSettings()
{
    ProcessSettings() = m_previous;
}
