/*
 * Routes menu and login events to the model. The modules-initialized event fills the three
 * references and subscribes to each sender; until then, events that need the model are dropped.
 * Afterwards a menu item becomes one execute call and a committed login field one setter call. A
 * sender that announces its release is unsubscribed from and dropped alone, while Finalize leaves
 * all of them.
 */
#include "Kestrane/Units/qzKestraneController.h"

void TDataModuleController::Subscribe(IKestraneControllerNotification *ASubscriber)
{
    // Handing over to the base class keeps one subscriber list, the one Finalize notifies.
    qzKestraneController::TDataModule::Subscribe(ASubscriber);
}

void TDataModuleController::Unsubscribe(IKestraneControllerNotification *ASubscriber)
{
    qzKestraneController::TDataModule::Unsubscribe(ASubscriber);
}

void TDataModuleController::OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent)
{
    // The base class sees every event first, also those this method then ignores.
    qzKestraneController::TDataModule::OnApplicationEvent(AApplication, AEvent);
    if (AEvent != kaeModulesInitialized || !AApplication)
        return;
    // Each reference is tested on its own, so a missing view or model leaves the other connections
    // working.
    AApplication->GetModel(FKestraneModel);
    if (FKestraneModel)
        FKestraneModel->Subscribe(static_cast<IKestraneModelNotification *>(this));
    AApplication->GetMenu(FKestraneMenu);
    if (FKestraneMenu)
        FKestraneMenu->Subscribe(static_cast<IKestraneMenuNotification *>(this));
    AApplication->GetLogin(FKestraneLogin);
    if (FKestraneLogin)
        FKestraneLogin->Subscribe(static_cast<IKestraneLoginNotification *>(this));
}

void TDataModuleController::Finalize()
{
    // Subscribers hear of the release while the controller still holds its references; the base
    // class finalizes last, after the three senders are left.
    KestraneNotify(*this, [this](IKestraneControllerNotification *ASubscriber) {
        ASubscriber->OnControllerEvent(this, keReleased);
    });
    ReleaseLogin();
    ReleaseMenu();
    ReleaseModel();
    qzKestraneController::TDataModule::Finalize();
}

// The sender may hold the last other reference to the controller: each release keeps the
// sender alive through a local reference while it unsubscribes.
void TDataModuleController::ReleaseLogin()
{
    if (const IntfPtr<IKestraneViewLogin> login = std::move(FKestraneLogin))
        login->Unsubscribe(static_cast<IKestraneLoginNotification *>(this));
}

void TDataModuleController::ReleaseMenu()
{
    if (const IntfPtr<IKestraneViewMenu> menu = std::move(FKestraneMenu))
        menu->Unsubscribe(static_cast<IKestraneMenuNotification *>(this));
}

void TDataModuleController::ReleaseModel()
{
    if (const IntfPtr<IKestraneModel> model = std::move(FKestraneModel))
        model->Unsubscribe(static_cast<IKestraneModelNotification *>(this));
}

void TDataModuleController::OnModelEvent(IKestraneModel *AModel, uint8_t AEvent)
{
    (void)AModel;
    // The shared constant works for the model too: keReleased and kmeReleased are both 0.
    if (AEvent == keReleased)
        ReleaseModel();
}

void TDataModuleController::OnModelChange(IKestraneModel *, TKestraneModelChange) {}

void TDataModuleController::OnMenuEvent(IKestraneViewMenu *AMenu, uint8_t AEvent)
{
    (void)AMenu;
    if (AEvent == keReleased)
        ReleaseMenu();
}

void TDataModuleController::OnMenuItem(IKestraneViewMenu *AMenu, uint8_t AItem, int ATag)
{
    (void)AMenu;
    // These items are settled before the model is tested, so the exit tile still ends the
    // application when there is no model.
    switch (AItem) {
    case kmiExit:
        if (FKestraneApplication)
            FKestraneApplication->Terminate();
        return;
    case kmiContact:
    case kmiMail:
        return; // the menu handles these tiles itself
    default:
        break;
    }
    if (!FKestraneModel)
        return;
    switch (AItem) {
    case kmiClock:
    case kmiClockNoTile:
    case kmiBooking:
    case kmiCashier:
    case kmiMarketing:
    case kmiManagement:
    case kmiHotelSetup:
    case kmiReports:
    case kmiNightAudit:
    case kmiNewVersion:
        FKestraneModel->ExecuteItem(AItem);
        break;
    case kmiKeyboard:
        FKestraneModel->ToggleKeyboard();
        break;
    case kmiCustomRun:
        FKestraneModel->ExecuteCustomItem(ATag, false);
        break;
    case kmiCustomEdit:
        FKestraneModel->ExecuteCustomItem(ATag, true);
        break;
    case kmiService:
        // The service code is one byte, so only the low eight bits of the tag count: a tag of 300
        // would arrive as 44.
        FKestraneModel->ExecuteServiceItem(static_cast<uint8_t>(ATag & 0xFF));
        break;
    default:
        break;
    }
}

void TDataModuleController::OnMenuKey(IKestraneViewMenu *, uint16_t &, TShiftState) {}

void TDataModuleController::OnLoginEvent(IKestraneViewLogin *ALogin, uint8_t AEvent)
{
    (void)ALogin;
    if (AEvent == keReleased)
        ReleaseLogin();
}

void TDataModuleController::OnLoginFieldChange(IKestraneViewLogin *ALogin, uint8_t AField, uint8_t AReason)
{
    // Values are read back from the sender, so both the model and the login view are needed.
    if (!FKestraneModel || !ALogin)
        return;
    const bool committed = AReason == kfrValueCommitted;
    switch (AField) {
    case klfHotel:
        // Entering or leaving the field, or typing in it, does not reach the model. A committed
        // field with nothing chosen passes on the key -1.
        if (committed)
            FKestraneModel->SetHotelKey(ALogin->GetFieldKey(klfHotel));
        break;
    case klfDepartment:
        if (committed)
            FKestraneModel->SetDepartmentKey(ALogin->GetFieldKey(klfDepartment));
        break;
    case klfUser:
        if (committed)
            FKestraneModel->SetUserKey(ALogin->GetFieldKey(klfUser));
        break;
    case klfPassword:
        // Unlike the key fields, the password follows every text change, so the model has the
        // current text before the field is committed.
        if (committed || AReason == kfrTextChanged) {
            QString text;
            ALogin->GetFieldText(klfPassword, text);
            FKestraneModel->SetPassword(text);
        }
        break;
    default:
        break;
    }
}
