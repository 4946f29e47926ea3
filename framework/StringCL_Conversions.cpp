// TString: typed-in text converted into currency amounts, floating values, dates and times.

#include "framework/StringCL.h"

#include "platform/core/Conversions.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/StrUtils.h"

namespace {

constexpr QChar NoBreakSpace = QChar(0x00A0);

// The number of a text made only of the digits 0 to 9 (at most 9 of them).
bool ParseDigits(QStringView text, int &value)
{
    if (text.isEmpty() || text.size() > 9)
        return false;
    value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return true;
}

// A date of year, month and day given as digit texts.
bool DateFromDigits(QStringView year, QStringView month, QStringView day, TDateTime &date,
                    int yearOffset = 0)
{
    int y = 0, m = 0, d = 0;
    return ParseDigits(year, y) && ParseDigits(month, m) && ParseDigits(day, d)
        && TryEncodeDate(y + yearOffset, m, d, date);
}

// The date a short form stands for, by its length; false when there is none.
bool DateFromShortForm(const QString &text, TDateTime systemDate, TDateTime &date)
{
    const TFormatSettings &settings = FormatSettings();
    const QChar separator = settings.DateSeparator;
    const QStringView view(text);
    int year = 0, month = 0, day = 0;
    DecodeDate(systemDate, year, month, day);
    switch (text.size()) {
    case 1:
    case 2:
        return ParseDigits(view, day) && TryEncodeDate(year, month, day, date);
    case 4:
        return TryStrToDate(text.left(2) + separator + text.mid(2) + separator + QString::number(year),
                            date);
    case 6:
        return DateFromDigits(view.mid(4, 2), view.mid(2, 2), view.mid(0, 2), date, 2000);
    case 8: {
        if (DateFromDigits(view.mid(0, 4), view.mid(4, 2), view.mid(6, 2), date)
            || DateFromDigits(view.mid(4, 4), view.mid(2, 2), view.mid(0, 2), date))
            return true;
        // A private copy of the settings: the process-wide ones are never changed.
        TFormatSettings dayMonthYear = settings;
        dayMonthYear.ShortDateFormat = QStringLiteral("dd%1mm%1yy").arg(separator);
        return TryStrToDate(text, date, dayMonthYear);
    }
    case 10:
        return DateFromDigits(view.mid(6, 4), view.mid(3, 2), view.mid(0, 2), date)
            || DateFromDigits(view.mid(0, 4), view.mid(5, 2), view.mid(8, 2), date);
    default:
        return false;
    }
}

// A text converted with TString::ToTime; false for a negative result.
bool TimeThroughToTime(const QString &text, TDateTime &time)
{
    time = TString::ToTime(text);
    return time.Value() >= 0;
}

// The time a short form stands for, by its length; false when there is none. The text
// holds the process-wide time separator in place of ',', '.' and ':'.
bool TimeFromShortForm(QString text, QChar separator, TDateTime &time)
{
    switch (text.size()) {
    case 1:
    case 2: {
        const int hour = StrToIntDef(text, 0);
        return hour >= 0 && hour <= 23 && TryEncodeTime(hour, 0, 0, 0, time);
    }
    case 3:
        return TimeThroughToTime(text.insert(1, separator), time);
    case 4:
        if (!text.contains(separator))
            text.insert(2, separator);
        return TryStrToTime(text, time) || TimeThroughToTime(text.insert(2, separator), time);
    case 5:
    case 8:
        return TryStrToTime(text, time);
    case 6:
        return TimeThroughToTime(text.insert(4, separator).insert(2, separator), time);
    default:
        return false;
    }
}

} // namespace

