/*
 * Exercises saving the state of a form's controls per user in the UISetting table and restoring
 * it, against a real embedded database. The fixture installs a login reader that returns its
 * m_login, so a test chooses the current user with LogIn and then creates a setting on the shared
 * form, which already loads once at creation. A save gathers the controls through a temporary ini
 * file into the user's row, and a load takes the same way back. A user without a row gets the row
 * of the hotel's default-settings user, and failing that the form's own callback runs. Because the
 * form outlives the settings made on it, tests clear its edit before checking what a load brings.
 */
#include "services/ui/UISetting.h"

#include "services/UISettingMX.h"
#include "services/ui/CaptionButton.h"
#include "services/ui/SlideToggle.h"

#include "framework/FileCL.h"

#include "platform/ui/Form.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"
#include "tests/services/RecordingLog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString Report = QStringLiteral("TFormGuests");

// A form with one control of each kept kind, and one that its settings keep out.
class TGuestForm : public TForm
{
    ORVANTA_CLASS(TGuestForm)
public:
    TGuestForm()
    {
        // This name is the default section prefix: the seeded row addresses the edit as
        // FormGuests.edName, so renaming the form would stop that row from matching.
        setObjectName(QStringLiteral("FormGuests"));
        resize(640, 480);
        // The layout has to exist before the first Add, which casts layout() to QVBoxLayout and
        // uses it without a null check.
        auto *layout = new QVBoxLayout(this);
        Edit = Add(new QLineEdit, "edName");
        Secret = Add(new QLineEdit, "edSecret");
        Memo = Add(new QPlainTextEdit, "meNote");
        Check = Add(new QCheckBox, "cbAll");
        Toggle = Add(new TSlideToggle, "tgActive");
        Group = Add(new QGroupBox, "rgOrder");
        auto *groupLayout = new QVBoxLayout(Group);
        // The loop takes each array slot by reference and fills it. The buttons get no object
        // names, since their state is kept as one value under the group rgOrder.
        for (QRadioButton *&button : Order)
            groupLayout->addWidget(button = new QRadioButton);
        Order[0]->setChecked(true);
        // Qt makes radio buttons exclusive among siblings of one parent. These two share a parent
        // of their own, so checking one of them leaves the Order buttons alone.
        auto *pair = new QWidget;
        auto *pairLayout = new QVBoxLayout(pair);
        // Passing false makes Add only name the button, because pairLayout places it instead of
        // the form's layout.
        pairLayout->addWidget(RadioA = Add(new QRadioButton, "rbA", false));
        pairLayout->addWidget(RadioB = Add(new QRadioButton, "rbB", false));
        RadioA->setChecked(true);
        layout->addWidget(pair);
        Splitter = Add(new QSplitter, "spMain");
        Splitter->addWidget(new QWidget);
        // The table is named by hand rather than through Add, because it belongs inside the
        // splitter and not directly in the form's layout.
        Table = new QTableView;
        Table->setObjectName(QStringLiteral("tvGuests"));
        // A column must exist before the header has a section 0, whose width the round trip test
        // changes and restores.
        Model.setColumnCount(2);
        // A Qt view does not take ownership of its model, so the form holds the model as a member.
        Table->setModel(&Model);
        Splitter->addWidget(Table);
        // Showing the form makes Qt lay it out, which gives the splitter a real width to divide
        // when a test calls setSizes.
        show();
    }

    // Names a widget, optionally appends it to the form's layout, and returns it with its own type
    // so that the constructor can assign it in one step.
    template<class T>
    T *Add(T *AWidget, const char *AName, bool AToLayout = true)
    {
        AWidget->setObjectName(QString::fromLatin1(AName));
        if (AToLayout)
            static_cast<QVBoxLayout *>(layout())->addWidget(AWidget);
        return AWidget;
    }

