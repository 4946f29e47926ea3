/*
 * Selects project codes for lists and views and gives new rows their defaults. The selections
 * prepare text for the next Open, and Select4View also expects a value for its parameter Active. A
 * new client record is announced through ClientUpdate, which fills it by way of Properties().
 */
#include "business/ProjectCodesFX.h"

#include "business/HotelSetupTX.h"
#include "business/IdentityFX.h"

#include "schema/tables/ProjectCodesDef.h"

namespace ProjectCodesFX {

std::unique_ptr<TProjectCodesFX> FSharedProjectCode;

void TUnitController::Initialization()
{
    FSharedProjectCode.reset();
}

void TUnitController::Finalization()
{
    FSharedProjectCode.reset();
}

} // namespace ProjectCodesFX

namespace {

// The client's notification of a new record.
constexpr int32_t NewRecordEvent = 20;

const QString ActiveColumn = QStringLiteral("Active");

} // namespace

TProjectCodesFX::TProjectCodesFX(TComponent *AOwner, TXState AState)
    : TBaseProjectCodesFX(AOwner, AState, StaticClassName())
{
}

void TProjectCodesFX::GetActiveProject(TDateTime)
{
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("GetActiveProject"), QString());
    SelectSQL().Add(QStringLiteral("SELECT PK_ProjectCode, Name, Number, Color FROM ProjectCodes") + GetTableHintSQL());
    SelectSQL().EndUpdate();
}

void TProjectCodesFX::Select4View()
{
    // A negative result means that the column is not in the definition yet; the test keeps a
    // second call from adding it again.
    if (TableDef()->Exist(ActiveColumn) < 0)
        TableDef()->Add(*TableDef()->GetItem(TProjectCodesDef::Period()), ActiveColumn);
    const QString hint = GetTableHintSQL();
    SelectSQL().BeginUpdate();
    SelectSQL().Add(*this, QStringLiteral("Select4View"), QString());
    SelectSQL().Add(QStringLiteral("DECLARE @Active BIT"));
    SelectSQL().Add(QStringLiteral("SET @Active = :Active"));
    SelectSQL().Add(QStringLiteral("SELECT * FROM ProjectCodes") + hint);
    SelectSQL().Add(QStringLiteral("WHERE PK_ProjectCode IN ("));
    SelectSQL().Add(QStringLiteral("  SELECT PC.PK_ProjectCode FROM ProjectCodes PC") + hint);
    SelectSQL().Add(QStringLiteral("  LEFT JOIN ReservationMain RM") + hint + QStringLiteral("ON RM.FK_ProjectCode = PC.PK_ProjectCode"));
    // The test on GuestNumber belongs in the ON clause: in the WHERE clause it would drop projects
    // without a reservation even when @Active is 0.
    SelectSQL().Add(QStringLiteral("  LEFT JOIN Reservations R") + hint
                    + QStringLiteral("ON R.ReferenceNumber = RM.ReferenceNumber AND R.GuestNumber = 0"));
    // With @Active = 0 every project passes. With 1, a project without a reservation has a null
    // Status, the comparison is not true and it drops out. The outer IN returns a project once,
    // however many reservations match.
    SelectSQL().Add(QStringLiteral("  WHERE @Active = 0 OR R.Status <= 5)"));
    SelectSQL().EndUpdate();
}

bool TProjectCodesFX::Find(int32_t Id)
{
    return ActiveDataset()->Locate(TProjectCodesDef::PK_ProjectCode(), Variant(Id));
}

TProjectCodesFX *TProjectCodesFX::SharedProjectCode()
{
    return UnitShared(ProjectCodesFX::FSharedProjectCode);
}

void TProjectCodesFX::ClientUpdate(TqzObserver *Sender, int32_t Msg, void *Data)
{
    TBaseProjectCodesFX::ClientUpdate(Sender, Msg, Data);
    if (Msg != NewRecordEvent)
        return;
    Properties()->SetPK_ProjectCode(TIdentityFX::GetNextAutoCreate(TIdentityType::idtProjectCode, -1, TXState()));
    Properties()->SetPeriod(0);
    Properties()->SetColor(0);
    // Read once, so that both ends of the period get the same date.
    const TDateTime systemDate = THotelSetupTX::SystemDateGet();
    Properties()->SetFromDate(systemDate);
    Properties()->SetToDate(systemDate);
}
