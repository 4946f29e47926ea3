/*
 * Creates the launcher's backdrop, model, controller, menu and login view, links them and tells
 * the application's subscribers what happens to them. The constructor lists the parts, subscribes
 * to them, initializes them in list order and then announces the start; the destructor announces
 * the end first, finalizes in the same order and then lets go of them. Events of the model arrive
 * in OnModelEvent and leave through NotifyEvent under the application's own codes. A part that
 * reports its release is dropped by the same method that the destructor uses, so either may come
 * first.
 */
#include "Kestrane/qzKestraneApplication.h"

#include "Kestrane/Units/MaxInstanceDM.h"
#include "Kestrane/Units/qzKestraneController.h"
#include "Kestrane/Units/ui/qzInterfacedClasses.h"
#include "Kestrane/Units/ui/qzKestraneMask.h"
#include "Kestrane/Units/ui/qzKestraneModel.h"

#include "framework/ui/FormCL.h"
#include "platform/core/ApplicationTerminate.h"
#include "services/ui/CommonGUIModule.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>

TDmMaxInstance *DmMaxInstance = nullptr;
TFormSplash *FormSplash = nullptr;

// --- application events --------------------------------------------------------------------------

TApplicationEvents::TApplicationEvents(TComponent *AOwner) : TComponent(AOwner)
{
    SetName(QStringLiteral("ApplicationEvents1"));
    // Without an application object, or with one that has no GUI, the cast gives null; then
    // nothing is connected and neither handler is called.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        FConnection = QObject::connect(application, &QGuiApplication::applicationStateChanged,
                                       [this](Qt::ApplicationState AState) {
                                           // Only ApplicationActive counts as active. Each other
                                           // state calls OnDeactivate, so a change from inactive
                                           // to suspended reports it twice in a row.
                                           if (AState == Qt::ApplicationActive) {
                                               if (OnActivate)
                                                   OnActivate(this);
                                           } else if (OnDeactivate) {
                                               OnDeactivate(this);
                                           }
                                       });
    }
}

TApplicationEvents::~TApplicationEvents()
{
    // The connected function holds a bare pointer to this object and has no receiver that would
    // end the connection, so it has to be cut here.
    QObject::disconnect(FConnection);
}

// --- module list ---------------------------------------------------------------------------------

TKestraneModuleList::~TKestraneModuleList()
{
    // The list is emptied before the first release, so a module that calls Remove or Forget while
    // it goes finds nothing and is not released twice. The last one added goes first.
    const std::vector<IKestraneModule *> items = std::move(FItems);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        (*it)->_Release();
}

void TKestraneModuleList::Add(IKestraneModule *AModule)
{
    if (!AModule)
        return;
    // The list holds one counted reference for each entry. Duplicates are not looked for: a module
    // added twice needs two Remove calls.
    AModule->_AddRef();
    FItems.push_back(AModule);
}

void TKestraneModuleList::Remove(IKestraneModule *AModule)
{
    const auto it = std::find(FItems.begin(), FItems.end(), AModule);
    if (it == FItems.end())
        return;
    // Erased before the release, because _Release may destroy the module and its destructor may
    // come back to this list.
    FItems.erase(it);
    AModule->_Release();
}

// Drops the entry without _Release, for a module whose destruction is already under way and whose
// count must not be touched any more.
void TKestraneModuleList::Forget(IKestraneModule *AModule)
{
    const auto it = std::find(FItems.begin(), FItems.end(), AModule);
    if (it != FItems.end())
        FItems.erase(it);
}

