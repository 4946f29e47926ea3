// The launcher model's guards before a program start (the night audit).

#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/Units/qzKestraneData.h"

#include "business/HotelSetupTX.h"
#include "framework/FileLog.h"
#include "platform/core/Conversions.h"
#include "platform/core/DateTime.h"
#include "services/DialogProvider.h"
#include "services/HotelSetupMX.h"
#include "services/LoginSMX.h"

#include <QScopeGuard>

namespace {

const QString NightAuditMethod = QStringLiteral("TDataModuleModel.ExecuteNightAudit");

void LogNightAudit(const QString &ALine)
{
    if (const auto log = SilentLog())
        log->Add(TLogEntryType::letInfo, NightAuditMethod, ALine);
}

TModalResult Box(TMsgDlgType AType, const QString &AText, TMsgDlgButtons AButtons,
                 std::optional<TModalResult> ADefault = std::nullopt)
{
    TMessageBoxRequest request;
    request.DlgType = AType;
    request.Text = AText;
    request.Buttons = AButtons;
    request.DefaultResult = ADefault;
    return TDialogProvider::Installed(AText).MessageBox(request);
}

// From 12 December to 10 January the minimum time between night audits is not enforced.
bool InYearEndWeeks(TDateTime ADay)
{
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(ADay, year, month, day);
    return (month == 12 && day >= 12) || (month == 1 && day <= 10);
}

} // namespace

// --- night audit --------------------------------------------------------------------------------

bool TDataModuleModel::ExecuteNightAudit()
{
    const QString quotedUser = QStringLiteral("User \"") + FLoginUser + QStringLiteral("\" ");
    LogNightAudit(QStringLiteral("NightAudit selected by user ") + FLoginUser);

    TLoginSMX *login = GetLoginSMX();
    const TDateTime systemDate = THotelSetupTX::SystemDateGet();
    if (systemDate.Value() <= EncodeDate(2000, 1, 1).Value() && login->SignedIn()
        && login->UserType() != TUserType::utSystem) {
        Box(TMsgDlgType::mtWarning,
            QStringLiteral("You are trying to run the NightAudit using a faulty system date (%1). Please contact the "
                           "Orvanta Hotline.")
                .arg(DateToStr(systemDate)),
            TMsgDlgButtons{TMsgDlgBtn::mbOK});
        return false;
    }

    const TDateTime now = Now();
    if (THotelSetupTX::SettingBool(TSetting::hsHoursUntilNextAllowedNightAuditRunActivated)
        && !InYearEndWeeks(now)) {
        const TDateTime last = THotelSetupTX::SettingDateTime(TSetting::hsHoursUntilNextAllowedNightAuditLastFinish);
        const TDateTime gap = THotelSetupTX::SettingTime(TSetting::hsHoursUntilNextAllowedNightAuditRunTime);
        if (last.Value() != 0.0 && last.Value() > now.Value() - gap.Value()) {
            LogNightAudit(QStringLiteral("NightAudit will be run before Hours until next allowed NightAudit run time"));
            const QString text = QStringLiteral("NightAudit has been run within the last ") + TimeToStr(gap);
            TModalResult answer = mrNone;
            if (IsMasterLogin())
                answer = Box(TMsgDlgType::mtInformation, text + QStringLiteral(" hour's. Do you wish to continue?"),
                             TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo});
            else
                answer = Box(TMsgDlgType::mtInformation, text + QStringLiteral(" hour's and can not continue!"),
                             TMsgDlgButtons{TMsgDlgBtn::mbOK});
            if (answer != mrYes)
                return false;
            LogNightAudit(quotedUser + QStringLiteral("selected to run NightAudit anyway."));
        }
    }

    THotelSetupTX::CacheClear(true);
    const QString onScreen = THotelSetupTX::Setting(TSetting::hsNightAuditOnScreen);
    if (!onScreen.isEmpty() && onScreen != QLatin1String("0"))
        Box(TMsgDlgType::mtWarning, QStringLiteral("NightAudit is already running. Started by (%1)!").arg(onScreen),
            TMsgDlgButtons{TMsgDlgBtn::mbOK});

    if (FKestraneData->IsNightAuditRunning()) {
        LogNightAudit(QStringLiteral("NightAudit already running, waiting for user confirmation..."));
        if (Box(TMsgDlgType::mtWarning, QStringLiteral("Nightaudit is already marked as running\rIs this an error ?"),
                TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo})
            != mrYes) {
            LogNightAudit(quotedUser + QStringLiteral("declined running NightAudit"));
            return false;
        }
        LogNightAudit(quotedUser + QStringLiteral("has confirmed to run NightAudit anyway"));
        FKestraneData->SetNightAuditRunning();
    }

    {
        const bool suppressed = HotelSetupLogSuppressed();
        SetHotelSetupLogSuppressed(true);
        const auto restore = qScopeGuard([suppressed] { SetHotelSetupLogSuppressed(suppressed); });
        THotelSetupTX::SetSetting(TSetting::hsNightAuditOnScreen, QString());
    }
    LogNightAudit(QStringLiteral("Progressing to ExecuteModuleCommand()..."));
    return true;
}
