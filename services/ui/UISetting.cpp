/*
 * Loads and saves a form's control settings per user and report, passing them through a temporary
 * ini file. TUISettingBase finds the login, names the file, moves its content through TUISettingMX
 * and creates the caption buttons; TUIsetting connects those buttons and copies values between the
 * file and the controls with FPropSave. Initialize has to run before the other loads and saves,
 * since it creates FPropSaveFile and FPropSave. A load tries the user's own settings, then those
 * of the default user, and otherwise leaves the form to OnSetFormComponents. The temporary file is
 * deleted after use, also when a step throws.
 */
#include "services/ui/UISetting.h"

#include "services/LoginSMX.h"
#include "services/UISettingMX.h"
#include "services/ui/CaptionButton.h"

#include "business/PersonnelFX.h"
#include "framework/FileCL.h"
#include "framework/FileLog.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/Form.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

std::function<TUISettingLogin()> &LoginReader()
{
    // An empty function means that no reader is set, and ReadLogin then asks the login service.
    static std::function<TUISettingLogin()> reader;
    return reader;
}

// The login as the login service tells it: its picture of the login (read without the
// sign-in dialog) and the group of the user's row in its staff list.
TUISettingLogin ReadInstalledLogin()
{
    TUISettingLogin login;
    TLoginSMX *service = GetLoginSMX();
    // One snapshot supplies the fields below, so they belong to the same login.
    const TLoginSMX::TSnapshot snapshot = service->Snapshot();
    login.LoggedIn = snapshot.SignedIn;
    if (!login.LoggedIn)
        return login;
    login.UserIDNumber = snapshot.UserId;
    login.HotelNumber = snapshot.HotelNumber;
    login.UserType = snapshot.UserType;
    TDataSet *staff = service->Staff()->Client();
    // Without a row for the user StaffUserGroup stays unset, and Initialize then gives no right to
    // load and save settings.
    if (staff->Locate(QStringLiteral("UserIdNumber"), Variant(snapshot.UserId)))
        login.StaffUserGroup = static_cast<TUserGroup>(staff->FieldByName(QStringLiteral("UserGroup"))->AsInteger());
    return login;
}

// The form whose components own AOwner's setting; none for a data module.
QWidget *FormOf(TComponent *AOwner)
{
    // A null owner also ends in nullptr, because dynamic_cast passes null through.
    if (auto *components = dynamic_cast<TFormComponents *>(AOwner))
        return components->Widget();
    return nullptr;
}

// The form's class name, as the key of its control states counts it.
QString FormClassName(QWidget *AForm)
{
    // A form that is not a TObject falls back to the class name in Qt's meta object.
    if (auto *object = dynamic_cast<TObject *>(AForm))
        return object->ClassName();
    return QString::fromLatin1(AForm->metaObject()->className());
}

} // namespace

// ---- TUISettingBase -----------------------------------------------------------------------

TUISettingLogin TUISettingBase::ReadLogin()
{
    if (const auto &reader = LoginReader())
        return reader();
    return ReadInstalledLogin();
}

void TUISettingBase::SetLoginReader(std::function<TUISettingLogin()> AReader)
{
    // Setting an empty function brings back the login service as the source.
    LoginReader() = std::move(AReader);
}

// Only stores its arguments; login, buttons and file name wait for Initialize.
TUISettingBase::TUISettingBase(TComponent *AOwner, const QString &AReportName, TUISettingType AType,
                               bool LoadUserSettings)
    : TComponent(AOwner), FReportName(AReportName), FOwnerForm(FormOf(AOwner)), FType(AType),
      FLoadUserSettings(LoadUserSettings)
{
}

TUISettingBase::~TUISettingBase()
{
    // The buttons stay with the form; their clicks no longer reach this setting.
    for (TCaptionButton *button : {FLoadButton.data(), FSaveButton.data(), FDefaultButton.data()})
        if (button)
            button->OnClick = nullptr;
    DeleteTempFile();
}

void TUISettingBase::DeleteTempFile() const
{
    // The name is empty until EnsureFileName has run. It is kept after the deletion, so the next
    // load or save uses the same path again.
    if (!FFileName.isEmpty())
        QFile::remove(FFileName);
}

void TUISettingBase::FindDefaultUserId(const TUISettingLogin &ALogin)
{
    FDefaultUserId = TPersonnelFX::GetDefaultUISettingUserId(ALogin.UserIDNumber, ALogin.HotelNumber);
}

