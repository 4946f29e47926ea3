#pragma once

// The launcher's module interfaces and the small types they carry. The five modules (backdrop,
// model, controller, tile menu, login view) never call each other's classes: they meet through
// these reference-counted interfaces, and each module that reports events keeps a list of
// subscribers of one notification interface. Nothing asks an object for an interface by an
// identifier: every conversion is by C++ type, where the code is written, which is what keeps
// apart the login and menu notifications (and the login and menu views) that share one.

#include "business/LoginState.h"
#include "platform/core/Color.h"
#include "platform/core/Interface.h"
#include "platform/core/Rect.h"
#include "platform/core/ShiftState.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class QWidget;
class TComponent;
class TCommonGUIModule;
class TStrings;
class TObject;

// Process-wide switches, fixed when the program is built.
// The application minimizes when it loses activation (together with SeeThroughMask).
inline constexpr bool MinimizeWhenDeactivated = true;
// The backdrop may turn see-through and pass clicks on while the pointer is outside the menu.
inline constexpr bool SeeThroughMask = false;
// On: TKestraneSystem::Myself hands out the creating component as the owner of new modules;
// off: modules are created without owner and live by reference count alone.
inline constexpr bool OwnedModules = false;

enum class TKestraneModelChange { smChangeHotel, smChangeDepartment, smChangeUser, smChangePassword, smChangeProject };
enum class TKestraneLoginUserMode { sluModeUserPassword, sluModeUserList };
enum class TVersionInfoMode { vmiModule, vmiDLL };

struct TKestraneProjectItem
{
    TColor Color = 0;
    QString Name;
    int Key = 0;
};
using TKestraneProjectItems = std::vector<TKestraneProjectItem>;

// Application events.
inline constexpr uint8_t kaeSubscribed = 0;   // sent to the new subscriber only
inline constexpr uint8_t kaeUnsubscribed = 1; // sent to the leaving subscriber
inline constexpr uint8_t kaeModulesInitialized = 2;
inline constexpr uint8_t kaeFinalizing = 3;
inline constexpr uint8_t kaeStarted = 4;
inline constexpr uint8_t kaeActivated = 5;
inline constexpr uint8_t kaeDeactivated = 6;
inline constexpr uint8_t kaeLoggedIn = 7;
inline constexpr uint8_t kaeLoggedOut = 8;
inline constexpr uint8_t kaeClockedIn = 9;
inline constexpr uint8_t kaeClockedOut = 10;
inline constexpr uint8_t kaeLoggingOut = 11;

// Model events.
inline constexpr uint8_t kmeReleased = 0;
inline constexpr uint8_t kmeLoggedIn = 1;
inline constexpr uint8_t kmeLoggedOut = 2;
inline constexpr uint8_t kmeClockedIn = 3;
inline constexpr uint8_t kmeClockedOut = 4;
inline constexpr uint8_t kmeLoggingOut = 5;

// Login, menu and controller events: the sender is going away; the receiver unsubscribes
// and drops its reference.
inline constexpr uint8_t keReleased = 0;

// Login fields.
inline constexpr uint8_t klfHotel = 0;
inline constexpr uint8_t klfDepartment = 1;
inline constexpr uint8_t klfUser = 2;
inline constexpr uint8_t klfPassword = 3;
inline constexpr uint8_t klfProject = 4;

// Reasons of a field change.
inline constexpr uint8_t kfrEntered = 0;
inline constexpr uint8_t kfrLeft = 1;
inline constexpr uint8_t kfrTextChanged = 2;
inline constexpr uint8_t kfrValueCommitted = 3;

// Menu items.
inline constexpr uint8_t kmiExit = 0;
inline constexpr uint8_t kmiClock = 1;      // the clock tile; it toggles
inline constexpr uint8_t kmiClockNoTile = 2; // the same as kmiClock, without a tile
inline constexpr uint8_t kmiContact = 3;
inline constexpr uint8_t kmiKeyboard = 4;
inline constexpr uint8_t kmiCustomRun = 5;  // tag: custom index 0 to 3
inline constexpr uint8_t kmiBooking = 6;
inline constexpr uint8_t kmiCashier = 7;
inline constexpr uint8_t kmiMarketing = 8;
inline constexpr uint8_t kmiManagement = 9;
inline constexpr uint8_t kmiHotelSetup = 10;
inline constexpr uint8_t kmiReports = 11;
inline constexpr uint8_t kmiNightAudit = 12;
inline constexpr uint8_t kmiNewVersion = 13;
inline constexpr uint8_t kmiService = 14;   // tag: service code
inline constexpr uint8_t kmiCustomEdit = 15; // tag: custom index
inline constexpr uint8_t kmiMail = 16;

