/*
 * Drives the wrapper of the fiscal unit against a double of its library. The double is the same
 * loaded library that the wrapper calls, so a test sets the double's answers, calls the wrapper,
 * and then reads the recorded calls and the response. The wrapper's active flag decides whether
 * the unit is asked at all, and much of the checking is about what switches it. The instance
 * handed out by GetFCU outlives a single call and is dropped after each test.
 */
#include "services/FiscalDLL.h"

#include "DeviceDoubles.h"
#include "support/ExceptionMessage.h"
#include "support/QStringPrinter.h"

#include "framework/FileCL.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A response whose every byte is 0x5A, to see that it was left as it was.
TFCUResponse Untouched()
{
    TFCUResponse response;
    std::memset(&response, 0x5A, sizeof response);
    return response;
}

// Compares the whole record, so a write to a field that no test reads shows as well.
bool SameBytes(const TFCUResponse &A, const TFCUResponse &B)
{
    return std::memcmp(&A, &B, sizeof A) == 0;
}

class FiscalDLLTest : public ::testing::Test
{
protected:
    // Constructing the double also resets it, so each test starts without recorded calls.
    FiscalDLLTest() : unit(QStringLiteral("libOrvantaFiscalUnit.so")) {}
    // Runs before the members are destroyed, so the instance goes while the settings and the
    // double are still there.
    ~FiscalDLLTest() override { TFiscalDLL::Cleanup(); }

    TDeviceSettings settings;
    TDeviceDouble unit;
};

TEST_F(FiscalDLLTest, IsReadyWhenActiveCopiesTheResponseAndKeepsItsSuccess)
{
    // Active from the start, without a call to Activate.
    TFcuDLL fcu;
    // The entry's own answer is not what counts.
    unit.SetResult("IsFiscalControlUnitReady", 0);
    TFCUResponse response = Untouched();
    EXPECT_TRUE(fcu.IsReady(response, QStringLiteral("fcu.local:4711"), QStringLiteral("5566778899-01"),
                            QStringLiteral("CASHREG-0123456789")));
    EXPECT_TRUE(fcu.Active());
    // The organisation number is cut to 10 characters and the register name to 16:
    // "CASHREG-0123456789" arrives as "CASHREG-01234567". The address goes through whole.
    EXPECT_EQ(unit.Calls(), QStringList{QStringLiteral("IsFiscalControlUnitReady(fcu.local:4711|5566778899|CASHREG-01234567)")});
    EXPECT_EQ(response.Success, 1);
    EXPECT_EQ(DeviceText::Get(response.ErrorText), QLatin1StringView(DeviceDouble::ErrorText));
    EXPECT_EQ(DeviceText::Get(response.ControlCode), QLatin1StringView(DeviceDouble::ControlCode));
    EXPECT_EQ(DeviceText::Get(response.DeviceManuFactureID), QLatin1StringView(DeviceDouble::DeviceManuFactureID));
    EXPECT_EQ(response.RetryOption, TRetryOptions::FixAndRetry);
    EXPECT_EQ(DeviceText::Get(response.ReceivedErrorList), QLatin1StringView(DeviceDouble::ReceivedErrorList));
    EXPECT_EQ(response.Status[0], DeviceDouble::StatusByte);
    // A byte far into the status, to show that more than its beginning is copied.
    EXPECT_EQ(response.Status[271], DeviceDouble::StatusByte);

    // A failed check makes the unit inactive; an inactive unit whose library exists answers
    // false and leaves the response as it was, without asking the unit.
    unit.SetValue("Success", 0);
    // The reverse of the first check: the entry now answers 1, but Success is 0 and decides.
    unit.SetResult("IsFiscalControlUnitReady", 1);
    EXPECT_FALSE(fcu.IsReady(response, QString(), QString(), QString()));
    EXPECT_FALSE(fcu.Active());
    const TFCUResponse before = Untouched();
    response = before;
    EXPECT_FALSE(fcu.IsReady(response, QString(), QString(), QString()));
    EXPECT_TRUE(SameBytes(response, before));
    // The first check and the failed one; the third never reached the unit.
    EXPECT_EQ(unit.Calls().size(), 2);
    fcu.Activate();
    EXPECT_TRUE(fcu.Active());
    fcu.Deactivate();
    EXPECT_FALSE(fcu.Active());
}

TEST_F(FiscalDLLTest, IsReadyWithoutTheLibraryFileSaysWhatToCheck)
{
    // Moves only the file. The double loaded it earlier and keeps working, while the wrapper looks
    // for the file and does not find it.
    TLibraryMovedAside aside(QStringLiteral("libOrvantaFiscalUnit.so"));
    TFcuDLL fcu;
    fcu.Deactivate();
    TFCUResponse response = Untouched();
    EXPECT_FALSE(fcu.IsReady(response, QString(), QString(), QString()));
    // An inactive unit reports the missing file in the response instead of raising an error. The
    // two hints are separated by a carriage return alone.
    EXPECT_EQ(DeviceText::Get(response.ErrorText),
              QStringLiteral("1. Check the library '") + TFileCL::AppPath() +
                  QStringLiteral("/libOrvantaFiscalUnit.so' is available.\r2. Check the FCU on the network is available"));
    EXPECT_FALSE(fcu.IsLoaded());

    // Active, the missing library is an error.
    fcu.Activate();
    EXPECT_EQ(MessageOf([&] { fcu.IsReady(response, QString(), QString(), QString()); }),
              TFileCL::AppPath() + QStringLiteral("/libOrvantaFiscalUnit.so isn't loaded."));
    TFCUBillData bill{};
    EXPECT_EQ(MessageOf([&] { fcu.SendReceipt(response, QString(), bill); }),
              TFileCL::AppPath() + QStringLiteral("/libOrvantaFiscalUnit.so isn't loaded."));
}