void TUISettingBase::Initialize(TUISettingType AType, bool LoadUserSettings)
{
    // Starts from no permission, so a repeated call without a login does not keep the earlier
    // answer.
    FAllowUISetting = false;
    const TUISettingLogin login = ReadLogin();
    if (login.LoggedIn) {
        // Needs a known staff group other than ugUser.
        FAllowUISetting = login.StaffUserGroup && *login.StaffUserGroup != TUserGroup::ugUser;
        // Must come before the load, which falls back to FDefaultUserId when the user has no
        // settings.
        FindDefaultUserId(login);
        EnsureFileName(login.UserIDNumber);
        if (LoadUserSettings)
            LoadTheSettings(login.UserIDNumber, AType);
    }
    // A data module has no window to carry caption buttons.
    if (!FOwnerForm)
        return;

    // Holds what differs between the three buttons; the lambda below sets what they share.
    struct TButtonSetup
    {
        TBtnOrder order;
        const char *hint;
        QChar sign;
        TMenuSeparators separators;
        std::optional<uint8_t> separatorWidth;
    };
    const auto make = [this](const TButtonSetup &ASetup) {
        auto *button = new TCaptionButton(FOwnerForm);
        button->SetBtnOrder(ASetup.order);
        button->SetShowHint(true);
        button->SetHint(QString::fromLatin1(ASetup.hint));
        TFont font;
        font.Charset = DEFAULT_CHARSET;
        font.Color = clBtnText;
        font.Height = -11;
        font.Name = QStringLiteral("Arial");
        font.Style = {};
        button->SetSignFont(font);
        button->SetSign(ASetup.sign);
        button->SystemMenu().SetApplyToMenu(false);
        button->SystemMenu().SetPosition(0);
        button->SystemMenu().SetSeparators(ASetup.separators);
        // Without a value the button keeps its own separator width.
        if (ASetup.separatorWidth)
            button->SetSeparatorWidth(*ASetup.separatorWidth);
        button->SetVisible(true);
        button->FormRecreate();
        return button;
    };
    if (FAllowUISetting) {
        FLoadButton = make({0, "Load your settings", u'L',
                            TMenuSeparators{TMenuSeparator::seBefore, TMenuSeparator::seAfter}, 8});
        FSaveButton = make({1, "Save your settings", u'S', {}, std::nullopt});
    }
    // This button exists whatever the user's rights. It gets the separator width of 8 only when it
    // stands alone, since otherwise the load button carries it.
    FDefaultButton = make({2, "Load default settings", u'D', {},
                           FAllowUISetting ? std::nullopt : std::optional<uint8_t>(8)});
}

void TUISettingBase::EnsureFileName(int32_t AUserIdNumber)
{
    // The name is chosen once per object and stays the same even if another user logs in later.
    if (!FFileName.isEmpty())
        return;
    // For user 42, report "Rooms" and the random number 0x1a the name is
    // "42Rooms-000000000000001a.ini" behind the temp path. The random part keeps two settings of
    // the same user and report from sharing a file.
    FFileName = TFileCL::TempPath() + QString::number(AUserIdNumber) + FReportName + u'-'
        + QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0') + QStringLiteral(".ini");
}

// Returns false when neither the user nor the default user has settings; callers then apply the
// form's own defaults.
bool TUISettingBase::LoadTheSettings(int32_t AUserIdNumber, TUISettingType AType)
{
    try {
        if (TUISettingMX::LoadIniFile(FFileName, FReportName, AUserIdNumber, AType))
            return true;
        // An id of 0 or less means there is no default user to fall back to.
        return FDefaultUserId > 0 && TUISettingMX::LoadIniFile(FFileName, FReportName, FDefaultUserId, AType);
    } catch (...) {
        // Records the state of file and folder for the log and then passes the same exception on;
        // without a log it is just passed on.
        if (auto log = SilentLog()) {
            const QFileInfo file(FFileName);
            const QString folder = file.absolutePath();
            QString tempPath;
            // Asking for the temp path can fail as well. Its message is logged in place of the
            // path, so that this second error does not replace the first.
            try {
                tempPath = TFileCL::TempPathNoCashe();
            } catch (const Exception &E) {
                tempPath = E.Message();
            }
            log->Add(TLogEntryType::letError, QStringLiteral("TUISettingBase.LoadTheSettings"), QString(),
                     QStringLiteral("FFileName;LExists;LFolder;LFolderExists;TempPathNoCashe"),
                     {FFileName, file.exists(), folder, QDir(folder).exists(), tempPath}, TParamPrintStyle::ppsBasic2);
        }
        throw;
    }
}