int TKestraneModuleList::IndexOf(IKestraneModule *AModule) const
{
    const auto it = std::find(FItems.begin(), FItems.end(), AModule);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

// --- application module --------------------------------------------------------------------------

TDataModuleApplication::TDataModuleApplication(TComponent *AOwner,
                                               const std::function<void(TDataModuleApplication &)> &AModulesCreated)
    : TDataModule(AOwner)
{
    // 1. The guard before anything else of the module: it may ask the application to end.
    DmMaxInstance = new TDmMaxInstance(this);
    // 2. The designed components.
    ApplicationEvents1 = new TApplicationEvents(this);
    ApplicationEvents1->OnActivate = [this](TObject *ASender) { ApplicationEvents1Activate(ASender); };
    ApplicationEvents1->OnDeactivate = [this](TObject *ASender) { ApplicationEvents1Deactivate(ASender); };
    // 3. The lists are members. 4. The backdrop: the main form when there is none yet.
    FKestraneMask = qzInterfacedClasses::Create<TFormMask>();
    if (!TTForm::MainForm())
        TTForm::SetMainForm(FKestraneMask);
    // 5. The model and the controller, with the owner the switch gives.
    TComponent *owner = TKestraneSystem::Myself(this);
    FKestraneModel = qzInterfacedClasses::Create<TDataModuleModel>(owner);
    FKestraneController = qzInterfacedClasses::Create<TDataModuleController>(owner);
    // 6. The menu inside the backdrop and its login view.
    TKestraneSystem::CreateMenuView(FKestraneMask, FKestraneMenu);
    // The login view comes from the menu, so without a menu there is none either; this is why both
    // are tested before each use.
    if (FKestraneMenu)
        FKestraneMenu->GetLoginView(FKestraneLogin);
    // 7. Told when the backdrop is freed.
    FMaskComponents = FKestraneMask->Components();
    // The same backdrop is kept under each of its base types now, because Notification needs them
    // while the backdrop is being destroyed, when converting the derived pointer is no longer
    // allowed.
    FMaskModule = FKestraneMask;
    FMaskWidget = FKestraneMask;
    FMaskComponents->FreeNotification(this);
    // 8. The modules in order.
    FModules.Add(FKestraneMask);
    FModules.Add(FKestraneModel.get());
    FModules.Add(FKestraneController.get());
    // A missing menu or login view is null here and left out by Add.
    FModules.Add(FKestraneMenu.get());
    FModules.Add(FKestraneLogin.get());
    // 9. Listening to the model, the controller, the menu and the login view.
    FKestraneModel->Subscribe(static_cast<IKestraneModelNotification *>(this));
    FKestraneController->Subscribe(static_cast<IKestraneControllerNotification *>(this));
    if (FKestraneMenu)
        FKestraneMenu->Subscribe(static_cast<IKestraneMenuNotification *>(this));
    if (FKestraneLogin)
        FKestraneLogin->Subscribe(static_cast<IKestraneLoginNotification *>(this));
    // 10. The stored window placement of the launcher.
    FCommonGUIModule = new TCommonGUIModule(this);
    FCommonGUIModule->SetFormName(QStringLiteral("KESTRANE"));
    // The one moment when all parts exist and are subscribed to but none is initialized. Whoever
    // subscribes in this callback still receives the two events below; after the constructor has
    // returned it is too late for them.
    if (AModulesCreated)
        AModulesCreated(*this);
    // 11. The title, the modules initialized in order, event 2; 12. event 4.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Kestrane"));
    // Count is read on each pass, so a module that an Initialize adds at the end gets its turn
    // too.
    for (int index = 0; index < FModules.Count(); ++index)
        FModules.Item(index)->Initialize(this);
    NotifyEvent(kaeModulesInitialized);
    NotifyEvent(kaeStarted);
}

TDataModuleApplication::~TDataModuleApplication()
{
    // 1. Finalizing, then unsubscribed, to everybody still listed.
    NotifyEvent(kaeFinalizing);
    NotifyEvent(kaeUnsubscribed);
    // 2. The modules finalized in order (a module may leave the list meanwhile).
    std::vector<IntfPtr<IKestraneModule>> modules;
    // Counted copies keep each module alive through the loop, even when a Finalize takes it or
    // another one off the list.
    for (int index = 0; index < FModules.Count(); ++index)
        modules.emplace_back(FModules.Item(index));
    for (const IntfPtr<IKestraneModule> &module : modules)
        module->Finalize();
    // Without this the copies would hold the modules beyond the releases below.
    modules.clear();
    // 3. Leaving the model, the login view, the menu and the controller.
    ReleaseModel();
    ReleaseLogin();
    ReleaseMenu();
    ReleaseController();
    // 4. No subscriber may be left.
    const int count = SubscriberCount();
    KestraneAssert(count == 0, "The application module is destroyed with active subscribers");
    if (count > 0) {
        const QByteArray line =
            QStringLiteral("%1 destructing with %2 active subjects\n").arg(ClassName()).arg(count).toUtf8();
        std::fputs(line.constData(), stderr);
    }
    // 5. The subscriber list, then the module list.
    FSubscribers.clear();
    // Null when the backdrop was freed earlier; Notification has then already done this part.
    if (FMaskComponents)
        FMaskComponents->RemoveFreeNotification(this);
    FMaskComponents = nullptr;
    if (FKestraneMask && TTForm::MainForm() == FKestraneMask)
        TTForm::SetMainForm(nullptr);
    FKestraneMask = nullptr;
    while (FModules.Count() > 0)
        FModules.Remove(FModules.Item(FModules.Count() - 1));
    // The guard belongs to this module and goes with it, so the global pointer is emptied first. A
    // guard with another owner is left alone.
    if (DmMaxInstance && DmMaxInstance->Owner() == this)
        DmMaxInstance = nullptr;
}

void TDataModuleApplication::Subscribe(IKestraneApplicationNotification *ASubscriber)
{
    // Listed before it is told, so the subscriber can already be found, or unsubscribe, while it
    // handles kaeSubscribed.
    FSubscribers.emplace_back(ASubscriber);
    ASubscriber->OnApplicationEvent(this, kaeSubscribed);
}

void TDataModuleApplication::Unsubscribe(IKestraneApplicationNotification *ASubscriber)
{
    // The list may hold the last reference; this one keeps the subscriber alive until it has
    // received kaeUnsubscribed. That event is sent even when it was not listed.
    const IntfPtr<IKestraneApplicationNotification> leaving = ASubscriber;
    const auto it = std::find_if(FSubscribers.begin(), FSubscribers.end(),
                                 [ASubscriber](const auto &AEntry) { return AEntry.get() == ASubscriber; });
    if (it != FSubscribers.end())
        FSubscribers.erase(it);
    ASubscriber->OnApplicationEvent(this, kaeUnsubscribed);
}

int TDataModuleApplication::SubscriberIndex(IKestraneApplicationNotification *ASubscriber) const
{
    for (size_t index = 0; index < FSubscribers.size(); ++index)
        if (FSubscribers[index].get() == ASubscriber)
            return static_cast<int>(index);
    return -1;
}

void TDataModuleApplication::Activate()
{
    NotifyEvent(kaeActivated);
}

void TDataModuleApplication::Deactivate()
{
    // Subscribers hear of it before the main form is minimized. The rest is compiled to act only
    // when both constants are true.
    NotifyEvent(kaeDeactivated);
    if constexpr (MinimizeWhenDeactivated && SeeThroughMask) {
        if (QWidget *main = TTForm::MainForm())
            main->showMinimized();
    }
}

void TDataModuleApplication::Terminate()
{
    TApplicationTerminate::Terminate();
}

void TDataModuleApplication::Reconnect()
{
    if (FKestraneModel)
        FKestraneModel->Reconnect();
}

void TDataModuleApplication::GetWorkArea(bool AFromMenu, TRect &ARect)
{
    // The rectangle stays empty when there is no menu control or no screen, so callers have to
    // expect that.
    ARect = TRect();
    QWidget *control = FKestraneMenu ? FKestraneMenu->GetControl() : nullptr;
    if (!control)
        return;
    if (AFromMenu) {
        ARect = TRect::FromQRect(control->geometry());
        return;
    }
    // A control with window flags would name itself as its window, so its parent is asked first.
    QWidget *form = control->parentWidget() ? control->parentWidget()->window() : control->window();
    QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Leaves 100 free on each side: a screen of 1920 x 1080 at 0,0 gives 1720 x 880 at 100,100.
    ARect = TRect::FromQRect(screen->geometry().adjusted(100, 100, -100, -100));
}

void TDataModuleApplication::OnMenuEvent(IKestraneViewMenu *AMenu, uint8_t AEvent)
{
    (void)AMenu;
    if (AEvent == keReleased)
        ReleaseMenu();
}

void TDataModuleApplication::OnMenuItem(IKestraneViewMenu *AMenu, uint8_t AItem, int ATag)
{
    (void)AMenu;
    (void)ATag;
    // Announces the same pair of events, in the same order, that a logout through the model
    // consists of; other items are left to other listeners.
    if (AItem == kmiExit) {
        NotifyEvent(kaeLoggingOut);
        NotifyEvent(kaeLoggedOut);
    }
}

void TDataModuleApplication::OnMenuKey(IKestraneViewMenu *AMenu, uint16_t &AKey, TShiftState AShift)
{
    (void)AMenu;
    (void)AKey;
    (void)AShift;
}

void TDataModuleApplication::OnControllerEvent(IKestraneController *AController, uint8_t AEvent)
{
    (void)AController;
    if (AEvent == keReleased)
        ReleaseController();
}

void TDataModuleApplication::OnLoginEvent(IKestraneViewLogin *ALogin, uint8_t AEvent)
{
    (void)ALogin;
    if (AEvent == keReleased)
        ReleaseLogin();
}

void TDataModuleApplication::OnLoginFieldChange(IKestraneViewLogin *ALogin, uint8_t AField, uint8_t AReason)
{
    (void)ALogin;
    (void)AField;
    (void)AReason;
}

void TDataModuleApplication::OnModelEvent(IKestraneModel *AModel, uint8_t AEvent)
{
    (void)AModel;
    // The release stays inside this module, and the others are passed on one to one. A new model
    // event reaches the subscribers only when it gets a case here.
    switch (AEvent) {
    case kmeReleased:
        ReleaseModel();
        break;
    case kmeLoggedIn:
        NotifyEvent(kaeLoggedIn);
        break;
    case kmeLoggedOut:
        NotifyEvent(kaeLoggedOut);
        break;
    case kmeClockedIn:
        NotifyEvent(kaeClockedIn);
        break;
    case kmeClockedOut:
        NotifyEvent(kaeClockedOut);
        break;
    case kmeLoggingOut:
        NotifyEvent(kaeLoggingOut);
        break;
    default:
        break;
    }
}

void TDataModuleApplication::OnModelChange(IKestraneModel *AModel, TKestraneModelChange AChange)
{
    (void)AModel;
    (void)AChange;
}

void TDataModuleApplication::Notification(TComponent *AComponent, TOperation AOperation)
{
    TDataModule::Notification(AComponent, AOperation);
    if (AOperation != TOperation::opRemove || AComponent != FMaskComponents || !FMaskComponents)
        return;
    // The backdrop's components go while the backdrop's widgets still exist: the menu form
    // can still be taken off it.
    if (FKestraneMenu && !FKestraneMenu->IsOwned()) {
        // Qt deletes child widgets with their parent, so a menu form that is not owned is taken
        // off first. Its flags are passed along because setParent would otherwise reset them, and
        // its visibility is read before, as setParent hides it.
        if (QWidget *menu = FKestraneMenu->GetControl()) {
            const bool visible = menu->isVisible();
            menu->setParent(nullptr, menu->windowFlags());
            if (visible)
                menu->hide();
        }
    }
    // Forget and not Remove: the backdrop is already being freed, and a release now would count
    // down an object in destruction.
    FModules.Forget(FMaskModule);
    if (TTForm::MainForm() == FMaskWidget)
        TTForm::SetMainForm(nullptr);
    FMaskModule = nullptr;
    FMaskWidget = nullptr;
    FKestraneMask = nullptr;
    FMaskComponents = nullptr;
}

void TDataModuleApplication::ApplicationEvents1Activate(TObject *ASender)
{
    (void)ASender;
    Activate();
}

void TDataModuleApplication::ApplicationEvents1Deactivate(TObject *ASender)
{
    (void)ASender;
    Deactivate();
}

void TDataModuleApplication::NotifyEvent(uint8_t AEvent)
{
    // Runs from the last subscriber to the first, so one that unsubscribes itself does not shift
    // those still to come. One added meanwhile is not told. If the handler at index 2 of three
    // removes two entries, index 1 is past the end and skipped, and index 0 is still told.
    const int count = SubscriberCount();
    for (int index = count - 1; index >= 0; --index) {
        if (index >= SubscriberCount())
            continue;
        // Keeps the subscriber alive while its handler runs, even when it unsubscribes there.
        const IntfPtr<IKestraneApplicationNotification> subscriber = FSubscribers[static_cast<size_t>(index)];
        subscriber->OnApplicationEvent(this, AEvent);
    }
}

void TDataModuleApplication::ReleaseModel()
{
    // The field is emptied first: if Unsubscribe makes the model report its release, OnModelEvent
    // comes back here, finds null and stops. The local reference holds the model until the end of
    // the method.
    const IntfPtr<IKestraneModel> model = std::exchange(FKestraneModel, nullptr);
    if (!model)
        return;
    model->Unsubscribe(static_cast<IKestraneModelNotification *>(this));
    // An owned model leaves the list at once; one that is not owned keeps its entry until the
    // destructor empties the list.
    if (model->IsOwned())
        FModules.Remove(model.get());
}

void TDataModuleApplication::ReleaseLogin()
{
    // Follows the steps of ReleaseModel, so a release reported through OnLoginEvent during
    // Unsubscribe ends at the null test.
    const IntfPtr<IKestraneViewLogin> login = std::exchange(FKestraneLogin, nullptr);
    if (!login)
        return;
    login->Unsubscribe(static_cast<IKestraneLoginNotification *>(this));
    if (login->IsOwned())
        FModules.Remove(login.get());
}

void TDataModuleApplication::ReleaseMenu()
{
    const IntfPtr<IKestraneViewMenu> menu = std::exchange(FKestraneMenu, nullptr);
    if (!menu)
        return;
    // Has to come before the list's reference is given up, as the menu must no longer call this
    // module afterwards.
    menu->Unsubscribe(static_cast<IKestraneMenuNotification *>(this));
    if (menu->IsOwned())
        FModules.Remove(menu.get());
}

void TDataModuleApplication::ReleaseController()
{
    // The destructor calls this last of the four; if the controller has reported its release
    // before, the field is null and nothing is done twice.
    const IntfPtr<IKestraneController> controller = std::exchange(FKestraneController, nullptr);
    if (!controller)
        return;
    controller->Unsubscribe(static_cast<IKestraneControllerNotification *>(this));
    if (controller->IsOwned())
        FModules.Remove(controller.get());
}
