#pragma once

// The kinds of a process-log entry.
enum class TLogEntryType { letNone, letInfo, letDebug, letWarning, letError };

// How a log that writes prints a list of named parameter values.
enum class TParamPrintStyle { ppsBasic, ppsBasic2, ppsExtended };
