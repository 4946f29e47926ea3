#pragma once

// The control entries of the device doubles, exported by each double library beside the
// device interface (services/DeviceLibraries.h). The tests reach them through the same loaded
// library as the wrappers.
//
// Every call of a device entry is recorded as one line "Entry(arg|arg|...)": texts as their
// bytes (Windows-1252), numbers in decimal, amounts in units of 1/10000, a "var" argument by
// the value it held on the way in. A device entry answers its scripted result (DoubleSetResult;
// 1 unless scripted), fills its out-arguments from the scripted values (DoubleSetValue,
// DoubleSetText) and its records with the fixed values below, and raises a C++ exception
// (std::runtime_error "<Entry> failed in the device") when DoubleRaise named it.

#include <cstdint>

extern "C" {
void DoubleReset();
void DoubleSetResult(const char *AEntry, int64_t AResult);
// Out-arguments: "TerminalBased", "TerminalAttached", "InterfaceActive", "ErrorType",
// "Amount", "FeeAmount", "Success" (of the fiscal unit's response).
void DoubleSetValue(const char *AName, int64_t AValue);
// Out-texts: "TransactionNumber".
void DoubleSetText(const char *AName, const char *AText);
void DoubleRaise(const char *AEntry);
// Writes the terminal-attached flag through the address the last system check passed (as a
// library does when a terminal comes or goes); false when no check passed one.
bool DoubleWriteTerminalAttached(uint8_t AValue);
int32_t DoubleCallCount();
// Copies line AIndex (0 the oldest) into ABuffer (zero-terminated, cut to ASize - 1 bytes);
// answers its full length, -1 when there is no such line.
int32_t DoubleCall(int32_t AIndex, char *ABuffer, int32_t ASize);
}

// The fixed values a double writes into the records.
namespace DeviceDouble {
inline constexpr const char *InstallNumber = "INST0001";
inline constexpr const char *CardNumberCustCopy = "4111111111111111";
inline constexpr const char *CardNumberHotCopy = "5500000000000004";
inline constexpr const char *CardTypeText = "VISA";
inline constexpr const char *CardTypeNo = "01";
inline constexpr const char *ExpiryDate = "2703";
inline constexpr char ContoCredit = 'C';
inline constexpr const char *ContoCreditText = "Credit";
inline constexpr const char *ResearchNumber = "R123456789";
inline constexpr char PinOrSign = 'P';
inline constexpr const char *AuthorizationCode = "AUTH123456";
inline constexpr const char *AuthorizationStatus = "OK";
inline constexpr int64_t ConsumedAmount = 1234500;
inline constexpr int64_t CashBackAmount = 50000;
inline constexpr const char *PText = "Thank you";
inline constexpr const char *BillCustCopy = "CUSTOMER COPY";
inline constexpr const char *BillHotCopy = "HOTEL COPY";

inline constexpr const char *ErrorText = "Unit says hello";
inline constexpr const char *ControlCode = "CC0123456789";
inline constexpr const char *DeviceManuFactureID = "MFR-42";
inline constexpr const char *ReceivedErrorList = "none";
inline constexpr uint8_t StatusByte = 0xAB;
} // namespace DeviceDouble
