#pragma once

#include "business/BusinessObject.h"
#include "business/HotelSetupTL.h"
#include "business/base/BaseHotelSetupLogFX.h"

#include <QString>

#include <cstdint>

// The change log of the hotel settings (table HotelSetupLog): one row per write of a setting
// by a logged-in user, with the value before the write; the time, user and text of the change
// are in the general change log (LogOrvanta row LogNumber).
class THotelSetupLogFX : public TBaseHotelSetupLogFX
{
    ORVANTA_CLASS(THotelSetupLogFX)
public:
    // What the change log writes in place of a secret setting's values.
    static inline const QString SecretMask = QStringLiteral("********");
    // The old value logged when there was none.
    static inline const QString NoOldValue = QStringLiteral("N/A");

    // On AState, or on the default state when none is given.
    explicit THotelSetupLogFX(TComponent *AOwner = nullptr, TXState AState = {});

    // Inserts a HotelSetupLog row in AState; nothing when AHotelSetupNumber is negative.
    static void Log(TXState AState, int32_t AHotelSetupNumber, int32_t ACustomerNumber, int32_t ALogNumber,
                    const QString &AKeyValue);

    // The change log of one write of a setting, in AState, before or after the write as the
    // settings service does it; the LogOrvanta row's LogNumber, or -1 when nothing was logged.
    // The caller checks the suppression of the change log first.
    // 1. Nobody logged in (the login state, LoginState() not lsLoggedIn): nothing; -1.
    // 2. A user number (UserIDNumber()) of 0 or less raises Exception
    //    "THotelSetupLogFX.Log: No user is logged in!" before anything is written.
    // 3. old := the stored value (THotelSetupValueFX::GetValue of AHotelSetupNumber and
    //    ACustomerNumber), "N/A" when there is none. For a secret setting (IsSecretSetting)
    //    old and ANewValue are each replaced by SecretMask: neither the log text nor
    //    HotelSetupLog holds the secret.
    // 4. The text: Hotel-setting "<search key>" changed value from "<old>" to "<new>".
    // 5. A LogOrvanta row (TLogOrvantaFX::Log) stamped with the date of the hotel system date
    //    (THotelSetupTX::SystemDateGet) and the current local time of day, by the user.
    // 6. A HotelSetupLog row (Log) with old.
    static int32_t LogChange(TXState AState, int32_t AHotelSetupNumber, const QString &ANewValue, TSetting ASetting,
                             int32_t ACustomerNumber);
    // The text of step 4 (values as given).
    static QString ChangeText(const QString &ASearchKey, const QString &AOldValue, const QString &ANewValue);

    // The editor's change log: time, user code, text, the hotel's LastName and
    // HotelSetupNumber of every logged change.
    void SelectForHotelSearchLog();
};