// Key numbers are the original's virtual-key numbers (F2 is 113).
inline constexpr uint16_t VK_F1 = 112;
inline constexpr uint16_t VK_F2 = 113;

// An item list hands each key over in the item's object slot: the one place keys go in and
// come out (the slot is never dereferenced).
TObject *KestraneKeyToObject(int AKey);
int KestraneObjectToKey(const TObject *AObject);

// The launcher's own file version, "%d.%d.%d.%d (%s)": written by the model at its
// initialization, shown by the login frame.
QString KestraneFileVersion();
void SetKestraneFileVersion(const QString &AVersion);

// Programming errors of the launcher's modules go through one handler. The default handler
// stops the program in debug builds and ignores the failure otherwise; tests install their
// own to record it. Setting nullptr restores the default.
using TKestraneAssertHandler = void (*)(const char *AMessage);
void KestraneAssert(bool ACondition, const char *AMessage);
void SetKestraneAssertHandler(TKestraneAssertHandler AHandler);

// An owned object handed across modules; freed with its last reference.
template <class T>
class IAutoFree : public virtual IInterface
{
public:
    virtual T *Obj() = 0;
};

template <class T>
class TAutoFree final : public IAutoFree<T>
{
public:
    explicit TAutoFree(T *AObj) : FObj(AObj) {}

    T *Obj() override { return FObj.get(); }
    int _AddRef() override { return ++FRefCount; }
    int _Release() override
    {
        const int count = --FRefCount;
        if (count == 0)
            delete this;
        return count;
    }

private:
    ~TAutoFree() override = default;

    std::unique_ptr<T> FObj;
    std::atomic<int> FRefCount{0};
};

// A picture handed across modules (the original's bitmap).
using IAutoFreeBitmap = IAutoFree<QImage>;

class IKestraneApplication;
class IKestraneViewLogin;
class IKestraneViewMenu;
class IKestraneModel;
class IKestraneController;

class IKestraneModule : public virtual IInterface
{
public:
    virtual bool IsOwned() = 0;
    virtual void Initialize(IKestraneApplication *AApplication) = 0;
    virtual void Finalize() = 0;
};

class IKestraneViewModule : public virtual IKestraneModule
{
public:
    // The view's own widget (the form or frame itself).
    virtual QWidget *GetControl() = 0;
};

class IKestraneLoginNotification : public virtual IInterface
{
public:
    virtual void OnLoginEvent(IKestraneViewLogin *ALogin, uint8_t AEvent) = 0;
    virtual void OnLoginFieldChange(IKestraneViewLogin *ALogin, uint8_t AField, uint8_t AReason) = 0;
};

class IKestraneViewLogin : public virtual IKestraneViewModule
{
public:
    virtual void Subscribe(IKestraneLoginNotification *ASubscriber) = 0;
    virtual void Unsubscribe(IKestraneLoginNotification *ASubscriber) = 0;
    // A nested update lock; EndUpdate without a matching BeginUpdate is a programming error.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void SetWorkArea(const TRect &ARect) = 0;
    // Shows or hides the pin pad; answers whether it is now shown.
    virtual bool ShowKeyboard(bool AShow) = 0;
    virtual void SetUserMode(TKestraneLoginUserMode AMode) = 0;
    virtual void GetFieldText(uint8_t AField, QString &AText) = 0;
    virtual void SetFieldText(uint8_t AField, const QString &AText) = 0;
    // -1 when nothing is chosen.
    virtual int GetFieldKey(uint8_t AField) = 0;
    virtual void SetFieldKey(uint8_t AField, int AKey) = 0;
    // Copies the field's choices, each with its key in the object slot; answers whether
    // there are any.
    virtual bool GetFieldItems(uint8_t AField, TStrings *AItems) = 0;
    virtual void SetFieldItems(uint8_t AField, TStrings *AItems) = 0;
    // The project field (4) only.
    virtual void SetProjectItems(uint8_t AField, const TKestraneProjectItems &AItems) = 0;
    virtual bool HasFieldItems(uint8_t AField) = 0;
    virtual bool GetFieldEnabled(uint8_t AField) = 0;
    virtual void SetFieldEnabled(uint8_t AField, bool AEnabled) = 0;
    virtual bool GetFieldVisible(uint8_t AField) = 0;
    virtual void SetFieldVisible(uint8_t AField, bool AVisible) = 0;
    virtual bool FocusField(uint8_t AField, bool AOnlyEmpty) = 0;
    virtual bool FocusFirstField() = 0;
    // Appends one line to the information text.
    virtual void AddInfoLine(const QString &ALine, bool ACaretToStart) = 0;
};

