/*
 * Records a change of a hotel setting as two linked rows: a general log entry with time, user and
 * text, and a HotelSetupLog row that holds the entry's number and the old value. LogChange drives
 * this: it checks the login, reads the stored value, masks secrets, writes the general entry and
 * passes the number it gets back to Log. Both rows are written in the state the caller passes.
 * SelectForHotelSearchLog joins them again for display.
 */
#include "business/HotelSetupLogFX.h"

#include "business/HotelSetupKL.h"
#include "business/HotelSetupTX.h"
#include "business/HotelSetupValueFX.h"
#include "business/LogOrvantaFX.h"
#include "business/LoginState.h"

#include <cmath>

THotelSetupLogFX::THotelSetupLogFX(TComponent *AOwner, TXState AState)
    : TBaseHotelSetupLogFX(AOwner, AState, StaticClassName())
{
}

void THotelSetupLogFX::Log(TXState AState, int32_t AHotelSetupNumber, int32_t ACustomerNumber, int32_t ALogNumber,
                           const QString &AKeyValue)
{
    if (AHotelSetupNumber < 0)
        return;
    TTemporaryInstance<THotelSetupLogFX> insert(AState);
    insert->Insert();
    insert->Properties()->SetHotelSetupNumber(AHotelSetupNumber);
    insert->Properties()->SetCustomerNumber(ACustomerNumber);
    insert->Properties()->SetLogNumber(ALogNumber);
    insert->Properties()->SetOldKeyValue(AKeyValue);
    insert->ExecSQL(false, true);
}

QString THotelSetupLogFX::ChangeText(const QString &ASearchKey, const QString &AOldValue, const QString &ANewValue)
{
    // An empty old value appears as "" and a missing one as "N/A", so the text tells them apart.
    const auto quoted = [](const QString &AText) { return u'"' + AText + u'"'; };
    return QStringLiteral("Hotel-setting ") + quoted(ASearchKey) + QStringLiteral(" changed value from ")
        + quoted(AOldValue) + QStringLiteral(" to ") + quoted(ANewValue);
}

int32_t THotelSetupLogFX::LogChange(TXState AState, int32_t AHotelSetupNumber, const QString &ANewValue,
                                    TSetting ASetting, int32_t ACustomerNumber)
{
    ILoginState &login = GetLoginState();
    if (login.LoginState() != TLoginState::lsLoggedIn)
        return -1;
    const int32_t user = login.UserIDNumber();
    if (user <= 0)
        throw Exception(StaticClassName() + QStringLiteral(".Log: No user is logged in!"));
    QString oldValue;
    if (!THotelSetupValueFX::GetValue(AState, AHotelSetupNumber, ACustomerNumber, oldValue))
        oldValue = NoOldValue;
    QString newValue = ANewValue;
    // Must come before the text is built and before Log is called, as both use these variables.
    // "N/A" is masked too, so the first write of a secret reads like any later one.
    if (IsSecretSetting(ASetting)) {
        oldValue = SecretMask;
        newValue = SecretMask;
    }
    // Until StartSettingsTable has run, a key derived from the name is still empty in the table;
    // the same rule is applied here.
    QString key = HotelSetupSettings[ASetting].SearchKey;
    if (key.isEmpty())
        key = SettingName(ASetting).mid(2);
    const TDateTime systemDate = THotelSetupTX::SystemDateGet();
    // The whole part of a TDateTime is the day and the fraction the time, so 45000.75 is cut to
    // 45000 before the current time of day is added.
    const TDateTime stamp = ComposeDateTime(TDateTime(std::trunc(systemDate.Value())), Time());
    const int32_t logNumber = TLogOrvantaFX::Log(AState, stamp, user, ChangeText(key, oldValue, newValue));
    Log(AState, AHotelSetupNumber, ACustomerNumber, logNumber, oldValue);
    return logNumber;
}

void THotelSetupLogFX::SelectForHotelSearchLog()
{
    SelectSQL().BeginUpdate();
    SelectSQL().Clear();
    SelectSQL().Add(QStringLiteral("/*THotelSetupLogFX.SelectForHotelSearchLog*/SELECT LogOrvanta.DateStamp, "
                                   "Personel.UserIdCode, LogOrvanta.Text, Customer.LastName, "
                                   "HotelSetup.HotelSetupNumber"));
    // NOLOCK reads without waiting for writers, so the list can show changes that are not
    // committed yet.
    SelectSQL().Add(QStringLiteral("FROM LogOrvanta  WITH (NOLOCK)"));
    SelectSQL().Add(QStringLiteral("INNER JOIN HotelSetupLog  WITH (NOLOCK) ON HotelSetupLog.LogNumber = "
                                   "LogOrvanta.LogNumber"));
    // Being an inner join, this leaves out log entries whose HotelSetup row no longer exists.
    SelectSQL().Add(QStringLiteral("INNER JOIN HotelSetup WITH (NOLOCK) ON HotelSetup.HotelSetupNumber = "
                                   "HotelSetupLog.HotelSetupNumber"));
    SelectSQL().Add(QStringLiteral("INNER JOIN Personel WITH (NOLOCK) ON Personel.UserIdNumber = "
                                   "LogOrvanta.UserIdNumber"));
    // An outer join keeps changes whose customer number matches no Customer row; their LastName is
    // null.
    SelectSQL().Add(QStringLiteral("LEFT OUTER JOIN Customer WITH (NOLOCK) ON Customer.CustomerNumber = "
                                   "HotelSetupLog.CustomerNumber"));
    SelectSQL().EndUpdate();
}
