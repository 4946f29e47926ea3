/*
 * Keeps the process-wide date and time format strings and the translated day and month names.
 * Initialization fills them all and Finalization empties them; before the one and after the other
 * they are empty texts. Formats and translations are read at that moment and stored, so the format
 * settings and the translator must be in place beforehand. Reload fetches the long day names
 * again.
 */
#include "framework/DateTimeKL.h"

#include "platform/core/FormatSettings.h"

#include <QCoreApplication>

QString DateFormatShort;
QString DateFormatDayMonth;
QString DateFormatDayMonthYear;
QString DateTimeFormatLong;
QString DateTimeFormatShort;
QString TimeFormatShort;

// Index 0 is Monday and index 6 is Sunday, in the short names too.
std::array<QString, 7> DayNamesLong;
std::array<QString, 7> DayNamesShort;
// Index 0 is January, so a month number from 1 to 12 has to be lowered by one.
std::array<QString, 12> MonthNamesLong;
std::array<QString, 12> MonthNamesShort;

namespace {

// The size is taken from names. A source list that is too long does not compile, but one that is
// too short would leave null pointers at its end.
template<size_t N>
void Translate(std::array<QString, N> &names, const std::array<const char *, N> &sources)
{
    for (size_t i = 0; i < N; ++i)
        names[i] = QCoreApplication::translate("DateTimeKL", sources[i]);
}

// Kept apart from LoadNames because Reload calls it on its own.
void LoadDayNamesLong()
{
    // The macro only marks the text for the translation tools. Its context has to match the one
    // Translate passes, or the lookup finds no translation and returns the English text.
    Translate(DayNamesLong, {QT_TRANSLATE_NOOP("DateTimeKL", "Monday"),
                             QT_TRANSLATE_NOOP("DateTimeKL", "Tuesday"),
                             QT_TRANSLATE_NOOP("DateTimeKL", "Wednesday"),
                             QT_TRANSLATE_NOOP("DateTimeKL", "Thursday"),
                             QT_TRANSLATE_NOOP("DateTimeKL", "Friday"),
                             QT_TRANSLATE_NOOP("DateTimeKL", "Saturday"),
                             QT_TRANSLATE_NOOP("DateTimeKL", "Sunday")});
}

void LoadNames()
{
    LoadDayNamesLong();
    Translate(DayNamesShort, {QT_TRANSLATE_NOOP("DateTimeKL", "Mon."),
                              QT_TRANSLATE_NOOP("DateTimeKL", "Tue."),
                              QT_TRANSLATE_NOOP("DateTimeKL", "Wed."),
                              QT_TRANSLATE_NOOP("DateTimeKL", "Thu."),
                              QT_TRANSLATE_NOOP("DateTimeKL", "Fri."),
                              QT_TRANSLATE_NOOP("DateTimeKL", "Sat."),
                              QT_TRANSLATE_NOOP("DateTimeKL", "Sun.")});
    Translate(MonthNamesLong, {QT_TRANSLATE_NOOP("DateTimeKL", "January"),
                               QT_TRANSLATE_NOOP("DateTimeKL", "February"),
                               QT_TRANSLATE_NOOP("DateTimeKL", "March"),
                               QT_TRANSLATE_NOOP("DateTimeKL", "April"),
                               QT_TRANSLATE_NOOP("DateTimeKL", "May"),
                               QT_TRANSLATE_NOOP("DateTimeKL", "June"),
                               QT_TRANSLATE_NOOP("DateTimeKL", "July"),
                               QT_TRANSLATE_NOOP("DateTimeKL", "August"),
                               QT_TRANSLATE_NOOP("DateTimeKL", "September"),
                               QT_TRANSLATE_NOOP("DateTimeKL", "October"),
                               QT_TRANSLATE_NOOP("DateTimeKL", "November"),
                               QT_TRANSLATE_NOOP("DateTimeKL", "December")});
    // May is also a long month name in the same context, so both share one translation.
    Translate(MonthNamesShort, {QT_TRANSLATE_NOOP("DateTimeKL", "Jan"),
                                QT_TRANSLATE_NOOP("DateTimeKL", "Feb"),
                                QT_TRANSLATE_NOOP("DateTimeKL", "Mar"),
                                QT_TRANSLATE_NOOP("DateTimeKL", "Apr"),
                                QT_TRANSLATE_NOOP("DateTimeKL", "May"),
                                QT_TRANSLATE_NOOP("DateTimeKL", "Jun"),
                                QT_TRANSLATE_NOOP("DateTimeKL", "Jul"),
                                QT_TRANSLATE_NOOP("DateTimeKL", "Aug"),
                                QT_TRANSLATE_NOOP("DateTimeKL", "Sep"),
                                QT_TRANSLATE_NOOP("DateTimeKL", "Oct"),
                                QT_TRANSLATE_NOOP("DateTimeKL", "Nov"),
                                QT_TRANSLATE_NOOP("DateTimeKL", "Dec")});
}

template<size_t N>
void Empty(std::array<QString, N> &names)
{
    names.fill(QString());
}

} // namespace

void TDateTimeRAH::Reload()
{
    LoadDayNamesLong();
}

namespace DateTimeKL {

void TUnitController::Initialization()
{
    LoadNames();
    TRessourceHandlerList::Shared()->Add(new TDateTimeRAH);

    const TFormatSettings &settings = FormatSettings();
    const QString separator(settings.DateSeparator);
    // The order matters because later formats are built from earlier ones: the day, month and year
    // format extends the day and month one, and both combined formats start with DateFormatShort.
    // With a dot as separator the results are dd.MM and dd.MM.yy. Capital MM stands for the month
    // in Qt formats, small mm for minutes.
    DateFormatShort = settings.ShortDateFormat;
    DateFormatDayMonth = QStringLiteral("dd") + separator + QStringLiteral("MM");
    DateFormatDayMonthYear = DateFormatDayMonth + separator + QStringLiteral("yy");
    DateTimeFormatLong = DateFormatShort + u' ' + settings.LongTimeFormat;
    TimeFormatShort = settings.ShortTimeFormat;
    DateTimeFormatShort = DateFormatShort + u' ' + TimeFormatShort;
}

void TUnitController::Finalization()
{
    for (QString *format : {&DateFormatShort, &DateFormatDayMonth, &DateFormatDayMonthYear,
                            &DateTimeFormatLong, &DateTimeFormatShort, &TimeFormatShort})
        format->clear();
    // The arrays keep their size, so a valid index still works afterwards and gives an empty text.
    Empty(DayNamesLong);
    Empty(DayNamesShort);
    Empty(MonthNamesLong);
    Empty(MonthNamesShort);
}

} // namespace DateTimeKL
