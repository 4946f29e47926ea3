#pragma once

// For the tests of the device-library wrappers: the control of a device double (the same
// loaded library the wrappers use), a settings service with per-hotel values, and a card
// reader whose switching is recorded.

#include "devices/DeviceDouble.h"

#include "services/HotelSetupMX.h"

#include "business/HotelSetupTX.h"

#include "platform/core/Conversions.h"
#include "platform/core/Exception.h"
#include "platform/os/DynamicLibrary.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>

// The control entries of one double, loaded from the program folder.
class TDeviceDouble
{
public:
    explicit TDeviceDouble(const QString &AFileName)
    {
        if (!FLibrary.Load(AFileName))
            throw Exception(FLibrary.ErrorText());
        Reset = Entry<decltype(::DoubleReset)>("DoubleReset");
        SetResult = Entry<decltype(::DoubleSetResult)>("DoubleSetResult");
        SetValue = Entry<decltype(::DoubleSetValue)>("DoubleSetValue");
        SetText = Entry<decltype(::DoubleSetText)>("DoubleSetText");
        Raise = Entry<decltype(::DoubleRaise)>("DoubleRaise");
        WriteTerminalAttached = reinterpret_cast<decltype(&::DoubleWriteTerminalAttached)>(
            FLibrary.Entry(QStringLiteral("DoubleWriteTerminalAttached")));
        FCallCount = Entry<decltype(::DoubleCallCount)>("DoubleCallCount");
        FCall = Entry<decltype(::DoubleCall)>("DoubleCall");
        Reset();
    }

    // The recorded calls, texts decoded from Windows-1252.
    QStringList Calls() const
    {
        QStringList calls;
        for (int32_t i = 0; i < FCallCount(); ++i) {
            QByteArray line(FCall(i, nullptr, 0) + 1, '\0');
            FCall(i, line.data(), static_cast<int32_t>(line.size()));
            line.chop(1);
            calls << Windows1252ToString(line);
        }
        return calls;
    }
    QString LastCall() const
    {
        const QStringList calls = Calls();
        return calls.isEmpty() ? QString() : calls.last();
    }

    void (*Reset)() = nullptr;
    void (*SetResult)(const char *, int64_t) = nullptr;
    void (*SetValue)(const char *, int64_t) = nullptr;
    void (*SetText)(const char *, const char *) = nullptr;
    void (*Raise)(const char *) = nullptr;
    // Only the payment-terminal double has it.
    bool (*WriteTerminalAttached)(uint8_t) = nullptr;

private:
    template <typename TFunction>
    TFunction *Entry(const char *AName)
    {
        void *entry = FLibrary.Entry(QString::fromLatin1(AName));
        if (!entry)
            throw Exception(FLibrary.ErrorText());
        return reinterpret_cast<TFunction *>(entry);
    }

    TDynamicLibrary FLibrary;
    int32_t (*FCallCount)() = nullptr;
    int32_t (*FCall)(int32_t, char *, int32_t) = nullptr;
};

// Hotel settings by setting and hotel customer number; unset ones read as empty text. Installed
// in place of the settings service for its lifetime; the settings service is installed again
// after.
class TDeviceSettings : public IHotelSetupService
{
public:
    TDeviceSettings() { THotelSetupTX::SetService(this); }
    ~TDeviceSettings() { HotelSetupMX::TUnitController::Initialization(); }

    void Set(TSetting ASetting, int32_t AHotel, const QString &AValue) { FValues[{static_cast<int>(ASetting), AHotel}] = AValue; }

    QString GetSetting(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet) override
    {
        ++Reads;
        return FValues.value({static_cast<int>(ASetting), ACustomerNumber});
    }
    bool SetSetting(TXState, TSetting, const QString &, int32_t, const QString &, const QString &) override
    {
        return false;
    }
    void CacheClear(bool) override {}
    TDateTime SystemDate() override { return TDateTime(46000); }
    TDateTime SystemDateTime() override { return TDateTime(46000); }
    void SystemDateReload() override {}

    int Reads = 0;

private:
    QMap<QPair<int, int32_t>, QString> FValues;
};

// A library file of the program folder moved aside for the lifetime of this object.
class TLibraryMovedAside
{
public:
    explicit TLibraryMovedAside(const QString &AFileName)
        : FPath(TDynamicLibrary::ProgramFolderPath(AFileName)), FAside(FPath + QStringLiteral(".aside"))
    {
        EXPECT_TRUE(QFile::rename(FPath, FAside));
    }
    ~TLibraryMovedAside() { QFile::rename(FAside, FPath); }

private:
    QString FPath;
    QString FAside;
};