    // Apart from Model these are plain pointers to widgets that their Qt parents own and delete.
    QLineEdit *Edit, *Secret;
    QPlainTextEdit *Memo;
    QCheckBox *Check;
    TSlideToggle *Toggle;
    QGroupBox *Group;
    QRadioButton *Order[3];
    QRadioButton *RadioA, *RadioB;
    QSplitter *Splitter;
    QTableView *Table;
    QStandardItemModel Model;
};

// Keeps the secret edit out.
class TGuestSetting : public TUIsetting
{
public:
    using TUIsetting::TUIsetting;
    // Only ever clears AInclude, so for every control other than edSecret the decision passed in
    // stands.
    void IncludeControl(QWidget *AControl, bool &AInclude) override
    {
        if (AControl->objectName() == QStringLiteral("edSecret"))
            AInclude = false;
    }
};

// Layout settings on a real embedded database: user 3 (ugUser), user 4 (ugSupervisor), user 5
// (ugSupervisor, no rows of its own), hotel user 20 (type 7) of hotel 1, which is the
// default-settings user there, and user 21, a hotel user of hotel 2, which has none.
class UISettingTest : public TestDatabaseFixture
{
protected:
    UISettingTest() : TestDatabaseFixture({"UISetting", "Personel", "PersonelDepartmentsXtab", "Departments"})
    {
        // The groups and types here describe the staff rows only. The current login comes from
        // LogIn, whose arguments have to be kept in step with these rows by hand.
        m_database.Execute(QStringLiteral(
            "INSERT INTO Personel (UserIDNumber, UserIDCode, FirstName, LastName, PasswordHash, UserGroup, UserTypeNumber, "
            "ActivePerson, MarkAsDeleted) VALUES (3, 'ANN', 'Ann', 'B', 'x', 4, 1, 1, 0), (4, 'BOB', 'Bob', 'D', 'x', 2, 1, 1, 0), "
            "(5, 'CID', 'Cid', 'E', 'x', 2, 1, 1, 0), (20, 'HOTEL1', 'Hotel', 'One', 'x', 2, 7, 1, 0), "
            "(21, 'HOTEL2', 'Hotel', 'Two', 'x', 2, 7, 1, 0)"));
        m_database.Execute(QStringLiteral("INSERT INTO Departments (PK_Department, Name, HotelNumber, MarkAsDeleted) VALUES (1, 'One', 1, 0), (2, 'Two', 2, 0)"));
        // A hotel user reaches its hotel through a department: user 20 has department 1, which
        // lies in hotel 1, and user 21 has department 2 in hotel 2.
        m_database.Execute(QStringLiteral("INSERT INTO PersonelDepartmentsXtab (FK_Department, UserIDNumber) VALUES (1, 20), (2, 21)"));
        // The only row at the start of each test. Its text is recognisable, so finding it in the
        // edit proves that the default user's row was loaded.
        m_database.Execute(QStringLiteral(
            "INSERT INTO UISetting (Name, Setting, Type, UserIdNumber) VALUES ('TFormGuests', "
            "'[FormGuests.edName]\r\nText=\"from the hotel\"\r\n', 1, 20)"));
        // The reader returns m_login as it is at the time of each call, so a later LogIn also
        // reaches settings that already exist.
        TUISettingBase::SetLoginReader([this] { return m_login; });
        LogIn(4, 1, TUserGroup::ugSupervisor);
    }
    // The reader is static and holds this, so it has to be removed before the fixture's members
    // go; otherwise a later read would use a destroyed object.
    ~UISettingTest() override { TUISettingBase::SetLoginReader({}); }

    // Replaces the whole login and always marks it as logged in. A test for nobody logged in
    // assigns an empty m_login instead. An empty AGroup stands for a user without a staff row.
    void LogIn(int AUser, int AHotel, std::optional<TUserGroup> AGroup, TUserType AType = TUserType::utOrdinary)
    {
        m_login = {true, AUser, AHotel, AType, AGroup};
    }

