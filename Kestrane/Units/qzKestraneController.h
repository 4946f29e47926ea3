#pragma once

// The launcher's controller: listens to the login view and the tile menu and turns what they
// report into calls of the model's setters and execute operations; ends the application on
// the exit tile. It keeps no state besides its three references.

#include "Kestrane/Units/qzKestraneModule.h"

namespace qzKestraneController {

using TDataModule = TKestraneObservableModule<IKestraneControllerNotification>;

} // namespace qzKestraneController

class TDataModuleController : public qzKestraneController::TDataModule,
                              public virtual IKestraneController,
                              public virtual IKestraneModelNotification,
                              public virtual IKestraneMenuNotification,
                              public virtual IKestraneLoginNotification
{
    ORVANTA_CLASS(TDataModuleController)
public:
    explicit TDataModuleController(TComponent *AOwner = nullptr) : qzKestraneController::TDataModule(AOwner) {}

    // IKestraneController
    void Subscribe(IKestraneControllerNotification *ASubscriber) override;
    void Unsubscribe(IKestraneControllerNotification *ASubscriber) override;

    // Event 2 wires the controller to the model, the menu and the login view, in that order.
    void OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent) override;
    // Sends event 0 to its own subscribers, then leaves the login view, the menu and the
    // model, in that order, and finally the hub.
    void Finalize() override;

    void OnModelEvent(IKestraneModel *AModel, uint8_t AEvent) override;
    void OnModelChange(IKestraneModel *AModel, TKestraneModelChange AChange) override;
    void OnMenuEvent(IKestraneViewMenu *AMenu, uint8_t AEvent) override;
    void OnMenuItem(IKestraneViewMenu *AMenu, uint8_t AItem, int ATag) override;
    void OnMenuKey(IKestraneViewMenu *AMenu, uint16_t &AKey, TShiftState AShift) override;
    void OnLoginEvent(IKestraneViewLogin *ALogin, uint8_t AEvent) override;
    void OnLoginFieldChange(IKestraneViewLogin *ALogin, uint8_t AField, uint8_t AReason) override;

private:
    void ReleaseLogin();
    void ReleaseMenu();
    void ReleaseModel();

    IntfPtr<IKestraneViewLogin> FKestraneLogin;
    IntfPtr<IKestraneModel> FKestraneModel;
    IntfPtr<IKestraneViewMenu> FKestraneMenu;
};
