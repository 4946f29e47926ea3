/*
 * Converts both ways between TDateTime and the separate fields of TSQLTimeStamp, with milliseconds
 * passing unscaled through Fractions.
 */
#include "platform/data/SQLTimeStamp.h"

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp &value)
{
    // Month 0 and day 0 are no calendar date, so the null value must be caught before encoding.
    if (value == TSQLTimeStamp())
        return TDateTime();
    return EncodeDateTime(value.Year, value.Month, value.Day, value.Hour, value.Minute,
                          value.Second, static_cast<int>(value.Fractions));
}

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value)
{
    // DecodeDateTime fills int variables; the casts below narrow them to the field types.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDateTime(value, year, month, day, hour, minute, second, msec);
    TSQLTimeStamp result;
    result.Year = static_cast<int16_t>(year);
    result.Month = static_cast<uint16_t>(month);
    result.Day = static_cast<uint16_t>(day);
    result.Hour = static_cast<uint16_t>(hour);
    result.Minute = static_cast<uint16_t>(minute);
    result.Second = static_cast<uint16_t>(second);
    result.Fractions = static_cast<uint32_t>(msec);
    return result;
}