    // Call LogIn first if the test needs another user, because creation already reads the login,
    // decides on the buttons and loads the controls.
    TGuestSetting *MakeSetting(bool AForce = false)
    {
        return TUISettingBase::Create<TGuestSetting>(m_form.Components(), Report, true, AForce);
    }

    // The cast yields the setting as plain text of at most 4000 characters. The list is empty when
    // the user has no row, so its size doubles as a row count.
    QStringList Rows(int AUser) const
    {
        return m_database.Column(QStringLiteral("SELECT CAST(Setting AS varchar(4000)) FROM UISetting WHERE UserIdNumber = %1")
                                     .arg(AUser));
    }

    // The file name the settings would have without their random part.
    QString FixedName(int AUser) const { return TFileCL::TempPath() + QString::number(AUser) + Report + QStringLiteral(".ini"); }

    TUISettingLogin m_login;
    TGuestForm m_form;
};

TEST_F(UISettingTest, ControlsRoundTripThroughTheTable)
{
    TGuestSetting *setting = MakeSetting();
    EXPECT_TRUE(setting->AllowUISetting());
    // The list follows the order in which the form adds its controls and lacks edSecret. The
    // splitter and the table are not in it either, though their sizes are restored below.
    EXPECT_EQ(setting->PropSave()->StandardControls,
              (QStringList{"edName", "meNote", "cbAll", "tgActive", "rgOrder", "rbA", "rbB"}));
    QStringList events;
    // Both callbacks are set after creation, so the load done there leaves no event. The save
    // writes 42 into section FormGuests_Own, and the read finds it there only if the custom
    // section travelled through the table with the rest.
    setting->OnSaveProperties = [&](TPropSaveFile &AFile, const QString &APrefix) {
        events << QStringLiteral("save ") + APrefix;
        AFile.IniFile().WriteString(APrefix + QStringLiteral("_Own"), QStringLiteral("Value"), QStringLiteral("42"));
    };
    setting->OnReadProperties = [&](TPropSaveFile &AFile, const QString &APrefix) {
        events << QStringLiteral("read ") + APrefix + u'=' + AFile.IniFile().ReadString(APrefix + QStringLiteral("_Own"), QStringLiteral("Value"), {});
    };

    // Each control gets a value that differs from its starting state, so a restored value cannot
    // be mistaken for the initial one.
    m_form.Edit->setText(QStringLiteral("Smith"));
    m_form.Secret->setText(QStringLiteral("kept out"));
    m_form.Memo->setPlainText(QStringLiteral("two\nlines"));
    m_form.Check->setChecked(true);
    m_form.Toggle->SetChecked(true);
    m_form.Order[2]->setChecked(true);
    m_form.RadioB->setChecked(true);
    m_form.Splitter->setSizes({200, 400});
    m_form.Table->horizontalHeader()->resizeSection(0, 150);
    // Qt may adjust requested splitter sizes to the space available, so the comparison uses what
    // the splitter reports and not 200 and 400.
    const QList<int> sizes = m_form.Splitter->sizes();
    setting->SaveUserSetting();
    ASSERT_EQ(Rows(4).size(), 1);
    EXPECT_FALSE(Rows(4).front().contains(QStringLiteral("kept out")));

    // Everything is moved away from the saved state, so only the load can bring it back. The
    // secret edit must keep "changed", which shows that the load leaves it alone too.
    m_form.Edit->clear();
    m_form.Secret->setText(QStringLiteral("changed"));
    m_form.Memo->clear();
    m_form.Check->setChecked(false);
    m_form.Toggle->SetChecked(false);
    m_form.Order[0]->setChecked(true);
    m_form.RadioA->setChecked(true);
    m_form.Splitter->setSizes({500, 100});
    m_form.Table->horizontalHeader()->resizeSection(0, 60);
    setting->LoadUserSetting();
    EXPECT_EQ(m_form.Edit->text(), "Smith");
    EXPECT_EQ(m_form.Secret->text(), "changed");
    EXPECT_EQ(m_form.Memo->toPlainText(), "two\nlines");
    EXPECT_TRUE(m_form.Check->isChecked());
    EXPECT_TRUE(m_form.Toggle->Checked());
    EXPECT_TRUE(m_form.Order[2]->isChecked());
    EXPECT_TRUE(m_form.RadioB->isChecked());
    EXPECT_EQ(m_form.Splitter->sizes(), sizes);
    EXPECT_EQ(m_form.Table->horizontalHeader()->sectionSize(0), 150);
    EXPECT_EQ(events, (QStringList{"save FormGuests", "read FormGuests=42"}));

    // Saving again updates the one row; with UseCustomName the report name is the prefix.
    setting->SetUseCustomName(true);
    setting->SaveUserSetting();
    EXPECT_EQ(Rows(4).size(), 1);
    EXPECT_EQ(events.last(), "save TFormGuests");
    // The custom name is switched off first, so the prefix checked here comes from the class name
    // alone, and not from the report name TFormGuests or the object name FormGuests.
    setting->SetUseCustomName(false);
    setting->SetUseClassName(true);
    EXPECT_EQ(setting->SectionPrefix(), "TGuestForm");
}

