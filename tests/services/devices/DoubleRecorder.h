/*
 * Keeps the log of calls and the scripted answers of a device double in function-local statics,
 * and defines the control entries that tests use to fill and read them. A device entry first
 * passes its arguments to Record, which logs the line and may throw, and then takes its answers
 * from Result, Value and Text. The control entries are not inline, so just one source of each
 * library may include this.
 */
#pragma once

// The recorder shared by the device doubles: calls, scripted results and out-values.

#include "DeviceDouble.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Gives the entry an unmangled name and keeps it visible for lookup by name even in a library
// built with hidden symbols.
#define DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace DoubleRecorder {

inline std::vector<std::string> &Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
inline std::map<std::string, int64_t> &Results()
{
    static std::map<std::string, int64_t> results;
    return results;
}
inline std::map<std::string, int64_t> &Values()
{
    static std::map<std::string, int64_t> values;
    return values;
}
inline std::map<std::string, std::string> &Texts()
{
    static std::map<std::string, std::string> texts;
    return texts;
}
inline std::map<std::string, bool> &Raises()
{
    static std::map<std::string, bool> raises;
    return raises;
}

inline int64_t Result(const char *AEntry)
{
    // Uses find because operator[] would add a 0 entry and turn the default of 1 into a failure on
    // the next call.
    auto it = Results().find(AEntry);
    return it == Results().end() ? 1 : it->second;
}
inline int64_t Value(const char *AName, int64_t ADefault = 0)
{
    auto it = Values().find(AName);
    return it == Values().end() ? ADefault : it->second;
}
inline std::string Text(const char *AName)
{
    auto it = Texts().find(AName);
    return it == Texts().end() ? std::string() : it->second;
}

// A text argument: the bytes its length byte counts.
inline std::string S(const uint8_t *ABuffer)
{
    // Needs no terminator: the first byte gives the length, so at most 255 bytes follow.
    return std::string(reinterpret_cast<const char *>(ABuffer + 1), ABuffer[0]);
}

// Writes a text into a record field of ASize bytes.
inline void Put(uint8_t *AField, int ASize, const char *AText)
{
    std::memset(AField, 0, static_cast<size_t>(ASize));
    // One byte of ASize is taken by the length, so ASize must be at least 1, and at most 256 for
    // the length to fit its byte.
    const size_t length = std::min(std::strlen(AText), static_cast<size_t>(ASize - 1));
    AField[0] = static_cast<uint8_t>(length);
    std::memcpy(AField + 1, AText, length);
}
template <int N>
void Put(uint8_t (&AField)[N], const char *AText)
{
    Put(AField, N, AText);
}

inline std::string Arg(const std::string &AText)
{
    return AText;
}
inline std::string Arg(int64_t AValue)
{
    return std::to_string(AValue);
}

// Records the call and raises when the entry is to raise.
template <typename... TArgs>
void Record(const char *AEntry, const TArgs &...AArgs)
{
    std::string line = std::string(AEntry) + '(';
    bool first = true;
    ((line += (first ? "" : "|") + Arg(AArgs), first = false), ...);
    line += ')';
    // Logged before the raise, so a failing call still shows up in the record.
    Calls().push_back(line);
    if (Raises().count(AEntry))
        throw std::runtime_error(std::string(AEntry) + " failed in the device");
}

} // namespace DoubleRecorder

DOUBLE_EXPORT void DoubleReset()
{
    using namespace DoubleRecorder;
    Calls().clear();
    Results().clear();
    Values().clear();
    Texts().clear();
    Raises().clear();
}

DOUBLE_EXPORT void DoubleSetResult(const char *AEntry, int64_t AResult)
{
    DoubleRecorder::Results()[AEntry] = AResult;
}

DOUBLE_EXPORT void DoubleSetValue(const char *AName, int64_t AValue)
{
    DoubleRecorder::Values()[AName] = AValue;
}

DOUBLE_EXPORT void DoubleSetText(const char *AName, const char *AText)
{
    DoubleRecorder::Texts()[AName] = AText;
}

DOUBLE_EXPORT void DoubleRaise(const char *AEntry)
{
    DoubleRecorder::Raises()[AEntry] = true;
}

DOUBLE_EXPORT int32_t DoubleCallCount()
{
    return static_cast<int32_t>(DoubleRecorder::Calls().size());
}

DOUBLE_EXPORT int32_t DoubleCall(int32_t AIndex, char *ABuffer, int32_t ASize)
{
    auto &calls = DoubleRecorder::Calls();
    if (AIndex < 0 || static_cast<size_t>(AIndex) >= calls.size())
        return -1;
    const std::string &line = calls[static_cast<size_t>(AIndex)];
    // With ASize 0 nothing is written, and the caller just learns the length.
    if (ASize > 0) {
        // With ASize 8, seven characters and the terminator are written; the returned length stays
        // that of the whole line, which reveals the cut.
        const size_t length = std::min(line.size(), static_cast<size_t>(ASize - 1));
        std::memcpy(ABuffer, line.data(), length);
        ABuffer[length] = '\0';
    }
    return static_cast<int32_t>(line.size());
}
