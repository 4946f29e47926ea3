#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseHotelSetupValueFX.h"

#include "framework/UnitController.h"

#include <QString>

#include <cstdint>

// The values of per-hotel settings (table HotelSetupValue); HotelSetupValueXTab links a value
// to its setting (HotelSetupNumber) and hotel (CustomerNumber). Class functions only.
class THotelSetupValueFX : public TBaseHotelSetupValueFX
{
    ORVANTA_CLASS(THotelSetupValueFX)
public:
    // On AState, or on the default state when none is given.
    explicit THotelSetupValueFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The stored value, read in AState without locks: with ACustomerNumber 0 or less the
    // KeyValue of the HotelSetup row AHotelSetupNumber, otherwise the hotel's own value of
    // that setting. True, and Value set, when a row was found (a null value reads as empty);
    // false leaves Value as it was.
    static bool GetValue(TXState AState, int32_t AHotelSetupNumber, int32_t ACustomerNumber, QString &Value);
    // The value that counts for a search key and hotel, from the database function
    // dbo.GetHotelSetupKeyValue, asked on the default state through one prepared query of the
    // unit. Value is emptied first; false for an empty search key or when the function gives
    // no row; a null answer reads as empty text (and true).
    static bool GetValueDom(const QString &ASearchKey, int32_t ACustomerNumber, QString &Value);
    // The key (PK_ValueNumber) of the hotel's HotelSetupValue row of the setting, read in
    // AState without locks; false when the hotel has no value of its own.
    static bool GetValueNumber(TXState AState, int32_t AHotelSetupNumber, int32_t ACustomerNumber,
                               int32_t &ValueNumber);
    // Inserts a HotelSetupValue row with AKeyValue in AState; its new PK_ValueNumber. With
    // ASecret (the value of a secret setting) the value reaches the driver as a secret
    // parameter: the statement trace and error texts show the mask.
    static int32_t AppendValue(TXState AState, const QString &AKeyValue, bool ASecret = false);
    // Sets KeyValue of the row AValueNumber in AState; true when a row was changed. ASecret as
    // for AppendValue.
    static bool EditValue(TXState AState, int32_t AValueNumber, const QString &AKeyValue, bool ASecret = false);

    // The texts GetValue and GetValueNumber send.
    static QString GetValueSQL(int32_t AHotelSetupNumber, int32_t ACustomerNumber);
    static QString GetValueNumberSQL(int32_t AHotelSetupNumber, int32_t ACustomerNumber);
    // The text of the query of GetValueDom.
    static inline const QString GetValueDomSQL =
        QStringLiteral("SELECT [dbo].[GetHotelSetupKeyValue] (:SearchKey, :CustomerNumber)");
};

namespace HotelSetupValueFX {

// Initialization forgets the query of GetValueDom; Finalization frees it. The query is owned
// by the component pool (it runs on the pool's default state), so it also goes when the pool
// is freed.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace HotelSetupValueFX