TEST_F(UISettingTest, DefaultsOfTheHotelsDefaultSettingsUser)
{
    // Counts the callback over all three blocks. It stays 0 while hotel 1's row serves, rises to 2
    // with the two loads for hotel 2, and reaches 3 with the hotel user's load. Each setting gets
    // the callback after its creation, so the loads at creation are not counted.
    int setComponents = 0;
    // User 5 has no row of its own: the hotel's default-settings user's serves.
    LogIn(5, 1, TUserGroup::ugSupervisor);
    {
        std::unique_ptr<TGuestSetting> setting(MakeSetting());
        EXPECT_EQ(setting->DefaultUserId(), 20);
        EXPECT_EQ(m_form.Edit->text(), "from the hotel") << "loaded at creation";
        m_form.Edit->clear();
        setting->OnSetFormComponents = [&] { ++setComponents; };
        setting->LoadUserSetting();
        EXPECT_EQ(m_form.Edit->text(), "from the hotel");
        m_form.Edit->clear();
        // Calls the handler directly with the button as sender, which shows that a click on it
        // leads to the same default row.
        setting->DefaultButton()->OnClick(setting->DefaultButton());
        EXPECT_EQ(m_form.Edit->text(), "from the hotel");
        EXPECT_EQ(setComponents, 0);
    }
    // Hotel 2 has no default-settings user with rows: the form sets its own components.
    LogIn(5, 2, TUserGroup::ugSupervisor);
    {
        std::unique_ptr<TGuestSetting> setting(MakeSetting());
        // Having a default-settings user is not enough: user 21 is found, but without a row there
        // is nothing to load.
        EXPECT_EQ(setting->DefaultUserId(), 21);
        setting->OnSetFormComponents = [&] { ++setComponents; };
        // The form still shows the hotel 1 text from the block above, so without this the check
        // for an empty edit would fail.
        m_form.Edit->clear();
        setting->LoadUserSetting();
        setting->LoadDefaults();
        EXPECT_EQ(setComponents, 2);
        EXPECT_TRUE(m_form.Edit->text().isEmpty());

        // The login moves to hotel 1: its default-settings user serves the next load.
        LogIn(5, 1, TUserGroup::ugSupervisor);
        setting->LoadDefaults();
        // The default user follows the current login and is not fixed at creation, where it was
        // 21.
        EXPECT_EQ(setting->DefaultUserId(), 20);
        EXPECT_EQ(m_form.Edit->text(), "from the hotel");
        LogIn(5, 2, TUserGroup::ugSupervisor);
    }
    // A hotel user's default button loads nothing.
    LogIn(20, 1, TUserGroup::ugSupervisor, TUserType::utHotel);
    {
        std::unique_ptr<TGuestSetting> setting(MakeSetting());
        m_form.Edit->clear();
        setting->OnSetFormComponents = [&] { ++setComponents; };
        // User 20 is the hotel's default-settings user and does have a row, yet the defaults do
        // not come from it: the callback runs and the edit stays empty.
        setting->LoadDefaults();
        EXPECT_EQ(setComponents, 3);
        EXPECT_TRUE(m_form.Edit->text().isEmpty());
    }
}

