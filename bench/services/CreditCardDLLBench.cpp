// A charge through the payment-terminal wrapper (the hotel setting read, the library file
// checked, the card reader switched off and back, the process-log entries, the call) against
// the same entry of the payment-terminal double called directly.
#include "services/CreditCardDLL.h"

#include "business/HotelSetupTX.h"

#include "framework/FileLog.h"

#include "platform/os/DynamicLibrary.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

constexpr int32_t Hotel = 7;
// The double records every call: both benchmarks empty its record this often.
constexpr int64_t ResetEvery = 4096;

// The double's reset, through the same loaded library.
using TReset = void (*)();
TReset DoubleReset(TDynamicLibrary &ALibrary)
{
    ALibrary.Load(QStringLiteral("libOrvantaCardTerminal.so"));
    return reinterpret_cast<TReset>(ALibrary.Entry(QStringLiteral("DoubleReset")));
}

// The interface setting on for every hotel.
class TSettings : public IHotelSetupService
{
public:
    QString GetSetting(TSetting, int32_t, TSettingOptionSet) override { return QStringLiteral("1"); }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return TDateTime(46000); }
    TDateTime SystemDateTime() override { return TDateTime(46000); }
    void SystemDateReload() override {}
};

void ChargeThroughTheWrapper(benchmark::State &state)
{
    TSettings settings;
    THotelSetupTX::SetService(&settings);
    TSilentLog log(nullptr);
    SetSilentLog(&log);
    bool reader = true;
    TCreditCardDLLHooks hooks;
    hooks.CardReaderEnabled = [&] { return reader; };
    hooks.SetCardReaderEnabled = [&](bool AValue, const QString &) { reader = AValue; };
    TCreditCardDLL::SetHooks(hooks);
    TCreditCardDLL::Reset();
    TDynamicLibrary double_;
    const TReset reset = DoubleReset(double_);
    if (!reset) {
        state.SkipWithError(double_.ErrorText().toStdString().c_str());
        return;
    }
    TBillCardInfo info{};
    QString transaction;
    int64_t calls = 0;
    for (auto _ : state) {
        const bool result = TCreditCardDLL::ChargeCreditCard(123, 1, 55, Currency::FromUnits(995000), transaction,
                                                             info, false, Hotel, 3);
        benchmark::DoNotOptimize(result);
        if (++calls % ResetEvery == 0)
            reset();
    }
    reset();
    TCreditCardDLL::FreeInstance();
    TCreditCardDLL::SetHooks({});
    SetSilentLog(nullptr);
    THotelSetupTX::SetService(nullptr);
}
BENCHMARK(ChargeThroughTheWrapper);

void ChargeCalledDirectly(benchmark::State &state)
{
    TDynamicLibrary library;
    if (!library.Load(QStringLiteral("libOrvantaCardTerminal.so"))) {
        state.SkipWithError(library.ErrorText().toStdString().c_str());
        return;
    }
    auto charge = reinterpret_cast<decltype(&::ChargeCard)>(library.Entry(QStringLiteral("ChargeCard")));
    const TReset reset = DoubleReset(library);
    TBillCardInfo info{};
    TLibText reservation, customer, number;
    DeviceText::Put(QStringLiteral("123/1"), reservation);
    DeviceText::Put(QStringLiteral("55"), customer);
    int64_t calls = 0;
    for (auto _ : state) {
        const TLibBool result = charge(0, reservation, customer, 995000, number, 255, &info, 0, Hotel, 3, 0);
        benchmark::DoNotOptimize(result);
        if (++calls % ResetEvery == 0)
            reset();
    }
    reset();
}
BENCHMARK(ChargeCalledDirectly);

} // namespace
