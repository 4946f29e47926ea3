/*
 * Turns a date-time value into text by walking a pattern one letter run at a time. FormatDateTime
 * builds a DateTimeFormatter, whose constructor splits the value into fields once, and Append then
 * adds to a single text buffer as it reads the pattern. Letters that stand for a whole date or
 * time call Append again with a pattern from the settings, so nested output lands in the same
 * buffer in order. An hour field looks ahead in its own pattern to choose between the 12-hour and
 * 24-hour clock.
 */
#include "platform/core/Format.h"

#include "platform/core/Exception.h"

namespace {

// Nested patterns (c, ddddd, t ...) expand at most this deep, so settings that refer to
// themselves cannot recurse without end.
constexpr int MaxNesting = 3;

class DateTimeFormatter
{
public:
    DateTimeFormatter(TDateTime value, const TFormatSettings &settings) : m_value(value), m_settings(settings)
    {
        DecodeDateTime(value, m_year, m_month, m_day, m_hour, m_minute, m_second, m_msec);
    }

    void Append(const QString &format, int nesting);
    const QString &Text() const { return m_text; }

private:
    // Zero-pads to at least the given digits and never cuts: 7 with 2 digits gives "07", 12 with 1
    // digit stays "12".
    void AppendNumber(int value, int digits)
    {
        QString number = QString::number(value);
        if (number.size() < digits)
            number.prepend(QString(digits - number.size(), u'0'));
        m_text += number;
    }
    bool Uses12HourClock(const QString &format, qsizetype from) const;

