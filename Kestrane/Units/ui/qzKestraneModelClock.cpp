// The launcher model's time registration: clocking in and out with the overtime note.

#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "Kestrane/Units/qzKestraneData.h"
#include "Kestrane/Units/ui/qzCalloutPopup.h"
#include "Kestrane/Units/ui/qzKestraneDialogOvertime.h"

#include "platform/core/Clock.h"
#include "platform/core/Rect.h"
#include "services/DialogProvider.h"

#include <QRect>
#include <QWidget>

namespace {

// A plain message box: the text and OK.
void ShowPlainMessage(const QString &AText)
{
    TMessageBoxRequest request;
    request.DlgType = TMsgDlgType::mtCustom;
    request.Text = AText;
    request.Buttons = TMsgDlgButtons{TMsgDlgBtn::mbOK};
    TDialogProvider::Installed(AText).MessageBox(request);
}

} // namespace

void TDataModuleModel::TCalloutPopupDeleter::operator()(TCalloutPopup *APopup) const
{
    delete APopup;
}

void TDataModuleModel::ClockInOut(bool AClockIn)
{
    QString message;
    if (!IsLoginValid(message)) {
        ShowPlainMessage(message);
        return;
    }
    const bool clockedIn = AClockIn && GetUseTimeRegistration();
    if (clockedIn == FLoginStateClockedIn)
        return;
    // The new state is stored only once the write committed: a failed clock-out must leave
    // the user clocked in, or a retry of the same tile would clock in a second time.
    if (clockedIn) {
        FKestraneData->TimeRegistrationClockIn(FLoginUserKey);
        FLoginStateClockedIn = true;
        NotifyEvent(kmeClockedIn);
    } else {
        const TDateTime now = Clock().Now();
        QString reason;
        const double worked = FKestraneData->TimeRegistrationClockInDuration(FLoginUserKey, now).Value();
        if (worked > 0 && worked > FKestraneData->TimeRegistrationWorkDayLength(FLoginUserKey).Value())
            reason = AskOvertimeReason();
        FKestraneData->TimeRegistrationClockOut(FLoginUserKey, reason, now);
        FLoginStateClockedIn = false;
        NotifyEvent(kmeClockedOut);
    }
    UpdateMenu();
}

QString TDataModuleModel::AskOvertimeReason()
{
    if (!FCalloutPopupOvertime) {
        FCalloutPopupOvertime.reset(new TCalloutPopup(TCalloutPopup::TAlignment::RightCenter));
        FFrameOvertime = new TFrameOvertime;
        FCalloutPopupOvertime->SetContent(FFrameOvertime);
    }
    FFrameOvertime->SetReason(QString());
    FCalloutPopupOvertime->Popup(ClockItemScreenRect());
    return FFrameOvertime->GetReason();
}

QRect TDataModuleModel::ClockItemScreenRect() const
{
    if (!FKestraneMenu)
        return {};
    TRect item;
    FKestraneMenu->GetItemRect(kmiClock, item);
    QRect rect = item.ToQRect();
    if (const QWidget *control = FKestraneMenu->GetControl())
        rect.moveTopLeft(control->mapToGlobal(rect.topLeft()));
    return rect;
}