TEST_F(FiscalDLLTest, SendReceipt)
{
    TFcuDLL fcu;
    // The braces zero the record, so fields not set below have known values.
    TFCUBillData bill{};
    // Days with a fraction, so .5 is noon.
    bill.TimeStamp = 46000.5;
    DeviceText::Put(QStringLiteral("5566778899"), bill.OrgNo);
    DeviceText::Put(QStringLiteral("TILL-1"), bill.Till_ID);
    DeviceText::Put(QStringLiteral("B-1001"), bill.BillNo);
    bill.BillType = TFCUBillType::PROFORMA;
    bill.SumValueOfCorrections = -5000;
    bill.TotalSalesAmount = 1250000;
    // Two numbers for each rate; the double records them joined by a colon, here 250000:250000.
    bill.VAT1 = {250000, 250000};
    bill.VAT2 = {120000, 0};
    bill.VAT3 = {60000, 1};
    bill.VAT4 = {0, 2};
    // As with IsReady, the entry's own answer does not count, only Success in the response.
    unit.SetResult("RegisterBillWithFCU", 0);
    TFCUResponse response = Untouched();
    EXPECT_TRUE(fcu.SendReceipt(response, QStringLiteral("fcu.local:4711"), bill));
    EXPECT_EQ(unit.LastCall(), QStringLiteral("RegisterBillWithFCU(fcu.local:4711|46000.500000|5566778899|TILL-1|B-1001|3|"
                                              "-5000|1250000|250000:250000|120000:0|60000:1|0:2)"));
    EXPECT_EQ(DeviceText::Get(response.ControlCode), QLatin1StringView(DeviceDouble::ControlCode));

    unit.SetValue("Success", 0);
    EXPECT_FALSE(fcu.SendReceipt(response, QString(), bill));
    EXPECT_EQ(response.Success, 0);
    // Unlike a failed IsReady, which makes the unit inactive.
    EXPECT_TRUE(fcu.Active()) << "a failed bill leaves the unit active";

    // Inactive: false, the response as it was, the unit not asked.
    fcu.Deactivate();
    const TFCUResponse before = Untouched();
    response = before;
    EXPECT_FALSE(fcu.SendReceipt(response, QString(), bill));
    EXPECT_TRUE(SameBytes(response, before));
    EXPECT_EQ(unit.Calls().size(), 2);
}

// A positive number creates the instance or moves the existing one to that hotel. With 0 and no
// instance the answer is null, and -1 returns the instance with its hotel unchanged.
TEST_F(FiscalDLLTest, GetFCUHandsOutTheOneInstance)
{
    EXPECT_EQ(TFiscalDLL::GetFCU(0), nullptr);
    TFcuDLL *fcu = TFiscalDLL::GetFCU(5);
    ASSERT_NE(fcu, nullptr);
    EXPECT_EQ(fcu->HotelCustomerNumber(), 5);
    EXPECT_FALSE(fcu->IsLoaded());
    fcu->LoadLibrary();
    EXPECT_TRUE(fcu->Active());
    EXPECT_EQ(TFiscalDLL::GetFCU(6), fcu);
    EXPECT_EQ(fcu->HotelCustomerNumber(), 6);
    EXPECT_EQ(TFiscalDLL::GetFCU(-1), fcu);
    EXPECT_EQ(fcu->HotelCustomerNumber(), 6);
    // Ends the instance, so the pointer above must not be used from here on.
    TFiscalDLL::Cleanup();
    EXPECT_EQ(TFiscalDLL::GetFCU(0), nullptr);
    TFiscalDLL::GetFCU(7);
    FiscalDLL::TUnitController::Finalization();
    EXPECT_EQ(TFiscalDLL::GetFCU(0), nullptr);
}

TEST_F(FiscalDLLTest, SystemExistsIsTheHotelsSetting)
{
    settings.Set(TSetting::hsFiscalPrinterSweden, 5, QStringLiteral("1"));
    settings.Set(TSetting::hsFiscalPrinterSweden, 6, QStringLiteral("0"));
    // Asked at once in the same expression, because the next GetFCU moves the shared instance to
    // another hotel.
    EXPECT_TRUE(TFiscalDLL::GetFCU(5)->SystemExists());
    EXPECT_FALSE(TFiscalDLL::GetFCU(6)->SystemExists());
}

} // namespace
