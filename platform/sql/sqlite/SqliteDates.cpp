/*
 * Converts between text and TDateTime by the numbered date styles of SQL Server's CONVERT, and
 * gives English month and weekday names. To read, the style is turned into an order of day, month
 * and year, the first characters decide which reader runs, and the readers move one scanner over
 * the trimmed text and fill one set of fields. They check only the shape of the text. Whether the
 * day and time exist is checked once at the end, which keeps text that does not fit apart from a
 * value out of range. Writing is a separate switch over the styles that shares only the month
 * names with reading. No state is kept between calls.
 */
#include "platform/sql/sqlite/SqliteDates.h"

#include "platform/sql/sqlite/SqliteValues.h"

#include <QDate>
#include <QTime>

namespace SqliteDates {

namespace {

// Indexed by month minus 1. Reading and writing both take the first three letters as the short
// form, so a change here alters what is accepted as well as what is written.
const char *const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
// Starts with Sunday, which makes Sunday weekday 1 in WeekdayName.
const char *const WeekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The order decides only between numeric parts; a date with a month name is read alike in every
// known style.
enum class Order { MonthDayYear, DayMonthYear, YearMonthDay };

// The order of a numeric date's parts in a style; false for a style not read here.
// strictYear: the style's year has four digits and comes first (the ISO and ODBC styles).
bool StyleOrder(int style, Order *order, bool *strictYear)
{
    *strictYear = false;
    // Styles that write a month name or only a time are listed here too, since numeric text may
    // still be given with them; it is then read month first.
    switch (style) {
    case NoStyle:
    case 0: case 100: case 1: case 101: case 10: case 110: case 9: case 109: case 22:
    case 6: case 106: case 7: case 107: case 13: case 113: case 8: case 108: case 14: case 114: case 24:
        *order = Order::MonthDayYear;
        return true;
    case 3: case 103: case 4: case 104: case 5: case 105:
        *order = Order::DayMonthYear;
        return true;
    // These styles put the year first but take it with two digits as well, so strictYear stays
    // false.
    case 2: case 11: case 12:
        *order = Order::YearMonthDay;
        return true;
    case 102: case 111: case 112: case 20: case 120: case 21: case 121: case 23: case 25: case 126: case 127:
        *order = Order::YearMonthDay;
        *strictYear = true;
        return true;
    default:
        return false;
    }
}

// A forward reader over text it does not own, so the text must outlive it. Its methods leave the
// position alone when nothing matches, which lets callers try optional parts one after another.
class Scanner
{
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    bool AtEnd() const { return m_at >= m_text.size(); }
    // At the end this gives a null character, which equals no separator, blank or letter. Take and
    // SkipBlanks therefore need no end check of their own.
    QChar Peek() const { return AtEnd() ? QChar() : m_text[m_at]; }
    bool Take(QChar c)
    {
        if (Peek() != c)
            return false;
        ++m_at;
        return true;
    }
    void SkipBlanks()
    {
        while (Peek() == u' ')
            ++m_at;
    }
    // A run of ASCII digits (at most 9 are counted in the value).
    int Number(int *digits)
    {
        int value = 0;
        *digits = 0;
        // Compared by code because QChar's own digit test also accepts the digits of other
        // scripts, for which subtracting '0' would give a wrong value.
        while (!AtEnd() && m_text[m_at] >= u'0' && m_text[m_at] <= u'9') {
            // Nine digits stay within an int. The count goes on past nine, so callers see the true
            // length of the run and can refuse it; a count of 0 means no number was there.
            if (*digits < 9)
                value = value * 10 + (m_text[m_at].unicode() - u'0');
            ++*digits;
            ++m_at;
        }
        return value;
    }
    QStringView Letters()
    {
        const qsizetype start = m_at;
        while (!AtEnd() && m_text[m_at].isLetter())
            ++m_at;
        return m_text.mid(start, m_at - start);
    }
    qsizetype Position() const { return m_at; }
    void Rewind(qsizetype at) { m_at = at; }

private:
    QStringView m_text;
    qsizetype m_at = 0;
};

// An English month name, in full or its first three letters: 1-12, or 0.
int MonthOfName(QStringView name)
{
    for (int m = 0; m < 12; ++m) {
        const QLatin1String full(MonthNames[m]);
        // Only the two exact lengths pass: "Sep" and "September" give 9, while "Sept" gives 0.
        if (name.size() >= 3 && full.startsWith(name, Qt::CaseInsensitive) && (name.size() == 3 || name.size() == full.size()))
            return m + 1;
    }
    return 0;
}

int FullYear(int year, int digits)
{
    // Only a year written with two digits gets a century: 49 becomes 2049 and 50 becomes 1950.
    if (digits != 2)
        return year;
    return year < 50 ? 2000 + year : 1900 + year;
}

// The defaults are results in their own right: empty text gives 1 January 1900 at midnight, a time
// alone falls on that day, and a year alone keeps month and day 1.
struct Fields {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, msec = 0;
};

// hh:mi[:ss[.mmm]] [AM|PM]
bool ReadTime(Scanner &in, Fields *f)
{
    int digits = 0;
    f->hour = in.Number(&digits);
    // The minutes are required, so a bare hour such as "10" or "10 AM" is not a time.
    if (digits < 1 || digits > 2 || !in.Take(u':'))
        return false;
    f->minute = in.Number(&digits);
    if (digits < 1 || digits > 2)
        return false;
    if (in.Take(u':')) {
        f->second = in.Number(&digits);
        if (digits < 1 || digits > 2)
            return false;
        // After a dot the digits are a fraction of a second, after a colon milliseconds
        // (SQL Server reads "12:5" as 5 ms and "12.5" as 500 ms).
        const bool dot = in.Take(u'.');
        if (dot || in.Take(u':')) {
            const int fraction = in.Number(&digits);
            // Milliseconds after a colon are a plain number of at most three digits; a fraction
            // after a dot may be longer and is cut below.
            if (digits < 1 || (!dot && digits > 3))
                return false;
            int msec = fraction;
            int counted = std::min(digits, 9);
            // Scales the fraction to three digits. ".1234567" is divided by ten four times and
            // gives 123, without rounding; ".5" is multiplied twice and gives 500. Number keeps
            // only the first nine digits, hence the limit on the count.
            for (; counted > 3; --counted)
                msec /= 10;
            for (; dot && counted < 3; ++counted)
                msec *= 10;
            f->msec = msec;
        }
    }
    in.SkipBlanks();
    const QStringView meridiem = in.Letters();
    // Without AM or PM the hour stays on the 24-hour clock.
    if (meridiem.isEmpty())
        return true;
    const bool pm = meridiem.compare(u"PM", Qt::CaseInsensitive) == 0;
    if (!pm && meridiem.compare(u"AM", Qt::CaseInsensitive) != 0)
        return false;
    // The 12-hour clock has no hour 0 or 13. The value 99 makes the QTime in Parse invalid, so
    // "13:00 PM" is reported as out of range and not as text that does not fit. In the other
    // branch 12 AM becomes 0 and 12 PM stays 12.
    if (f->hour < 1 || f->hour > 12)
        f->hour = 99; // out of range
    else
        f->hour = f->hour % 12 + (pm ? 12 : 0);
    return true;
}

// Mon dd[,] yyyy  or  dd Mon[,] yyyy, the letters at the scanner's position or after the day.
bool ReadAlphaDate(Scanner &in, Fields *f)
{
    int digits = 0;
    if (in.Peek().isLetter()) {
        f->month = MonthOfName(in.Letters());
        in.Take(u'.');
        in.SkipBlanks();
        f->day = in.Number(&digits);
        if (digits < 1 || digits > 2)
            return false;
    } else {
        f->day = in.Number(&digits);
        if (digits < 1 || digits > 2)
            return false;
        in.SkipBlanks();
        f->month = MonthOfName(in.Letters());
        in.Take(u'.');
    }
    in.Take(u',');
    in.SkipBlanks();
    const int year = in.Number(&digits);
    // An unknown month name shows up here as month 0, for both orders of day and month. The year
    // must have two or four digits.
    if (f->month == 0 || (digits != 2 && digits != 4))
        return false;
    f->year = FullYear(year, digits);
    return true;
}

// Reads the date part and leaves the scanner behind it. The number of digits in the first part
// decides the form; the style's order matters only where that leaves a choice.
bool ReadNumericDate(Scanner &in, Order order, bool strictYear, Fields *f)
{
    int n1 = 0, n2 = 0, n3 = 0;
    const int g1 = in.Number(&n1);
    // Eight digits are yyyymmdd in every style, as this comes before any look at the order:
    // 20240131 splits into 2024, 1 and 31. A time may follow after a blank or a T.
    if (n1 == 8 && (in.AtEnd() || in.Peek() == u' ' || in.Peek() == u'T')) {
        f->year = g1 / 10000;
        f->month = g1 / 100 % 100;
        f->day = g1 % 100;
        return true;
    }
    if (n1 == 4 && in.AtEnd()) { // a year alone is its first day
        f->year = g1;
        return true;
    }
    const QChar separator = in.Peek();
    if (separator != u'/' && separator != u'-' && separator != u'.')
        return false;
    in.Take(separator);
    const int g2 = in.Number(&n2);
    // Both separators must be the same, so "1/2-2024" is refused.
    if (!in.Take(separator))
        return false;
    const int g3 = in.Number(&n3);
    if (n2 < 1 || n2 > 2)
        return false;
    if (n1 == 4) {
        // A year of four digits first is read year, month, day, except in the styles of day
        // first, which read only ISO 8601's yyyy-mm-ddThh:mi:ss so.
        const bool iso8601 = separator == u'-' && in.Peek() == u'T';
        // In the styles of day first, "2024-01-31" is refused but "2024-01-31T10:00:00" is read.
        if ((order == Order::DayMonthYear && !iso8601) || n3 < 1 || n3 > 2)
            return false;
        f->year = g1;
        f->month = g2;
        f->day = g3;
        return true;
    }
    // From here the year is not first with four digits, which the strict styles require: style 120
    // refuses "31-01-2024".
    if (n1 < 1 || n1 > 2 || strictYear)
        return false;
    if (order == Order::YearMonthDay) {
        if (n1 != 2 || n3 < 1 || n3 > 2)
            return false;
        f->year = FullYear(g1, 2);
        f->month = g2;
        f->day = g3;
        return true;
    }
    if (n3 != 2 && n3 != 4)
        return false;
    f->year = FullYear(g3, n3);
    // "03/04/2024" is March 4 with the month first and 3 April with the day first.
    f->month = order == Order::MonthDayYear ? g1 : g2;
    f->day = order == Order::MonthDayYear ? g2 : g1;
    return true;
}

} // namespace

// Sets *date only when it returns Parsed::Date; with the other results the caller's value is
// untouched. A style not listed in StyleOrder is reported before the text is looked at, even when
// the text is empty.
Parsed Parse(QStringView text, int style, TDateTime *date)
{
    Order order = Order::MonthDayYear;
    bool strictYear = false;
    if (!StyleOrder(style, &order, &strictYear))
        return Parsed::UnknownStyle;
    Scanner in(text.trimmed());
    Fields f;
    if (in.AtEnd()) { // empty text is SQL Server's day 0
        *date = TDateTime::FromQDateTime(QDate(f.year, f.month, f.day), QTime(0, 0));
        return Parsed::Date;
    }
    bool hasDate = true;
    if (in.Peek().isLetter()) {
        if (!ReadAlphaDate(in, &f))
            return Parsed::NoFit;
    } else {
        // A time alone, or a day before a month name, or a numeric date.
        int digits = 0;
        // Looks ahead over the first number only to see what follows it, then rewinds so that the
        // chosen reader starts at the first character.
        in.Number(&digits);
        const QChar after = in.Peek();
        in.Rewind(0);
        if (after == u':') {
            // Nothing is read yet: the scanner is back at the start and the time reader below
            // takes the whole text.
            hasDate = false;
        } else if (after == u' ' && digits <= 2) {
            if (!ReadAlphaDate(in, &f))
                return Parsed::NoFit;
        } else if (!ReadNumericDate(in, order, strictYear, &f)) {
            return Parsed::NoFit;
        }
    }
    if (hasDate && !in.AtEnd()) {
        // A time must be set off from the date by a T or a blank. The T is consumed here, while
        // blanks are left to SkipBlanks.
        if (!in.Take(u'T') && in.Peek() != u' ')
            return Parsed::NoFit;
        in.SkipBlanks();
    }
    if (!in.AtEnd() && !ReadTime(in, &f))
        return Parsed::NoFit;
    // Anything left after the time makes the whole text unfit, so trailing words are not silently
    // dropped.
    if (!in.AtEnd())
        return Parsed::NoFit;
    const QDate day(f.year, f.month, f.day);
    const QTime time(f.hour, f.minute, f.second, f.msec);
    // Catches what has the right form but does not exist, such as 2/30/2024 or 25:00.
    if (!day.isValid() || !time.isValid())
        return Parsed::OutOfRange;
    *date = TDateTime::FromQDateTime(day, time);
    return Parsed::Date;
}

// Returns false and leaves *text alone for a style it does not write. The styles it writes are
// listed separately from those Parse reads, so a new style has to be added in both places.
bool Format(TDateTime date, int style, QString *text)
{
    const QDate d = date.ToQDate();
    const QTime t = date.ToQTime();
    // A view of the first three letters in the static table; nothing is copied or freed.
    const auto shortMonth = [&d] { return QLatin1String(MonthNames[d.month() - 1], 3); };
    // Midnight and noon are both shown as 12, and 13 as 1; the meridiem tells them apart.
    const auto hour12 = [&t] { return t.hour() % 12 == 0 ? 12 : t.hour() % 12; };
    const QLatin1String meridiem(t.hour() < 12 ? "AM" : "PM");
    const QChar zero(u'0');
    switch (style) {
    case NoStyle:
    case 0:
    // Day and hour are padded with a blank, the minutes with a zero: 5 January 2024, 09:07 gives
    // "Jan  5 2024  9:07AM".
    case 100: // mon dd yyyy hh:miAM
        *text = QStringLiteral("%1 %2 %3 %4:%5%6").arg(shortMonth()).arg(d.day(), 2).arg(d.year()).arg(hour12(), 2)
                    .arg(t.minute(), 2, 10, zero).arg(meridiem);
        return true;
    case 9:
    case 109: // mon dd yyyy hh:mi:ss:mmmAM
        *text = QStringLiteral("%1 %2 %3 %4:%5:%6:%7%8").arg(shortMonth()).arg(d.day(), 2).arg(d.year()).arg(hour12(), 2)
                    .arg(t.minute(), 2, 10, zero).arg(t.second(), 2, 10, zero).arg(t.msec(), 3, 10, zero).arg(meridiem);
        return true;
    case 1: *text = d.toString(QStringLiteral("MM/dd/yy")); return true;
    case 101: *text = d.toString(QStringLiteral("MM/dd/yyyy")); return true;
    case 2: *text = d.toString(QStringLiteral("yy.MM.dd")); return true;
    case 102: *text = d.toString(QStringLiteral("yyyy.MM.dd")); return true;
    case 3: *text = d.toString(QStringLiteral("dd/MM/yy")); return true;
    case 103: *text = d.toString(QStringLiteral("dd/MM/yyyy")); return true;
    case 4: *text = d.toString(QStringLiteral("dd.MM.yy")); return true;
    case 104: *text = d.toString(QStringLiteral("dd.MM.yyyy")); return true;
    case 5: *text = d.toString(QStringLiteral("dd-MM-yy")); return true;
    case 105: *text = d.toString(QStringLiteral("dd-MM-yyyy")); return true;
    // The remainder is padded to two digits, so 2005 is written "05".
    case 6: *text = QStringLiteral("%1 %2 %3").arg(d.day(), 2, 10, zero).arg(shortMonth()).arg(d.year() % 100, 2, 10, zero); return true;
    case 106: *text = QStringLiteral("%1 %2 %3").arg(d.day(), 2, 10, zero).arg(shortMonth()).arg(d.year()); return true;
    case 7: *text = QStringLiteral("%1 %2, %3").arg(shortMonth()).arg(d.day(), 2, 10, zero).arg(d.year() % 100, 2, 10, zero); return true;
    case 107: *text = QStringLiteral("%1 %2, %3").arg(shortMonth()).arg(d.day(), 2, 10, zero).arg(d.year()); return true;
    case 8:
    case 24:
    case 108: *text = t.toString(QStringLiteral("HH:mm:ss")); return true;
    case 10: *text = d.toString(QStringLiteral("MM-dd-yy")); return true;
    case 110: *text = d.toString(QStringLiteral("MM-dd-yyyy")); return true;
    case 11: *text = d.toString(QStringLiteral("yy/MM/dd")); return true;
    case 111: *text = d.toString(QStringLiteral("yyyy/MM/dd")); return true;
    case 12: *text = d.toString(QStringLiteral("yyMMdd")); return true;
    case 112: *text = d.toString(QStringLiteral("yyyyMMdd")); return true;
    case 13:
    case 113: // dd mon yyyy hh:mi:ss:mmm
        *text = QStringLiteral("%1 %2 %3 %4").arg(d.day(), 2, 10, zero).arg(shortMonth()).arg(d.year())
                    .arg(t.toString(QStringLiteral("HH:mm:ss:zzz")));
        return true;
    case 14:
    case 114: *text = t.toString(QStringLiteral("HH:mm:ss:zzz")); return true;
    case 20:
    case 120: *text = d.toString(QStringLiteral("yyyy-MM-dd")) + t.toString(QStringLiteral(" HH:mm:ss")); return true;
    case 21:
    case 25:
    case 121: *text = SqliteValues::DateText(date); return true;
    case 22:
        *text = QStringLiteral("%1 %2:%3:%4 %5").arg(d.toString(QStringLiteral("MM/dd/yy"))).arg(hour12(), 2)
                    .arg(t.minute(), 2, 10, zero).arg(t.second(), 2, 10, zero).arg(meridiem);
        return true;
    case 23: *text = d.toString(QStringLiteral("yyyy-MM-dd")); return true;
    // The quotes make the T literal text in Qt's time format. A time of 10:00:00 with 250 ms ends
    // in ".250", one with 0 ms ends after the seconds.
    case 126:
        // The milliseconds only when there are any.
        *text = d.toString(QStringLiteral("yyyy-MM-dd")) + t.toString(t.msec() ? QStringLiteral("'T'HH:mm:ss.zzz") : QStringLiteral("'T'HH:mm:ss"));
        return true;
    default:
        return false;
    }
}

QString MonthName(int month)
{
    // The month must be 1 or more, because the remainder of a negative number is negative in C++.
    // Above 12 it wraps: 13 gives January.
    return QString::fromLatin1(MonthNames[(month - 1) % 12]);
}

QString WeekdayName(int weekday)
{
    // The weekday counts from 1 for Sunday to 7 for Saturday, and 8 wraps to Sunday. It must be at
    // least 1, as for MonthName.
    return QString::fromLatin1(WeekdayNames[(weekday - 1) % 7]);
}

} // namespace SqliteDates
