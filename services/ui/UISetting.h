#pragma once

#include "services/UISettingFX.h"
#include "services/ui/CaptionButton.h"

#include "business/PersonnelTL.h"

#include "platform/core/Component.h"
#include "platform/ui/PropSave.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// What the layout settings read of the login.
struct TUISettingLogin
{
    bool LoggedIn = false;
    int32_t UserIDNumber = -1;
    int32_t HotelNumber = -1;
    TUserType UserType = TUserType::utNotDefined;
    // The user group of the user's row in the login's staff list; none when it has no row.
    std::optional<TUserGroup> StaffUserGroup;
};

// The base of the per-user layout settings: names the temporary settings file, finds the
// default-settings user (TPersonnelFX::GetDefaultUISettingUserId of the login's user and
// hotel), loads a UISetting row into the file, stores the file back into the table, and puts
// the caption buttons "L", "S" and "D" on its form (services/ui/CaptionButton.h).
//
// The owner is a form's components (TForm::Components(), the form being the "windowed
// control") or a component that is no widget (a data module). Make settings with Create, so
// that the overridden Initialize runs.
//
// The temporary file lies in the user's temporary folder (TFileCL::TempPath), named
// "<user number><report name>-<16 random hexadecimal digits>.ini": two instances of one
// program, and other users, never meet it. It lives only between loading a row and reading
// it, and between writing and storing; every path deletes it, and the destructor once more.
// Main thread only.
class TUISettingBase : public TComponent
{
    ORVANTA_CLASS(TUISettingBase)
public:
    ~TUISettingBase() override;

    // A setting of class T made with AArgs, then T's Initialize.
    template<class T, class... TArgs>
    static T *Create(TArgs &&...AArgs)
    {
        auto setting = std::make_unique<T>(std::forward<TArgs>(AArgs)...);
        setting->Initialize(setting->FType, setting->FLoadUserSettings);
        return setting.release();
    }

    // 1. AllowUISetting := false. 2. When somebody is logged in: true when the user's row in
    // the login's staff list is found and its group is not ugUser; the default-settings user
    // is looked up; with LoadUserSettings the user's row of type AType is loaded into the
    // file. 3. On a form: with AllowUISetting a load ("L") and a save ("S") caption button,
    // and always a default button ("D").
    virtual void Initialize(TUISettingType AType, bool LoadUserSettings);
    // Stores the settings for the user and type.
    virtual void StoreSettings(int32_t AUserIdNumber, TUISettingType AType) = 0;

    bool AllowUISetting() const { return FAllowUISetting; }
    QString ReportName() const { return FReportName; }
    // The temporary file's full name (empty until it is first needed).
    QString FileName() const { return FFileName; }
    int32_t DefaultUserId() const { return FDefaultUserId; }
    // The form the setting works on; none for a data module.
    QWidget *OwnerForm() const { return FOwnerForm; }
    TCaptionButton *LoadButton() const { return FLoadButton; }
    TCaptionButton *SaveButton() const { return FSaveButton; }
    TCaptionButton *DefaultButton() const { return FDefaultButton; }

    // Repaints the caption buttons.
    void Invalidate();

    // The login as the settings read it: the login service's picture of the login (TLoginSMX,
    // read without the sign-in dialog) and the user group of the user's row in its staff list
    // (none when the user has no row there, as the service login has not). A test may replace
    // the reader (null restores it).
    static TUISettingLogin ReadLogin();
    static void SetLoginReader(std::function<TUISettingLogin()> AReader);

protected:
    TUISettingBase(TComponent *AOwner, const QString &AReportName, TUISettingType AType, bool LoadUserSettings);

    // Writes the row of AUserIdNumber, the report name and AType into the temporary file,
    // else the default-settings user's; false when neither has one. A failure is logged in
    // the process log ("TUISettingBase.LoadTheSettings" with the file, whether it exists,
    // its folder, whether that exists, and the temporary folder) and raised.
    bool LoadTheSettings(int32_t AUserIdNumber, TUISettingType AType);
    // Stores the temporary file for the user and type in a state of its own ("<class
    // name>.SaveUISetting", with a transaction), committed on every way out; an error is
    // raised after the commit.
    void StoreTheSettings(int32_t AUserIdNumber, TUISettingType AType);
    // Looks the default-settings user up (again).
    virtual void FindDefaultUserId(const TUISettingLogin &ALogin);
    void DeleteTempFile() const;
    // Names the temporary file for AUserIdNumber when it has no name yet.
    void EnsureFileName(int32_t AUserIdNumber);

