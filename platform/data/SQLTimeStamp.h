#pragma once

#include "platform/core/DateTime.h"

#include <QMetaType>
#include <cstdint>

// A date and time as database drivers exchange it: separate calendar and clock parts,
// the fraction in milliseconds.
struct TSQLTimeStamp
{
    int16_t Year = 0;
    uint16_t Month = 0;
    uint16_t Day = 0;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint32_t Fractions = 0;

    friend bool operator==(const TSQLTimeStamp &, const TSQLTimeStamp &) = default;
};

Q_DECLARE_METATYPE(TSQLTimeStamp)

// Conversions to and from TDateTime. The all-zero time stamp is the null time stamp and
// converts to 0; a time stamp outside the calendar raises EConvertError.
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp &value);
TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value);
