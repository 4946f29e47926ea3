#pragma once

#include "platform/core/DateTime.h"

#include <QString>

// The hotel settings service as the facade THotelSetupTX reaches it. The settings service of
// the application services (THotelSetupMX) implements it and installs itself at start-up with
// THotelSetupTX::SetService.
class IHotelSetupService
{
public:
    // The hotel system date (date part only), cached.
    virtual TDateTime SystemDate() = 0;

protected:
    ~IHotelSetupService() = default;
};

// The hotel settings and the hotel system date, as every layer reads them: class methods
// only, never instantiated. The facade delegates to the installed settings service; until
// the service is installed, each operation raises EOrvantaException "THotelSetupTX.<method>:
// The hotel settings service (THotelSetupMX) is not installed.".
class THotelSetupTX
{
public:
    THotelSetupTX() = delete;

    static QString StaticClassName() { return QStringLiteral("THotelSetupTX"); }

    // The hotel system date (date part only), cached by the service.
    static TDateTime SystemDateGet();

    // Installs the settings service, which stays its caller's; null uninstalls it. The
    // service uninstalls itself before it is freed. Installing happens at start-up and
    // shutdown; the reads may come from any thread.
    static void SetService(IHotelSetupService *AService);

private:
    // The installed service; raises the error above, naming AMethod, when there is none.
    static IHotelSetupService &Service(const QString &AMethod);
};