void TUISettingBase::StoreTheSettings(int32_t AUserIdNumber, TUISettingType AType)
{
    // Each way out of this method ends the state with one Drop.
    const TXState state = TXState::Get(ClassName() + QStringLiteral(".SaveUISetting"));
    try {
        TUISettingMX::SaveIniFile(state, FFileName, FReportName, AUserIdNumber, AType);
    } catch (...) {
        // The failed update changed nothing; the transaction is committed all the same.
        TXState::Drop(state, true);
        throw;
    }
    TXState::Drop(state, true);
}

void TUISettingBase::Invalidate()
{
    for (TCaptionButton *button : {FLoadButton.data(), FSaveButton.data(), FDefaultButton.data()})
        if (button)
            button->RefreshButton();
}

// ---- TUIsetting ---------------------------------------------------------------------------

TUIsetting::TUIsetting(TComponent *AOwner, const QString &AReportName, bool LoadUserSettings, bool ForceSaveUISetting)
    : TUISettingBase(AOwner, AReportName, TUISettingType::uistZivaIniFile, LoadUserSettings),
      FForceSaveUISetting(ForceSaveUISetting)
{
}

TUIsetting::~TUIsetting() = default;

void TUIsetting::SetUseClassName(bool AValue)
{
    FUseClassName = AValue;
    // Before Initialize there is no FPropSave yet; the stored value is passed to it there.
    if (FPropSave)
        FPropSave->SetUseClassName(AValue);
}

QString TUIsetting::SectionPrefix() const
{
    // Settings of a form are filed under FPropSave's key. A custom name, a data module or a call
    // before Initialize leads to the report name instead.
    return FOwnerForm && !FUseCustomName && FPropSave ? FPropSave->Key() : FReportName;
}

void TUIsetting::FindDefaultUserId(const TUISettingLogin &ALogin)
{
    const int32_t user = ALogin.LoggedIn ? ALogin.UserIDNumber : -1;
    // Spares the lookup while user and hotel are unchanged. A stored result of -1 is not trusted
    // and is looked up again.
    if (FCacheValid && user == FLoginUser && ALogin.HotelNumber == FLoginHotel && FDefaultUserId != -1)
        return;
    TUISettingBase::FindDefaultUserId(ALogin);
    // Written after the lookup, so an exception there does not mark the new login as known.
    FLoginUser = user;
    FLoginHotel = ALogin.HotelNumber;
    FCacheValid = true;
}

void TUIsetting::Initialize(TUISettingType AType, bool LoadUserSettings)
{
    // The base call comes first because it names the temporary file, may fill it and creates the
    // buttons that are connected below.
    TUISettingBase::Initialize(AType, LoadUserSettings);
    FPropSaveFile = new TPropSaveFile(this);
    FPropSaveFile->LoadFromFile(FFileName);

    if (FOwnerForm) {
        FPropSave = std::make_unique<TPropSave>(FOwnerForm.data());
        FPropSave->SetOwnerClassName(FormClassName(FOwnerForm));
    } else {
        FPropSave = std::make_unique<TPropSave>(Owner());
    }
    FPropSave->SetUseClassName(FUseClassName);
    FPropSave->SetFileObject(FPropSaveFile);
    FPropSave->SaveFormPosition = false;
    FPropSave->LimitFormToScreen = true;
    FPropSave->ControlPositions = true;
    FPropSave->LimitRect = QRect();
    FPropSave->MinWidth = 30;
    FPropSave->MinHeight = 30;
    FPropSave->StandardControlsEnabled = true;
    FPropSave->Events = TPropSaveEvents::pseNone;
    // Looks up OnReadProperties at the moment of reading, so a handler assigned after Initialize
    // serves later loads.
    FPropSave->OnReadProperties = [this](TPropSaveFile &AFile, const QString &APrefix) {
        if (OnReadProperties)
            OnReadProperties(AFile, APrefix);
    };
    // StoreSettings runs the save event itself, after the store has written the controls.
    FPropSave->OnSaveProperties = nullptr;

    if (FOwnerForm) {
        for (QWidget *control : FOwnerForm->findChildren<QWidget *>()) {
            // Controls are listed by object name, so one without a name could not be found again.
            if (control->objectName().isEmpty() || !TPropSave::IsStandardControl(control))
                continue;
            // Controls are taken in unless IncludeControl clears the flag.
            bool include = true;
            IncludeControl(control, include);
            if (include)
                FPropSave->StandardControls << control->objectName();
        }
    }
    // The content now sits in FPropSaveFile, so the file on disk is no longer needed.
    DeleteTempFile();

    if (FOwnerForm) {
        // The handlers capture this, which is why the destructor of the base clears them.
        if (FLoadButton)
            FLoadButton->OnClick = [this](TCustomCaptionButton *) { LoadUserSetting(); };
        if (FSaveButton)
            FSaveButton->OnClick = [this](TCustomCaptionButton *) { SaveUserSetting(); };
        if (FDefaultButton)
            FDefaultButton->OnClick = [this](TCustomCaptionButton *) { LoadDefaults(); };
    }
    // Comes last because the options, the control list and the read handler must be in place
    // before values reach the controls.
    FPropSave->ReadProperties(FPropSave->Key());
}