class IKestraneMenuNotification : public virtual IInterface
{
public:
    virtual void OnMenuEvent(IKestraneViewMenu *AMenu, uint8_t AEvent) = 0;
    virtual void OnMenuItem(IKestraneViewMenu *AMenu, uint8_t AItem, int ATag) = 0;
    // Sent for every key the menu form receives, before the menu handles it; a subscriber
    // may clear the key.
    virtual void OnMenuKey(IKestraneViewMenu *AMenu, uint16_t &AKey, TShiftState AShift) = 0;
};

class IKestraneViewMenu : public virtual IKestraneViewModule
{
public:
    virtual void Subscribe(IKestraneMenuNotification *ASubscriber) = 0;
    virtual void Unsubscribe(IKestraneMenuNotification *ASubscriber) = 0;
    // The login view lives inside the menu form.
    virtual void GetLoginView(IntfPtr<IKestraneViewLogin> &ALogin) = 0;
    virtual bool GetItemChecked(uint8_t AItem) = 0;
    virtual void SetItemChecked(uint8_t AItem, bool AChecked) = 0;
    virtual bool GetItemEnabled(uint8_t AItem) = 0;
    virtual void SetItemEnabled(uint8_t AItem, bool AEnabled) = 0;
    // AItems: bit n is item code n (0 to 16).
    virtual void SetItemsEnabled(uint32_t AItems, bool AEnabled) = 0;
    // Custom tile 0 to 3, shown or hidden; index -1 when no custom tiles are stored.
    virtual void SetCustomItem(int AIndex, const QString &ATitle, bool AVisible, const QImage &AGlyph) = 0;
    // The tile's rectangle in the menu form's coordinates.
    virtual void GetItemRect(uint8_t AItem, TRect &ARect) = 0;
};

class IKestraneModelNotification : public virtual IInterface
{
public:
    virtual void OnModelEvent(IKestraneModel *AModel, uint8_t AEvent) = 0;
    virtual void OnModelChange(IKestraneModel *AModel, TKestraneModelChange AChange) = 0;
};

class IKestraneModel : public virtual IKestraneModule
{
public:
    virtual void Subscribe(IKestraneModelNotification *ASubscriber) = 0;
    virtual void Unsubscribe(IKestraneModelNotification *ASubscriber) = 0;
    virtual bool GetUseTimeRegistration() = 0;
    virtual bool IsUserCheckedIn(int AUserIdNumber) = 0;
    virtual bool IsLoginValid() = 0;
    virtual bool IsLoginValid(QString &AMessage) = 0;
    virtual bool ValidateModule(uint8_t AItem, bool AAsk) = 0;
    virtual bool ValidateModule(uint8_t AItem, QString &AMessage, bool AAsk) = 0;
    virtual bool IsMasterLogin() = 0;
    virtual bool GetClockedIn() = 0;
    virtual bool GetLoggedIn() = 0;
    virtual int GetDepartmentKey() = 0;
    virtual int GetHotelKey() = 0;
    virtual void GetPassword(QString &AText) = 0;
    virtual void GetUserName(QString &AText) = 0;
    virtual int GetUserKey() = 0;
    virtual int GetProjectKey() = 0;
    virtual void GetCountryCode(QString &ACode) = 0;
    virtual int GetCountryNumber() = 0;
    virtual uint8_t GetContactRegion() = 0;
    virtual void GetContactPicture(IntfPtr<IAutoFreeBitmap> &APicture) = 0;
    virtual void SetDepartmentKey(int AKey) = 0;
    virtual void SetHotelKey(int AKey) = 0;
    virtual void SetPassword(const QString &AText) = 0;
    virtual void SetUserName(const QString &AText) = 0;
    virtual void SetUserKey(int AKey) = 0;
    virtual void SetProjectKey(int AKey) = 0;
    virtual void ExecuteItem(uint8_t AItem) = 0;
    virtual void ExecuteServiceItem(uint8_t ACode) = 0;
    virtual void ExecuteCustomItem(int AIndex, bool AEdit) = 0;
    virtual void ToggleKeyboard() = 0;
    virtual TLoginState GetLoginState() = 0;
    virtual void Logout() = 0;
    virtual void Reconnect() = 0;
};

