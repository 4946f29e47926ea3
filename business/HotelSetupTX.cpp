#include "business/HotelSetupTX.h"

#include "framework/SystemClassComponent.h"

#include <atomic>

namespace {

std::atomic<IHotelSetupService *> InstalledService = nullptr;

} // namespace

TDateTime THotelSetupTX::SystemDateGet()
{
    return Service(QStringLiteral("SystemDateGet")).SystemDate();
}

void THotelSetupTX::SetService(IHotelSetupService *AService)
{
    InstalledService.store(AService);
}

IHotelSetupService &THotelSetupTX::Service(const QString &AMethod)
{
    IHotelSetupService *service = InstalledService.load();
    if (!service)
        throw EOrvantaException(StaticClassName(), AMethod,
                                QStringLiteral("The hotel settings service (THotelSetupMX) is not installed."));
    return *service;
}