TEST_F(UISettingTest, AnOrdinaryUserGetsTheDefaultButtonAndSavesNothingUnlessForced)
{
    LogIn(3, 1, TUserGroup::ugUser);
    std::unique_ptr<TGuestSetting> setting(MakeSetting());
    EXPECT_FALSE(setting->AllowUISetting());
    EXPECT_EQ(setting->LoadButton(), nullptr);
    EXPECT_EQ(setting->SaveButton(), nullptr);
    ASSERT_NE(setting->DefaultButton(), nullptr);
    // With no load or save button beside it, the default button carries the separator width of 8
    // that the load button has when all three are present.
    EXPECT_EQ(setting->DefaultButton()->SeparatorWidth(), 8);
    setting->SaveUserSetting();
    EXPECT_TRUE(Rows(3).isEmpty());
    setting->LoadDefaultSetting();
    EXPECT_EQ(m_form.Edit->text(), "from the hotel") << "loaded at creation from the default user";
    // Forcing works on an existing setting and overrides the group: the same save that stored
    // nothing above now creates the row.
    setting->SetForceSaveUISetting(true);
    setting->SaveUserSetting();
    EXPECT_EQ(Rows(3).size(), 1);

    // A user without a staff row is no supervisor either.
    LogIn(77, 1, std::nullopt);
    std::unique_ptr<TGuestSetting> unknown(MakeSetting());
    EXPECT_FALSE(unknown->AllowUISetting());
}

// Settings belong to a user: with nobody logged in a forced save stores nothing (no row for
// user -1), and saving later for a user still works.
TEST_F(UISettingTest, WithNobodyLoggedInEvenAForcedSaveStoresNothing)
{
    // An empty login replaces the supervisor that the fixture logged in, and it has to be in place
    // before the setting is created.
    m_login = {};
    std::unique_ptr<TGuestSetting> setting(MakeSetting(true));
    m_form.Edit->setText(QStringLiteral("nobody's"));
    setting->SaveUserSetting();
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT COUNT(*) FROM UISetting WHERE UserIdNumber = -1")), QStringList{"0"});
    // The one remaining row is the fixture's row for user 20, so nothing was stored under any
    // other number either.
    EXPECT_EQ(m_database.Column(QStringLiteral("SELECT COUNT(*) FROM UISetting")), QStringList{"1"});
    EXPECT_FALSE(QFile::exists(FixedName(-1)));

    LogIn(3, 1, TUserGroup::ugUser);
    // This is the same setting object, still forced, so the refused save has not left it in a
    // state that blocks the next one.
    setting->SaveUserSetting();
    EXPECT_EQ(Rows(3).size(), 1);
}

