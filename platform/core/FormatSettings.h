#pragma once

#include <QChar>
#include <QString>

#include <array>

class QLocale;

// The locale data that formatting and parsing use, with Delphi's field names and Delphi's
// pattern letters (d m y h n s z t, "ampm").
//
// CurrencyFormat: 0 = "$1", 1 = "1$", 2 = "$ 1", 3 = "1 $".
// NegCurrFormat: Delphi's 0..15 ("($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-",
// "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)").
// Month and day names are indexed from 0: January = 0, Sunday = 0.
struct TFormatSettings
{
    QChar DecimalSeparator = u'.';
    QChar ThousandSeparator = u',';
    QChar DateSeparator = u'/';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u',';
    QString CurrencyString;
    int CurrencyFormat = 0;
    int NegCurrFormat = 0;
    int CurrencyDecimals = 2;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    std::array<QString, 12> ShortMonthNames;
    std::array<QString, 12> LongMonthNames;
    std::array<QString, 7> ShortDayNames;
    std::array<QString, 7> LongDayNames;
    // Two-digit years: 0 takes the current century; N > 0 takes the century that puts the
    // year within the 100 years from (current year - N).
    int TwoDigitYearCenturyWindow = 50;

    // The fixed settings used under the C/POSIX locale: "." and ",", dates as
    // "MM/dd/yyyy" and "dddd, dd MMMMM yyyy", times "HH:mm" and "HH:mm:ss", "AM"/"PM",
    // English names, currency "¤" before the amount, two decimals, window 50.
    static TFormatSettings Invariant();
    // Settings read from a Qt locale, with its date and time patterns translated to
    // Delphi's letters. The C locale gives Invariant().
    static TFormatSettings FromLocale(const QLocale &locale);
    // Settings of the system locale (Invariant() under C or POSIX).
    static TFormatSettings Create();

    // Translates a Qt date/time pattern ("dd.MM.yyyy HH:mm AP") into Delphi's letters
    // ("dd.mm.yyyy hh:nn ampm"); literal text is kept quoted.
    static QString FromQtPattern(const QString &qtPattern);
};

// The process-wide settings, filled from the system locale on first use (at the latest
// at unit start-up) and read-only afterwards, so worker threads may read them freely.
const TFormatSettings &FormatSettings();

// Replaces the process-wide settings while the object lives, for tests. Use only on the
// main thread (another thread raises EInvalidOperation), before any worker that formats
// or parses is started.
class TScopedFormatSettings
{
public:
    explicit TScopedFormatSettings(const TFormatSettings &settings);
    ~TScopedFormatSettings();
    TScopedFormatSettings(const TScopedFormatSettings &) = delete;
    TScopedFormatSettings &operator=(const TScopedFormatSettings &) = delete;

private:
    TFormatSettings m_previous;
};
