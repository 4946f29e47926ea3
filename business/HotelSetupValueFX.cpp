/*
 * Reads, inserts and updates the values that hotels hold for settings. Most reads build a select
 * as text and take its first row in the caller's state, while GetValueDom asks a database function
 * through one prepared query kept between calls. To change a value, GetValueNumber finds the key
 * that EditValue needs. A value added with AppendValue is found by these selects only once a
 * HotelSetupValueXTab row links it to a setting and a hotel.
 */
#include "business/HotelSetupValueFX.h"

#include "framework/Poolable.h"

#include "schema/tables/HotelSetupValueDef.h"

namespace {

// The prepared query of GetValueDom on the pool's default state; owned by the pool.
TComponentRef<TBaseQuery> ValueDomQuery;

// The value of the first column of the first row of a select run in AState; false when the
// select gives no row.
bool FirstValue(TXState AState, const QString &AText, QString &Value)
{
    // The query has no owner and lives on the stack, so it is freed on every way out, including an
    // exception from Open.
    TBaseQuery query(nullptr, AState);
    query.SQL().Add(AText);
    query.Open();
    // Returns before Value is assigned, which is how GetValue leaves its caller's text alone when
    // there is no row.
    if (query.Eof())
        return false;
    Value = query.Fields(0)->AsString();
    return true;
}

// The select of a hotel's own value of a setting (AColumn of HotelSetupValue), tagged with
// AMethod.
QString HotelValueSQL(const QString &AMethod, const QString &AColumn, int32_t AHotelSetupNumber,
                      int32_t ACustomerNumber)
{
    // NOLOCK lets the select see rows that other transactions have not committed yet. The first
    // arg call fills %1 and %2 together, and each later one fills the lowest marker left, so the
    // setting number must come before the customer number: 12 and then 7 give HotelSetupNumber =
    // 12 and CustomerNumber = 7.
    return QStringLiteral("/*THotelSetupValueFX.%1*/SELECT HotelSetupValue.%2 FROM HotelSetupValue WITH (NOLOCK) "
                          "INNER JOIN HotelSetupValueXTab WITH (NOLOCK) ON HotelSetupValue.PK_ValueNumber = "
                          "HotelSetupValueXTab.FK_ValueNumber WHERE HotelSetupValueXTab.HotelSetupNumber = %3 AND "
                          "HotelSetupValueXTab.CustomerNumber = %4")
        .arg(AMethod, AColumn)
        .arg(AHotelSetupNumber)
        .arg(ACustomerNumber);
}

} // namespace

THotelSetupValueFX::THotelSetupValueFX(TComponent *AOwner, TXState AState)
    : TBaseHotelSetupValueFX(AOwner, AState, StaticClassName())
{
}

QString THotelSetupValueFX::GetValueSQL(int32_t AHotelSetupNumber, int32_t ACustomerNumber)
{
    // 0 and every negative number mean the installation-wide value, which is stored in the
    // HotelSetup row itself and needs no link table.
    if (ACustomerNumber <= 0)
        return QStringLiteral("/*THotelSetupValueFX.GetValue*/SELECT KeyValue FROM HotelSetup WITH (NOLOCK) WHERE "
                              "HotelSetUpNumber = %1")
            .arg(AHotelSetupNumber);
    return HotelValueSQL(QStringLiteral("GetValue"), QStringLiteral("KeyValue"), AHotelSetupNumber, ACustomerNumber);
}

QString THotelSetupValueFX::GetValueNumberSQL(int32_t AHotelSetupNumber, int32_t ACustomerNumber)
{
    return HotelValueSQL(QStringLiteral("GetValueNumber"), QStringLiteral("PK_ValueNumber"), AHotelSetupNumber,
                         ACustomerNumber);
}

bool THotelSetupValueFX::GetValue(TXState AState, int32_t AHotelSetupNumber, int32_t ACustomerNumber, QString &Value)
{
    return FirstValue(AState, GetValueSQL(AHotelSetupNumber, ACustomerNumber), Value);
}

bool THotelSetupValueFX::GetValueDom(const QString &ASearchKey, int32_t ACustomerNumber, QString &Value)
{
    // All calls share this one query and its parameters, so two calls must not overlap.
    TBaseQuery *query = ValueDomQuery.Get();
    if (query) {
        // The previous call leaves its result open, so it is closed here before new parameters are
        // set.
        query->Close();
    } else {
        // The unique_ptr covers the time until the text is set; from release on, the pool is the
        // owner and ValueDomQuery merely refers to the query.
        auto created = std::make_unique<TBaseQuery>(GetPool(), TXState::GetDefaultState());
        created->SQL().Add(GetValueDomSQL);
        query = created.release();
        ValueDomQuery.Set(query);
    }
    // Cleared before the early returns, so a false result does not leave an older value with the
    // caller.
    Value.clear();
    if (ASearchKey.isEmpty())
        return false;
    if (!query->Prepared())
        query->SetPrepared(true);
    query->ParamByName(QStringLiteral("SearchKey")).SetAsString(ASearchKey);
    query->ParamByName(QStringLiteral("CustomerNumber")).SetAsInteger(ACustomerNumber);
    query->Open();
    if (query->Eof())
        return false;
    Value = query->Fields(0)->AsString();
    return true;
}

bool THotelSetupValueFX::GetValueNumber(TXState AState, int32_t AHotelSetupNumber, int32_t ACustomerNumber,
                                        int32_t &ValueNumber)
{
    QString value;
    if (!FirstValue(AState, GetValueNumberSQL(AHotelSetupNumber, ACustomerNumber), value))
        return false;
    // A key that is not a number would become 0, as toInt answers 0 for text it cannot convert.
    ValueNumber = value.toInt();
    return true;
}

int32_t THotelSetupValueFX::AppendValue(TXState AState, const QString &AKeyValue, bool ASecret)
{
    TTemporaryInstance<THotelSetupValueFX> insert(AState);
    // The column is marked before the value is set and the statement runs, so the value is already
    // treated as secret when it reaches the driver.
    insert->SetSecretColumn(THotelSetupValueDef::KeyValue(), ASecret);
    insert->Insert();
    insert->Properties()->SetKeyValue(AKeyValue);
    insert->ExecSQL(false, true);
    int32_t number = 0;
    // The key is asked from the same object that ran the insert, and only after ExecSQL, since the
    // database assigns it then. The caller needs it for the link row.
    insert->GetIdentity(number, false);
    return number;
}

bool THotelSetupValueFX::EditValue(TXState AState, int32_t AValueNumber, const QString &AKeyValue, bool ASecret)
{
    TTemporaryInstance<THotelSetupValueFX> update(AState);
    update->SetSecretColumn(THotelSetupValueDef::KeyValue(), ASecret);
    update->Properties()->SetPK_ValueNumber(AValueNumber);
    update->Edit();
    update->Properties()->SetKeyValue(AKeyValue);
    // The result of ExecSQL is taken as the number of rows changed, so an unknown AValueNumber
    // gives false rather than an error.
    return update->ExecSQL(false, true) > 0;
}

namespace HotelSetupValueFX {

void TUnitController::Initialization()
{
    ValueDomQuery.Clear();
}

void TUnitController::Finalization()
{
    // Deleting null does nothing, so this also works when GetValueDom was never called. Clear
    // follows so that no reference to the freed query remains.
    delete ValueDomQuery.Get();
    ValueDomQuery.Clear();
}

} // namespace HotelSetupValueFX