TEST_F(UISettingTest, TheCaptionButtons)
{
    std::unique_ptr<TGuestSetting> setting(MakeSetting());
    const struct
    {
        TCaptionButton *button;
        int order;
        QChar sign;
        const char *hint;
        TMenuSeparators separators;
        int separatorWidth;
    } cases[] = {
        {setting->LoadButton(), 0, u'L', "Load your settings", {TMenuSeparator::seBefore, TMenuSeparator::seAfter}, 8},
        {setting->SaveButton(), 1, u'S', "Save your settings", {}, 0},
        {setting->DefaultButton(), 2, u'D', "Load default settings", {}, 0},
    };
    // Running position of the buttons. From 2, each adds its separator width and 34: the load
    // button is at 2 + 8 + 34 = 44, the save button at 78 and the default button at 112.
    int placement = 2;
    for (const auto &c : cases) {
        ASSERT_NE(c.button, nullptr) << c.hint;
        EXPECT_EQ(c.button->BtnOrder(), c.order) << c.hint;
        EXPECT_EQ(c.button->Sign(), c.sign);
        EXPECT_EQ(c.button->Hint(), c.hint);
        EXPECT_TRUE(c.button->ShowHint());
        EXPECT_TRUE(c.button->Visible());
        EXPECT_FALSE(c.button->SystemMenu().ApplyToMenu());
        EXPECT_EQ(c.button->SystemMenu().Position(), 0);
        EXPECT_TRUE(c.button->SystemMenu().Separators() == c.separators) << c.hint;
        EXPECT_EQ(c.button->SeparatorWidth(), c.separatorWidth);
        EXPECT_EQ(c.button->SignFont().Name, "Arial");
        EXPECT_EQ(c.button->SignFont().Height, -11);
        EXPECT_EQ(c.button->SignFont().Color, clBtnText);
        placement += c.separatorWidth + 34;
        EXPECT_EQ(c.button->PLACEMENT, placement) << c.hint;
    }
    setting->Invalidate();
    // The pointer is kept because the button stays alive when its setting is destroyed. The
    // setting has to clear the handler, or a later click would call into a deleted object.
    TCaptionButton *load = setting->LoadButton();
    EXPECT_TRUE(load->OnClick);
    setting.reset();
    EXPECT_FALSE(load->OnClick) << "a button that outlives its setting calls nothing";

    // A data module gets no buttons.
    TComponent module;
    module.SetName(QStringLiteral("Module"));
    // The module has a name of its own, yet the prefix is the report name. Even a forced setting
    // gets no buttons here.
    std::unique_ptr<TUIsetting> moduleSetting(TUISettingBase::Create<TUIsetting>(&module, Report, true, true));
    EXPECT_EQ(moduleSetting->DefaultButton(), nullptr);
    EXPECT_EQ(moduleSetting->SectionPrefix(), Report);
}

TEST_F(UISettingTest, TheTemporaryFileIsPrivateAndNeverLeftBehind)
{
    std::unique_ptr<TGuestSetting> setting(MakeSetting());
    const QString file = setting->FileName();
    EXPECT_TRUE(file.startsWith(TFileCL::TempPath()));
    EXPECT_NE(file, FixedName(4));
    // Both settings serve the same user and the same report at once, so only the random part of
    // the name keeps their files apart.
    std::unique_ptr<TGuestSetting> second(MakeSetting());
    EXPECT_NE(second->FileName(), file) << "two instances never meet";
    EXPECT_FALSE(QFile::exists(file)) << "after creation";
    setting->SaveUserSetting();
    EXPECT_FALSE(QFile::exists(file)) << "after a save";
    setting->LoadUserSetting();
    EXPECT_FALSE(QFile::exists(file)) << "after a load";

    // Without the table both fail; the file goes all the same, and the failed load is logged.
    m_database.Execute(QStringLiteral("DROP TABLE UISetting"));
    // The log is created just before the failing load, so its single line has to come from that
    // failure.
    TRecordingLog log;
    EXPECT_ANY_THROW(setting->LoadUserSetting());
    EXPECT_FALSE(QFile::exists(file)) << "after a failed load";
    ASSERT_EQ(log.Lines.size(), 1);
    // The line records False for the file's existence and True for its folder's, so a missing
    // folder can be ruled out as the cause.
    EXPECT_EQ(log.Lines.front(),
              QStringLiteral("TUISettingBase.LoadTheSettings  FFileName;LExists;LFolder;LFolderExists;TempPathNoCashe=%1;False;%2;True;%3")
                  .arg(file, QFileInfo(file).absolutePath(), TFileCL::TempPathNoCashe()));
    EXPECT_ANY_THROW(setting->SaveUserSetting());
    EXPECT_FALSE(QFile::exists(file)) << "after a failed save";
    EXPECT_FALSE(QFile::exists(FixedName(4)));
}

} // namespace
