#pragma once

// The launcher's application module: the hub of its modules. It creates the single-instance
// guard, the backdrop (the main form), the model, the controller, the tile menu and the login
// view, keeps them in module order, initializes and finalizes them, and turns the model's and
// the menu's events into application events for everybody who subscribed to it.

#include "Kestrane/Units/qzKestraneAPI.h"

#include "platform/core/DataModule.h"
#include "platform/core/StringList.h"

#include <QMetaObject>

class QWidget;

#include <functional>
#include <vector>

class TDmMaxInstance;
class TFormMask;
class TFormSplash;

// The process-wide guard and start-up splash of the launcher (nil when none exists).
extern TDmMaxInstance *DmMaxInstance;
extern TFormSplash *FormSplash;

// The application's activation events: Activate when the program gains activation, Deactivate
// when it loses it (QGuiApplication::applicationStateChanged). The message handler does
// nothing.
class TApplicationEvents : public TComponent
{
    ORVANTA_CLASS(TApplicationEvents)
public:
    explicit TApplicationEvents(TComponent *AOwner = nullptr);
    ~TApplicationEvents() override;

    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

private:
    QMetaObject::Connection FConnection;
};

// The modules in their order, each entry holding one reference.
class TKestraneModuleList
{
public:
    TKestraneModuleList() = default;
    TKestraneModuleList(const TKestraneModuleList &) = delete;
    TKestraneModuleList &operator=(const TKestraneModuleList &) = delete;
    // Releases the modules from the last to the first: the views inside the backdrop go
    // before it.
    ~TKestraneModuleList();

    void Add(IKestraneModule *AModule);
    // Removes the first entry of the module and releases it.
    void Remove(IKestraneModule *AModule);
    // Removes the first entry of a module that is being destroyed, without releasing it.
    void Forget(IKestraneModule *AModule);
    int Count() const { return static_cast<int>(FItems.size()); }
    IKestraneModule *Item(int AIndex) const { return FItems[static_cast<size_t>(AIndex)]; }
    int IndexOf(IKestraneModule *AModule) const;

private:
    std::vector<IKestraneModule *> FItems;
};

// Derives from the platform's plain data module and does no reference counting: its owner
// (the program's root component) frees it after the message loop. Main thread only.
class TDataModuleApplication : public TDataModule,
                               public virtual IKestraneApplication,
                               public virtual IKestraneMenuNotification,
                               public virtual IKestraneControllerNotification,
                               public virtual IKestraneLoginNotification,
                               public virtual IKestraneModelNotification
{
    ORVANTA_CLASS(TDataModuleApplication)
public:
    // Creates the guard first (which may ask the application to terminate), then the backdrop
    // (the main form when there is none yet), the model, the controller, the menu and its
    // login view; subscribes to them, initializes them in module order and sends application
    // events 2 (modules initialized) and 4 (started).
    // AModulesCreated runs after the modules and their subscriptions exist, before they are
    // initialized.
    explicit TDataModuleApplication(TComponent *AOwner,
                                    const std::function<void(TDataModuleApplication &)> &AModulesCreated = {});
    // Sends events 3 and 1, finalizes the modules in order, leaves the model, the login view,
    // the menu and the controller, and reports subscribers left over.
    ~TDataModuleApplication() override;

    int _AddRef() override { return -1; }
    int _Release() override { return -1; }

    // IKestraneApplication
    // Appends the subscriber (also a second time) and sends it alone event 0.
    void Subscribe(IKestraneApplicationNotification *ASubscriber) override;
    // Removes its first entry and sends it alone event 1.
    void Unsubscribe(IKestraneApplicationNotification *ASubscriber) override;
    // Event 5 to all.
    void Activate() override;
    // Event 6 to all; minimizes the application only when the switches MinimizeWhenDeactivated
    // and SeeThroughMask are both on.
    void Deactivate() override;
    // Asks the application to terminate (TApplicationTerminate).
    void Terminate() override;
    void Reconnect() override;
    void GetLogin(IntfPtr<IKestraneViewLogin> &ALogin) override { ALogin = FKestraneLogin; }
    void GetModel(IntfPtr<IKestraneModel> &AModel) override { AModel = FKestraneModel; }
    void GetMenu(IntfPtr<IKestraneViewMenu> &AMenu) override { AMenu = FKestraneMenu; }
    // From the menu: the menu control's bounds within its parent; else the bounds of the
    // monitor that shows the menu's window, shrunk by 100 pixels on each side. Empty without
    // a menu.
    void GetWorkArea(bool AFromMenu, TRect &ARect) override;
    TCommonGUIModule *GetCommonGUIModule() override { return FCommonGUIModule; }

    // Notifications received.
    void OnMenuEvent(IKestraneViewMenu *AMenu, uint8_t AEvent) override;
    // Item 0 (exit) sends events 11 and then 8.
    void OnMenuItem(IKestraneViewMenu *AMenu, uint8_t AItem, int ATag) override;
    void OnMenuKey(IKestraneViewMenu *AMenu, uint16_t &AKey, TShiftState AShift) override;
    void OnControllerEvent(IKestraneController *AController, uint8_t AEvent) override;
    void OnLoginEvent(IKestraneViewLogin *ALogin, uint8_t AEvent) override;
    void OnLoginFieldChange(IKestraneViewLogin *ALogin, uint8_t AField, uint8_t AReason) override;
    // Model events 1 to 5 become application events 7 to 11.
    void OnModelEvent(IKestraneModel *AModel, uint8_t AEvent) override;
    void OnModelChange(IKestraneModel *AModel, TKestraneModelChange AChange) override;

    TApplicationEvents *ApplicationEvents1 = nullptr;
    TFormMask *Mask() const { return FKestraneMask; }
    const TKestraneModuleList &Modules() const { return FModules; }
    int SubscriberCount() const { return static_cast<int>(FSubscribers.size()); }
    // The first entry of the subscriber, or -1.
    int SubscriberIndex(IKestraneApplicationNotification *ASubscriber) const;

protected:
    // The backdrop's removal: the menu taken off it when not owned, the backdrop out of the
    // module list.
    void Notification(TComponent *AComponent, TOperation AOperation) override;

private:
    void ApplicationEvents1Activate(TObject *ASender);
    void ApplicationEvents1Deactivate(TObject *ASender);
    // Sends an application event from the last subscriber to the first.
    void NotifyEvent(uint8_t AEvent);
    void ReleaseModel();
    void ReleaseLogin();
    void ReleaseMenu();
    void ReleaseController();

    IntfPtr<IKestraneModel> FKestraneModel;
    IntfPtr<IKestraneController> FKestraneController;
    TFormMask *FKestraneMask = nullptr;
    IntfPtr<IKestraneViewLogin> FKestraneLogin;
    IntfPtr<IKestraneViewMenu> FKestraneMenu;
    TCommonGUIModule *FCommonGUIModule = nullptr;
    TKestraneModuleList FModules;
    std::vector<IntfPtr<IKestraneApplicationNotification>> FSubscribers;
    // The backdrop's components, which tell the removal of the backdrop, and the backdrop as
    // a module and as a widget, taken while it was whole.
    TComponent *FMaskComponents = nullptr;
    IKestraneModule *FMaskModule = nullptr;
    QWidget *FMaskWidget = nullptr;
};