// Leaves the flag as it is, so by default the named standard controls are included.
void TUIsetting::IncludeControl(QWidget *, bool &)
{
}

// Takes a freshly loaded file into memory, deletes it and applies its values. The deletion comes
// before ReadProperties, so an error while applying leaves no file behind.
void TUIsetting::ReadLoaded(const QString &APrefix)
{
    try {
        FPropSaveFile->LoadFromFile(FFileName);
    } catch (...) {
        DeleteTempFile();
        throw;
    }
    DeleteTempFile();
    FPropSave->ReadProperties(APrefix);
}

// Does not test FAllowUISetting itself; LoadDefaultSetting is the entry that does.
void TUIsetting::LoadUserSetting()
{
    const TUISettingLogin login = ReadLogin();
    bool loaded = false;
    if (login.LoggedIn) {
        // The login may have changed since Initialize, so the default user is brought up to date
        // before the load can fall back to it.
        FindDefaultUserId(login);
        EnsureFileName(login.UserIDNumber);
        try {
            loaded = LoadTheSettings(login.UserIDNumber, TUISettingType::uistZivaIniFile);
        } catch (...) {
            DeleteTempFile();
            throw;
        }
    }
    // Nobody logged in and no settings found are treated alike: the form sets up its components
    // itself.
    if (loaded)
        ReadLoaded(SectionPrefix());
    else if (OnSetFormComponents)
        OnSetFormComponents();
}

void TUIsetting::LoadDefaults()
{
    const TUISettingLogin login = ReadLogin();
    bool loaded = false;
    // A logged-in user of type utHotel gets no stored defaults and goes straight to
    // OnSetFormComponents. With nobody logged in, the default user found earlier is used if there
    // is one.
    if (!login.LoggedIn || login.UserType != TUserType::utHotel) {
        if (login.LoggedIn)
            FindDefaultUserId(login);
        EnsureFileName(login.UserIDNumber);
        try {
            // Asks for the default user's settings directly, without trying the user's own first
            // as LoadTheSettings does.
            loaded = FDefaultUserId > 0 && !FFileName.isEmpty()
                && TUISettingMX::LoadIniFile(FFileName, FReportName, FDefaultUserId, TUISettingType::uistZivaIniFile);
        } catch (...) {
            DeleteTempFile();
            throw;
        }
    }
    if (loaded)
        ReadLoaded(SectionPrefix());
    else if (OnSetFormComponents)
        OnSetFormComponents();
}

void TUIsetting::SaveUserSetting()
{
    const TUISettingLogin login = ReadLogin();
    // Settings belong to a user: with nobody logged in there is no row to save to (not even
    // with ForceSaveUISetting).
    if (!login.LoggedIn)
        return;
    // Writes the controls to FPropSaveFile in memory; StoreSettings then lets OnSaveProperties add
    // to it and sends the result off. If StoreSettings refuses for lack of permission, the values
    // stay in memory only.
    FPropSave->SaveProperties(SectionPrefix());
    StoreSettings(login.UserIDNumber, TUISettingType::uistZivaIniFile);
}

void TUIsetting::LoadDefaultSetting()
{
    if (FAllowUISetting)
        LoadUserSetting();
}

void TUIsetting::StoreSettings(int32_t AUserIdNumber, TUISettingType AType)
{
    // Either flag is enough: FForceSaveUISetting lets a save through for users without the right.
    if (!FAllowUISetting && !FForceSaveUISetting)
        return;
    EnsureFileName(AUserIdNumber);
    try {
        // Has to run before SaveToFile, otherwise what the handler adds would be missing from the
        // stored settings.
        if (OnSaveProperties)
            OnSaveProperties(*FPropSaveFile, SectionPrefix());
        FPropSaveFile->SaveToFile(FFileName);
        StoreTheSettings(AUserIdNumber, AType);
    } catch (...) {
        DeleteTempFile();
        throw;
    }
    DeleteTempFile();
}