    TDateTime m_value;
    // Held by reference, so the settings must outlive the formatter.
    const TFormatSettings &m_settings;
    int m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_minute = 0, m_second = 0, m_msec = 0;
    QString m_text;
};

bool StartsWithNoCase(const QString &text, qsizetype at, QLatin1StringView what)
{
    return QStringView(text).mid(at).startsWith(what, Qt::CaseInsensitive);
}

// Whether a marker (am/pm, a/p, ampm) follows the hour before the next hour field.
bool DateTimeFormatter::Uses12HourClock(const QString &format, qsizetype from) const
{
    // Holds the open quote character, or null outside quotes, so that an "a" or "h" in literal
    // text does not decide the clock.
    QChar quote;
    for (qsizetype i = from; i < format.size(); ++i) {
        const QChar c = format[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'a' || c == u'A') {
            // The first unquoted "a" settles the answer, even when it starts no marker.
            return StartsWithNoCase(format, i, QLatin1StringView("am/pm"))
                || StartsWithNoCase(format, i, QLatin1StringView("a/p"))
                || StartsWithNoCase(format, i, QLatin1StringView("ampm"));
        } else if (c == u'h' || c == u'H') {
            return false;
        }
    }
    return false;
}

void DateTimeFormatter::Append(const QString &format, int nesting)
{
    // Past the limit the nested pattern adds no text at all.
    if (nesting > MaxNesting)
        return;
    const qsizetype n = format.size();
    QChar lastToken;
    qsizetype i = 0;
    while (i < n) {
        const QChar original = format[i];
        QChar token = original.toUpper();
        const qsizetype start = i++;
        if (token.unicode() >= 'A' && token.unicode() <= 'Z') {
            // An "m" run means minutes when the last letter run was hours. Separators and quoted
            // text leave lastToken alone, so "hh:mm" works, and a second "mm" after that is the
            // month again because lastToken is then N.
            if (token == u'M' && lastToken == u'H')
                token = u'N';
            lastToken = token;
        }
        // Consumes the rest of the run, ignoring case, and returns its full length. It compares
        // with the original letter, not the token, because a minutes run written with "m" has
        // already become N.
        auto count = [&]() {
            while (i < n && format[i].toUpper() == original.toUpper())
                ++i;
            return int(i - start);
        };
        switch (token.unicode()) {
        case 'Y':
            if (count() <= 2)
                AppendNumber(m_year % 100, 2);
            else
                AppendNumber(m_year, 4);
            break;
        case 'M': {
            const int c = count();
            if (c <= 2)
                AppendNumber(m_month, c);
            else if (c == 3)
                m_text += m_settings.ShortMonthNames[size_t(m_month - 1)];
            else
                m_text += m_settings.LongMonthNames[size_t(m_month - 1)];
            break;
        }
        case 'D': {
            const int c = count();
            // DayOfWeek counts from 1, the name arrays from 0.
            const size_t weekday = size_t(DayOfWeek(m_value) - 1);
            if (c <= 2)
                AppendNumber(m_day, c);
            else if (c == 3)
                m_text += m_settings.ShortDayNames[weekday];
            else if (c == 4)
                m_text += m_settings.LongDayNames[weekday];
            else if (c == 5)
                Append(m_settings.ShortDateFormat, nesting + 1);
            else
                Append(m_settings.LongDateFormat, nesting + 1);
            break;
        }
        case 'H': {
            const int c = count();
            int hour = m_hour;
            // At this point i is past the hour run, so the search starts behind it. With a marker,
            // hour 0 becomes 12 and 15 becomes 3.
            if (Uses12HourClock(format, i)) {
                if (hour == 0)
                    hour = 12;
                else if (hour > 12)
                    hour -= 12;
            }
            AppendNumber(hour, std::min(c, 2));
            break;
        }
        case 'N':
            AppendNumber(m_minute, std::min(count(), 2));
            break;
        case 'S':
            AppendNumber(m_second, std::min(count(), 2));
            break;
        case 'Z':
            AppendNumber(m_msec, std::min(count(), 3));
            break;
        case 'T':
            Append(count() == 1 ? m_settings.ShortTimeFormat : m_settings.LongTimeFormat, nesting + 1);
            break;
        case 'C':
            count();
            Append(m_settings.ShortDateFormat, nesting + 1);
            // At exactly midnight the time is left out and only the date is shown.
            if (m_hour != 0 || m_minute != 0 || m_second != 0 || m_msec != 0) {
                m_text += u' ';
                Append(m_settings.LongTimeFormat, nesting + 1);
            }
            break;
        case 'A':
            if (StartsWithNoCase(format, start, QLatin1StringView("am/pm"))) {
                // The text is copied from the pattern, which keeps its letter case: at 15:00
                // "AM/PM" gives "PM" and "am/pm" gives "pm". Moving i past the marker keeps its
                // "m" from being read as a month.
                m_text += format.mid(m_hour >= 12 ? start + 3 : start, 2);
                i = start + 5;
            } else if (StartsWithNoCase(format, start, QLatin1StringView("a/p"))) {
                m_text += format[m_hour >= 12 ? start + 2 : start];
                i = start + 3;
            } else if (StartsWithNoCase(format, start, QLatin1StringView("ampm"))) {
                m_text += m_hour >= 12 ? m_settings.TimePMString : m_settings.TimeAMString;
                i = start + 4;
            } else {
                m_text += original;
            }
            break;
        case '/':
            m_text += m_settings.DateSeparator;
            break;
        case ':':
            m_text += m_settings.TimeSeparator;
            break;
        case '\'':
        case '"': {
            // Without a closing quote, the rest of the pattern is literal.
            const qsizetype end = format.indexOf(original, i);
            const qsizetype stop = end < 0 ? n : end;
            m_text += format.mid(i, stop - i);
            i = stop < n ? stop + 1 : n;
            break;
        }
        default:
            m_text += original;
        }
    }
}

} // namespace

QString FormatDateTime(const QString &format, TDateTime value)
{
    return FormatDateTime(format, value, FormatSettings());
}

QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &settings)
{
    DateTimeFormatter formatter(value, settings);
    formatter.Append(format.isEmpty() ? QStringLiteral("c") : format, 0);
    return formatter.Text();
}
