#pragma once

#include "business/HotelSetupTL.h"

#include "framework/BaseX.h"

#include "platform/core/Component.h"
#include "platform/core/DateTime.h"

#include <QString>

#include <cstdint>

// The hotel settings service as the facade THotelSetupTX reaches it. The settings service of
// the application services (THotelSetupMX) implements it and installs itself at start-up with
// THotelSetupTX::SetService.
class IHotelSetupService
{
public:
    // The value text of a setting for a hotel (customer number 1 or more) or for the whole
    // installation (0; -1 counts as 0).
    virtual QString GetSetting(TSetting ASetting, int32_t ACustomerNumber, TSettingOptionSet ASettingOptionSet) = 0;
    // Writes (and logs) the value in AState; committing is the caller's. True when stored.
    virtual bool SetSetting(TXState AState, TSetting ASetting, const QString &AKeyValue, int32_t ACustomerNumber,
                            const QString &ALabelName, const QString &ATextValue) = 0;
    // Forgets every cached value; with AReload the installation-wide values are read again.
    virtual void CacheClear(bool AReload) = 0;
    // The hotel system date (date part only), cached.
    virtual TDateTime SystemDate() = 0;
    // The hotel system date plus the database server's current time of day.
    virtual TDateTime SystemDateTime() = 0;
    // Forgets the cached system date.
    virtual void SystemDateReload() = 0;

protected:
    ~IHotelSetupService() = default;
};

// One SMTP account.
struct TMailServerAuth
{
    QString Host;
    bool UseAuthentication = false;
    QString UserId;
    // A secret: never logged or shown.
    QString Password;
    QString FromName;
    int32_t ClientTlsMode = 0;
    bool UseEHLO = false;
    bool UseSASL = false;
};

// The two SMTP accounts of the installation, read once per process from the installation-wide
// settings: Gui for sending on behalf of a user, NoGui for unattended sending. The one instance
// is THotelSetupTX::MailServerAuth; callers never free it. Main thread only.
class TMailServer : public TComponent
{
    ORVANTA_CLASS(TMailServer)
public:
    explicit TMailServer(TComponent *AOwner = nullptr);

    // The interactive account (hsHost, hsAuthentication, hsUserId, hsPassword, hsEMailTLS,
    // hsEMailUseEHLO, hsEmailUseSASL, hsEmailFrom), read at the first call.
    TMailServerAuth Gui();
    // The unattended account from the "NonGUI" twins, read at the first call; when
    // hsHostNonGUI is empty, the interactive account instead.
    TMailServerAuth NoGui();

private:
    bool FLoadedGui = false;
    bool FLoadedNoGui = false;
    bool FHostNoGuiExist = false;
    TMailServerAuth FGui;
    TMailServerAuth FNoGui;
};

// The hotel settings and the hotel system date, as every layer reads them: class methods
// only, never instantiated. The facade delegates to the installed settings service; until
// the service is installed, each operation raises EOrvantaException "THotelSetupTX.<method>:
// The hotel settings service (THotelSetupMX) is not installed.".
//
// ACustomerNumber is a hotel's customer number, 0 for the installation-wide value; -1 counts
// as 0.
class THotelSetupTX
{
public:
    THotelSetupTX() = delete;

    static QString StaticClassName() { return QStringLiteral("THotelSetupTX"); }

    // --- reads: never raise for bad text ------------------------------------------------
    static QString Setting(TSetting ASetting, int32_t ACustomerNumber = 0, TSettingOptionSet ASettingOptionSet = {});
    // The text as a Boolean (a number, any but 0 true, or True/False in any case); else the
    // default read so; else false.
    static bool SettingBool(TSetting ASetting, int32_t ACustomerNumber = 0, TSettingOptionSet ASettingOptionSet = {});
    // The text as an integer; else the default as an integer; else 0.
    static int32_t SettingInt(TSetting ASetting, int32_t ACustomerNumber = 0);
    // The text as a number with the process's format settings; else the default so; else 0.
    static double SettingFloat(TSetting ASetting, int32_t ACustomerNumber = 0);
    // The text as a time of day with the process's format settings; 0 when it is no time (the
    // default is not consulted).
    static TDateTime SettingTime(TSetting ASetting, int32_t ACustomerNumber = 0);
    // The text as a date and time (TString::ToDateTime); 0 for empty or unreadable text.
    static TDateTime SettingDateTime(TSetting ASetting, int32_t ACustomerNumber = 0);
    static TDateTime SettingDateTimeYYYYMMDD(TSetting ASetting, int32_t ACustomerNumber = 0);