    bool FAllowUISetting = false;
    QString FReportName;
    QString FFileName;
    int32_t FDefaultUserId = -1;
    QPointer<QWidget> FOwnerForm;
    QPointer<TCaptionButton> FLoadButton, FSaveButton, FDefaultButton;
    TUISettingType FType;
    bool FLoadUserSettings;
};

// The per-user layout settings of a form or a data module: the settings file in memory, bound
// to the control-state store (platform/ui/PropSave.h) of the owner, loaded from and saved to
// the logged-in user's UISetting row of the report name. The form's standard controls (named
// edits, memos, check boxes, slide toggles, radio groups and radio buttons found among its
// children, that IncludeControl keeps), its splitters and column widths are kept; the read
// and save events add the owner's own values under the section prefix: the store's key
// (the form's name, or class name with UseClassName) on a form unless UseCustomName, else
// the report name.
class TUIsetting : public TUISettingBase
{
    ORVANTA_CLASS(TUIsetting)
public:
    using TPropertiesEvent = TPropSave::TPropertiesEvent;

    TUIsetting(TComponent *AOwner, const QString &AReportName, bool LoadUserSettings, bool ForceSaveUISetting);
    ~TUIsetting() override;

    // The base set-up, then the file object loaded from the temporary file, the store on the
    // owner (no form position; control positions with a minimum of 30 pixels; reading and
    // saving only when asked), its list of standard controls, the temporary file deleted,
    // the buttons' clicks, and the properties read (read event with the store's key).
    void Initialize(TUISettingType AType, bool LoadUserSettings) override;
    // Only with AllowUISetting or ForceSaveUISetting: the save event, the file object
    // written to the temporary file, stored, and the temporary file deleted (also after an
    // error, which is raised).
    void StoreSettings(int32_t AUserIdNumber, TUISettingType AType) override;
    // Whether AControl is one of the standard controls; true here.
    virtual void IncludeControl(QWidget *AControl, bool &AInclude);

    // Loads the logged-in user's row (type 1), else the default-settings user's, into the
    // controls and runs the read event; with neither (or nobody logged in) OnSetFormComponents.
    void LoadUserSetting();
    // The store writes the controls into the file object, then StoreSettings(logged-in
    // user, 1); with nobody logged in nothing is saved.
    void SaveUserSetting();
    // LoadUserSetting when AllowUISetting; otherwise nothing.
    void LoadDefaultSetting();
    // The default button: when nobody is logged in or the user's type is not utHotel, the
    // default-settings user's row (type 1) into the controls and the read event; otherwise,
    // or without a row, OnSetFormComponents.
    void LoadDefaults();

    bool UseClassName() const { return FUseClassName; }
    void SetUseClassName(bool AValue);
    bool UseCustomName() const { return FUseCustomName; }
    void SetUseCustomName(bool AValue) { FUseCustomName = AValue; }
    bool ForceSaveUISetting() const { return FForceSaveUISetting; }
    void SetForceSaveUISetting(bool AValue) { FForceSaveUISetting = AValue; }

    TPropSaveFile *PropSaveFile() const { return FPropSaveFile; }
    TPropSave *PropSave() const { return FPropSave.get(); }
    // The prefix handed to the read and save events.
    QString SectionPrefix() const;

    std::function<void()> OnSetFormComponents;
    TPropertiesEvent OnReadProperties;
    TPropertiesEvent OnSaveProperties;

protected:
    // Serves the cached default-settings user while the login user (or nobody) and the hotel
    // are unchanged; looks it up again when it is -1. Each load asks it first.
    void FindDefaultUserId(const TUISettingLogin &ALogin) override;

private:
    // Loads the temporary file into the file object, deletes it, reads the controls and runs
    // the read event with APrefix.
    void ReadLoaded(const QString &APrefix);

    int32_t FLoginUser = -1;
    int32_t FLoginHotel = -1;
    bool FCacheValid = false;
    bool FForceSaveUISetting;
    bool FUseClassName = false;
    bool FUseCustomName = false;
    TPropSaveFile *FPropSaveFile = nullptr;
    std::unique_ptr<TPropSave> FPropSave;
};