class IKestraneControllerNotification : public virtual IInterface
{
public:
    virtual void OnControllerEvent(IKestraneController *AController, uint8_t AEvent) = 0;
};

class IKestraneController : public virtual IKestraneModule
{
public:
    virtual void Subscribe(IKestraneControllerNotification *ASubscriber) = 0;
    virtual void Unsubscribe(IKestraneControllerNotification *ASubscriber) = 0;
};

class IKestraneApplicationNotification : public virtual IInterface
{
public:
    virtual void OnApplicationEvent(IKestraneApplication *AApplication, uint8_t AEvent) = 0;
};

class IKestraneApplication : public virtual IInterface
{
public:
    virtual void Subscribe(IKestraneApplicationNotification *ASubscriber) = 0;
    virtual void Unsubscribe(IKestraneApplicationNotification *ASubscriber) = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    virtual void Terminate() = 0;
    virtual void Reconnect() = 0;
    virtual void GetLogin(IntfPtr<IKestraneViewLogin> &ALogin) = 0;
    virtual void GetModel(IntfPtr<IKestraneModel> &AModel) = 0;
    virtual void GetMenu(IntfPtr<IKestraneViewMenu> &AMenu) = 0;
    virtual void GetWorkArea(bool AFromMenu, TRect &ARect) = 0;
    virtual TCommonGUIModule *GetCommonGUIModule() = 0;
};

template <class T>
class IKestraneObservableModule : public virtual IKestraneModule
{
public:
    virtual void Subscribe(T *ASubscriber) = 0;
    virtual void Unsubscribe(T *ASubscriber) = 0;
    virtual IntfPtr<T> GetSubscriber(int AIndex) = 0;
    virtual int GetSubscriberCount() = 0;
};

// Declared with the model.
class IKestraneModelInternal : public virtual IInterface
{
public:
    virtual void AddInfoLine(const QString &ALine, bool ACaretToStart) = 0;
};

// Builds the menu view inside AParent.
using TKestraneMenuViewFactory = void (*)(QWidget *AParent, IntfPtr<IKestraneViewMenu> &AMenu);

// Class operations of the launcher's modules; never instantiated.
class TKestraneSystem
{
public:
    TKestraneSystem() = delete;

    // The owner every creator of a launcher module passes: AMyself when OwnedModules is on,
    // else nil.
    static TComponent *Myself(TComponent *AMyself) { return OwnerOfModules(OwnedModules, AMyself); }
    // The decision behind Myself, for a given switch.
    static TComponent *OwnerOfModules(bool AOwnedModules, TComponent *AMyself)
    {
        return AOwnedModules ? AMyself : nullptr;
    }

    // The one menu-view factory: a later registration replaces an earlier one; unregistering
    // clears the slot only when it holds that same factory.
    static void RegisterMenuViewFactory(TKestraneMenuViewFactory AFactory);
    static void UnregisterMenuViewFactory(TKestraneMenuViewFactory AFactory);
    static TKestraneMenuViewFactory MenuViewFactory();
    // Calls the stored factory; an empty slot is a programming error.
    static void CreateMenuView(QWidget *AParent, IntfPtr<IKestraneViewMenu> &AMenu);
};
