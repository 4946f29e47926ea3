#include "business/Units.h"

#include "business/AllotmentKL.h"
#include "business/CardTypeFX.h"
#include "business/CardTypeXTabFX.h"
#include "business/CashBoxFX.h"
#include "business/ControllerOnlyUnits.h"
#include "business/CountryFX.h"
#include "business/CustomerFX.h"
#include "business/CustomerOTAFX.h"
#include "business/CustomerKL.h"
#include "business/FolioKL.h"
#include "business/HotelSetupFX.h"
#include "business/HotelSetupKL.h"
#include "business/HotelSetupValueFX.h"
#include "business/IdentityFX.h"
#include "business/OTAAliasesFX.h"
#include "business/PointOfSalesFX.h"
#include "business/ProjectCodesFX.h"
#include "business/ReportAutomationKL.h"
#include "business/ReservationKL.h"
#include "business/ReservationTL.h"
#include "business/RoomKL.h"
#include "business/SearchKL.h"

#include "framework/SystemKL.h"
#include "framework/Units.h"

void RegisterBusinessUnits(TUnitList &units)
{
    RegisterFrameworkUnits(units);

    // The constant, caption and type units. They read column names of the schema object and
    // register their translation handlers while they start.
    units.Add<ReservationTL::TUnitController>(QStringLiteral("ReservationTL"));
    units.Add<ReportAutomationKL::TUnitController>(QStringLiteral("ReportAutomationKL"));
    units.Add<AllotmentKL::TUnitController>(QStringLiteral("AllotmentKL"));
    units.Add<RoomKL::TUnitController>(QStringLiteral("RoomKL"));
    units.Add<ReservationKL::TUnitController>(QStringLiteral("ReservationKL"));
    units.Add<CustomerKL::TUnitController>(QStringLiteral("CustomerKL"));
    units.Add<SearchKL::TUnitController>(QStringLiteral("SearchKL"));

    // The hotel settings table: checked against TSetting and prepared before any unit reads a
    // setting.
    units.Add<HotelSetupKL::TUnitController>(QStringLiteral("HotelSetupKL"));
    // The business objects of the hotel settings: the cached system date and the query of
    // the database function of a hotel's value.
    units.Add<HotelSetupFX::TUnitController>(QStringLiteral("HotelSetupFX"));
    units.Add<HotelSetupValueFX::TUnitController>(QStringLiteral("HotelSetupValueFX"));

    units.Add<CountryFX::TUnitController>(QStringLiteral("CountryFX"));
    // The customer records install the hotel list that the settings walk.
    units.Add<CustomerFX::TUnitController>(QStringLiteral("CustomerFX"));
    // The number series: the procedure object of the night audit's draws.
    units.Add<IdentityFX::TUnitController>(QStringLiteral("IdentityFX"));
    // The folio and system captions (the system captions' handler joins the list that the
    // framework's translation unit made) and the points of sale.
    units.Add<FolioKL::TUnitController>(QStringLiteral("FolioKL"));
    units.Add<SystemKL::TUnitController>(QStringLiteral("SystemKL"));
    units.Add<PointOfSalesFX::TUnitController>(QStringLiteral("PointOfSalesFX"));
    // The OTA code aliases (no globals).
    units.Add<OTAAliasesFX::TUnitController>(QStringLiteral("OTAAliasesFX"));
    // The OTA settings per hotel and partner: the keys cache, emptied at start and end.
    units.Add<CustomerOTAFX::TUnitController>(QStringLiteral("CustomerOTAFX"));
    ControllerOnlyUnits::Register(units);
    // Terminals and projects; cards and card kinds; cash boxes.
    units.Add<ProjectCodesFX::TUnitController>(QStringLiteral("ProjectCodesFX"));
    units.Add<CardTypeFX::TUnitController>(QStringLiteral("CardTypeFX"));
    units.Add<CardTypeXTabFX::TUnitController>(QStringLiteral("CardTypeXTabFX"));
    units.Add<CashBoxFX::TUnitController>(QStringLiteral("CashBoxFX"));
}