    // The conversions of the reads, for the service's typed reads: the text, else the
    // default, else false or 0.
    static bool TextToBool(const QString &AText, const QString &ADefault);
    static int32_t TextToInt(const QString &AText, const QString &ADefault);
    static double TextToFloat(const QString &AText, const QString &ADefault);

    // --- writes: true when stored -------------------------------------------------------
    // Writes in a writeable state "THotelSetupTX.SetSetting", committed only when the result
    // is true, rolled back otherwise and when an exception passes (which reaches the
    // caller). A hotel (ACustomerNumber above 0) that is the travel-agent master
    // (installation-wide hsTravelAgentMasterHotel) has the value written for every hotel of
    // the hotel list (IHotelList), stopping at the first write that fails; the list is left
    // on the row it stood on. ALabelName and ATextValue go with the installation-wide value.
    // After a rollback the service's cached values are dropped and the installation-wide
    // values read again (CacheClear with reload), so no cache answers a value rolled back.
    static bool SetSetting(TSetting ASetting, const QString &AKeyValue, int32_t ACustomerNumber = 0,
                           const QString &ALabelName = {}, const QString &ATextValue = {});
    // "1" for true, "0" for false.
    static bool SetSettingBool(TSetting ASetting, bool AKeyValue, int32_t ACustomerNumber = 0,
                               const QString &ALabelName = {}, const QString &ATextValue = {});
    static bool SetSettingInt(TSetting ASetting, int32_t AKeyValue, int32_t ACustomerNumber = 0,
                              const QString &ALabelName = {}, const QString &ATextValue = {});
    // "hh:nn".
    static bool SetSettingTime(TSetting ASetting, TDateTime AKeyValue, int32_t ACustomerNumber = 0,
                               const QString &ALabelName = {}, const QString &ATextValue = {});
    // The number with the process's format settings.
    static bool SetSettingFloat(TSetting ASetting, double AKeyValue, int32_t ACustomerNumber = 0,
                                const QString &ALabelName = {}, const QString &ATextValue = {});
    // The short date format, a blank and the long time format of the process's settings.
    static bool SetSettingDateTime(TSetting ASetting, TDateTime AKeyValue, int32_t ACustomerNumber = 0,
                                   const QString &ALabelName = {}, const QString &ATextValue = {});
    // "yyyymmdd".
    static bool SetSettingDateTimeYYYYMMDD(TSetting ASetting, TDateTime AKeyValue, int32_t ACustomerNumber = 0,
                                           const QString &ALabelName = {}, const QString &ATextValue = {});

    // --- the hotel system date ----------------------------------------------------------
    // The hotel system date (date part only), cached by the service.
    static TDateTime SystemDateGet();
    // The hotel system date plus the database server's current time of day.
    static TDateTime SystemDateTimeGet();
    // The hotel system date plus this computer's current time of day (the installed clock).
    static TDateTime SystemDateTimeLocalGet();
    // Forgets the cached system date; the next read fetches it again.
    static void SystemDateReload();

    // Forgets every cached setting (with AReload the installation-wide values are read
    // again), then the system date.
    static void CacheClear(bool AReload);

    // The file backup folder: hsFileBackUpPath when set; else, on a hosted installation
    // (TXState::IsHosted), the hosting backup share of the deployment settings (the second
    // site's when TXState::IsHostedNO), "\" and the default state's database name (a path on
    // the database server's host); else empty. An unconfigured share raises the deployment
    // settings' error naming it.
    static QString GetFileBackupPath();

    // The shared mail account component "THotelSetupTX_MailServerAuth" of the nexus, created
    // on first use.
    static TMailServer *MailServerAuth();

    // Installs the settings service, which stays its caller's; null uninstalls it. The
    // service uninstalls itself before it is freed. Installing happens at start-up and
    // shutdown; the reads may come from any thread.
    static void SetService(IHotelSetupService *AService);

private:
    // The installed service; raises the error above, naming AMethod, when there is none.
    static IHotelSetupService &Service(const QString &AMethod);
};