Currency TString::ToCurrDef(const QString &AString, Currency ADefault)
{
    QString text = Trim(AString);
    if (text.isEmpty())
        return ADefault;
    const TFormatSettings &settings = FormatSettings();
    // With both '.' and ',' typed, the last of them is the decimal separator and the other
    // groups thousands ("1.234,50" and "1,234.50" are both 1234.5).
    const qsizetype lastDot = text.lastIndexOf(u'.');
    const qsizetype lastComma = text.lastIndexOf(u',');
    if (lastDot >= 0 && lastComma >= 0) {
        const QChar typedDecimal = lastDot > lastComma ? u'.' : u',';
        text.remove(typedDecimal == u'.' ? u',' : u'.');
        text.replace(typedDecimal, settings.DecimalSeparator);
    }
    QString number;
    for (QChar c : text)
        if (c == u'-' || (c >= u'0' && c <= u'9') || c == settings.DecimalSeparator)
            number += c;

    Currency value;
    if (TryStrToCurr(number, value))
        return value;
    TFormatSettings danish = settings;
    danish.DecimalSeparator = u',';
    danish.ThousandSeparator = u'.';
    if (TryStrToCurr(number, value, danish))
        return value;
    return ADefault;
}

Currency TString::ToCurr(const QString &AString)
{
    return ToCurrDef(AString, Currency());
}

double TString::ToFloatDef(const QString &AValue, double ADefault)
{
    if (AValue.isEmpty())
        return ADefault;
    return StrToFloatDef(AValue, ADefault);
}

QString TString::QualifyDate(TDateTime ASystemDate, const QString &ADate, const QString &ResultFormat)
{
    const QString text = Trim(ADate);
    TDateTime date;
    if (!TryStrToDate(text, date) && !DateFromShortForm(text, ASystemDate, date))
        return QString();
    return FormatDateTime(ResultFormat.isEmpty() ? FormatSettings().ShortDateFormat : ResultFormat, date);
}

// The original also stored the patterns it used into the process-wide time formats; they
// stay untouched here, as worker threads read them.
QString TString::QualifyTime(const QString &ATime)
{
    const QChar separator = FormatSettings().TimeSeparator;
    QString text = ATime;
    for (QChar &c : text)
        if (c == u',' || c == u'.' || c == u':')
            c = separator;
    TDateTime time;
    if (!TimeFromShortForm(Trim(text), separator, time))
        return QString();
    int hour = 0, minute = 0, second = 0, msec = 0;
    DecodeTime(time, hour, minute, second, msec);
    return LeadingZeros(2, hour) + separator + LeadingZeros(2, minute);
}

QString TString::QualifyYear(const QString &AYear)
{
    int year = 0;
    if (!TryStrToInt(Trim(AYear), year))
        return QString();
    if (year >= 1000 && year <= 9999)
        return QString::number(year);
    if (year >= 51 && year <= 99)
        return QString::number(year + 1900);
    if (year >= 1 && year <= 50)
        return QString::number(year + 2000);
    return QString();
}

QString TString::QualifyDateTime(const QString &ADateTime)
{
    const qsizetype blank = ADateTime.indexOf(u' ');
    const QString datePart = blank < 0 ? ADateTime : ADateTime.left(blank);
    const QString timePart = blank < 0 ? QString() : ADateTime.mid(blank + 1);
    return Trim(QualifyDate(Now(), datePart, QString()) + u' ' + QualifyTime(timePart));
}

TDateTime TString::ToDateTime(const QString &ADate)
{
    if (ADate.isEmpty())
        return TDateTime();
    const QString qualified = QualifyDateTime(ADate);
    if (qualified.isEmpty())
        return TDateTime();
    TDateTime value;
    if (TryStrToDateTime(qualified, value) || TryStrToDateTime(ADate, value))
        return value;
    return TDateTime();
}

TDateTime TString::ToTime(const QString &ADate)
{
    TDateTime time;
    if (ADate.isEmpty() || !TryStrToTime(QualifyTime(ADate), time))
        return TDateTime(-1);
    return time;
}

void TString::ExtractCurrencyNumberAndCurrencyCode(const QString &AStr, Currency &ACurrencyValue,
                                                   QString &ACurrencyCode)
{
    const QString text = Trim(AStr);
    if (text.isEmpty())
        return;
    static const QString numberChars = QStringLiteral(",-.0123456789") + NoBreakSpace;
    qsizetype numberLength = 0;
    while (numberLength < text.size() && numberChars.contains(text[numberLength]))
        ++numberLength;
    const QString number = text.left(numberLength).remove(NoBreakSpace);
    ACurrencyCode = Trim(text.mid(numberLength).remove(NoBreakSpace));
    ACurrencyValue = number.isEmpty() ? Currency() : ToCurr(number);
}
