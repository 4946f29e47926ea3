/*
 * Runs the GUI module that keeps a main form's placement and its typed variables, checking both
 * the values read back and the ini text written to the UISetting row. The usual path is to store a
 * text or let SaveUi write one, then build a new module with MakeModule, because a module reads
 * its row once. The login and desktop size readers are static hooks that the fixture installs
 * before a module exists and clears afterwards. Placement sections are named after the desktop
 * size; the variables section is shared by all sizes.
 */
#include "services/ui/CommonGUIModule.h"

#include "services/ui/UISetting.h"

#include "framework/ui/FormCL.h"

#include "platform/core/FormatSettings.h"
#include "platform/ui/PropSave.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

// The common GUI module of user 4 (a supervisor) on a real embedded database, with a main
// form and a desktop size the test chooses.
class CommonGUIModuleTest : public TestDatabaseFixture
{
protected:
    // The login hook fixes the user number at 4, the same number that Stored and Store use in
    // their SQL. The desktop hook captures the fixture and reads m_desktop at each call, so a test
    // changes the desktop size by assigning the member.
    CommonGUIModuleTest() : TestDatabaseFixture({"UISetting", "Personel", "PersonelDepartmentsXtab", "Departments"})
    {
        TUISettingBase::SetLoginReader([] { return TUISettingLogin{true, 4, 1, TUserType::utOrdinary, TUserGroup::ugSupervisor}; });
        TCommonGUIModule::SetDesktopSizeReader([this] { return m_desktop; });
        m_previousMain = TTForm::MainForm();
        m_main.setGeometry(100, 120, 500, 400);
        m_main.show();
        TTForm::SetMainForm(&m_main);
    }
    ~CommonGUIModuleTest() override
    {
        // The main form pointer and the desktop hook both refer to this fixture, and they outlive
        // it. They are put back here, while m_main still exists, since members are destroyed after
        // this body has run.
        TTForm::SetMainForm(m_previousMain);
        TCommonGUIModule::SetDesktopSizeReader({});
        TUISettingBase::SetLoginReader({});
    }

    std::unique_ptr<TCommonGUIModule> MakeModule()
    {
        auto module = std::make_unique<TCommonGUIModule>();
        // Must equal the Name used by Stored and Store, or the module and the tests would work on
        // different rows.
        module->SetFormName(QStringLiteral("KESTRANE"));
        return module;
    }

    // The stored settings file of user 4.
    QString Stored() const
    {
        // A missing row gives a null string, in which contains() finds nothing, so checks for an
        // absent section also pass when no row was written.
        const QStringList rows = m_database.Column(
            QStringLiteral("SELECT CAST(Setting AS varchar(4000)) FROM UISetting WHERE UserIdNumber = 4 AND Name = 'KESTRANE'"));
        return rows.isEmpty() ? QString() : rows.front();
    }

    void Store(const QString &AText)
    {
        // The old rows go first, so exactly one row is left for the module to find. The text is
        // put into the SQL literal as it is and therefore must not contain a single quote.
        m_database.Execute(QStringLiteral("DELETE FROM UISetting"));
        m_database.Execute(QStringLiteral("INSERT INTO UISetting (Name, Setting, Type, UserIdNumber) VALUES ('KESTRANE', '%1', 1, 4)")
                               .arg(AText));
    }

    QSize m_desktop{1280, 1024};
    QWidget m_main;
    QWidget *m_previousMain = nullptr;
};

TEST_F(CommonGUIModuleTest, VariablesAsStored)
{
    // With a decimal comma in force, the stored "5:1,5" has to read as 1.5. The settings stay in
    // force to the end of the test, because the writing half below depends on them too.
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    TScopedFormatSettings scoped(comma);
    Store(QStringLiteral("[KESTRANE_Kestrane_Variables]\r\nBool=11:True\r\nLower=11:true\r\nNo=11:Yes\r\nInt=3:42\r\n"
                         "Float=5:1,5\r\nPlain=text\r\nOdd=x:abc\r\nLead=:5\r\nEmpty=3:\r\nSmall=2:abc\r\nShort=16:7\r\n"
                         "Big=20:5000000000\r\nU64=21:abc\r\nDate=7:1,25\r\n"));
    auto module = MakeModule();
    // A value is stored as type number, colon, text. Without a colon the whole text is the value,
    // a prefix that is no number is dropped ("x:abc" gives "abc"), and a leading colon stays part
    // of the text. Boolean text other than True in some letter case is false, integer text that is
    // no number gives 0, and 5000000000 does not fit 32 bits and so comes back as varInt64. An
    // empty text after the colon reads like a missing name.
    const struct
    {
        const char *name;
        Variant expected;
        TVarType type;
    } cases[] = {
        {"Bool", Variant(true), varBoolean},       {"Lower", Variant(true), varBoolean},
        {"No", Variant(false), varBoolean},        {"Int", Variant(42), varInteger},
        {"Float", Variant(1.5), varDouble},        {"Plain", Variant(QStringLiteral("text")), varUString},
        {"Odd", Variant(QStringLiteral("abc")), varUString}, {"Lead", Variant(QStringLiteral(":5")), varUString},
        {"Empty", Variant(), varEmpty},            {"Small", Variant(0), varInteger},
        {"Short", Variant(7), varInteger},         {"Big", Variant(int64_t(5000000000)), varInt64},
        {"U64", Variant(0), varInteger},           {"Date", Variant(QStringLiteral("1,25")), varUString},
        {"Missing", Variant(), varEmpty},
    };
    for (const auto &c : cases) {
        const Variant value = module->GetVariable(QString::fromLatin1(c.name));
        EXPECT_EQ(VarType(value), c.type) << c.name;
        if (c.type != varEmpty) {
            EXPECT_TRUE(value == c.expected) << c.name << " " << qPrintable(VarToStr(value));
        }
    }
    ASSERT_NE(module->UISetting(), nullptr) << "GetVariable read first";

    module->SetVariable(QStringLiteral("Flag"), Variant(true));
    EXPECT_EQ(module->Variables()->Values(QStringLiteral("Flag")), "11:True");
    module->SetVariable(QStringLiteral("Ratio"), Variant(2.25));
    // The type prefix comes from the Variant and the text follows the format settings, so 2.25 is
    // written with a comma.
    EXPECT_EQ(module->Variables()->Values(QStringLiteral("Ratio")), "5:2,25");
    module->SetVariable(QStringLiteral("Name"), Variant(QStringLiteral("Ann")));
    EXPECT_EQ(module->Variables()->Values(QStringLiteral("Name")), "258:Ann");
    // Three variables were set and the state is still 1, so it is not a count of changes.
    EXPECT_EQ(module->ModifiedState(), 1);
}

TEST_F(CommonGUIModuleTest, SettingTheStoredValueChangesNothing)
{
    Store(QStringLiteral("[KESTRANE_Kestrane_Variables]\r\nInt=3:42\r\nFlag=11:True\r\n"));
    auto module = MakeModule();
    // SetVariable compares with the value decoded from the stored text, not just with values set
    // earlier in this module: 3:42 equals Variant(42), so nothing is marked. The change to 43
    // below is the first that counts.
    module->SetVariable(QStringLiteral("Int"), Variant(42));
    module->SetVariable(QStringLiteral("Flag"), Variant(true));
    EXPECT_FALSE(module->VariableModified());
    EXPECT_EQ(module->ModifiedState(), 0);
    module->SetVariable(QStringLiteral("Int"), Variant(43));
    EXPECT_TRUE(module->VariableModified());
    module->SaveUi(false);
    EXPECT_FALSE(module->VariableModified()) << "cleared when written";
    EXPECT_EQ(module->ModifiedState(), 1) << "never reset";
}

TEST_F(CommonGUIModuleTest, EachDesktopSizeKeepsItsPlacement)
{
    {
        auto module = MakeModule();
        module->ReadUpdateUi();
        module->SaveUi(false);
        // The same module saves again after the desktop has changed. The section name is worked
        // out at the time of the save, so the second save adds a section and leaves the first one
        // in place.
        m_desktop = QSize(3200, 1080);
        m_main.setGeometry(1500, 50, 700, 600);
        module->SaveUi(false);
    }
    const QString stored = Stored();
    EXPECT_TRUE(stored.contains(QStringLiteral("[KESTRANE_Kestrane_1280x1024]"))) << qPrintable(stored);
    EXPECT_TRUE(stored.contains(QStringLiteral("[KESTRANE_Kestrane_3200x1080]")));

    // The third size was never saved. It gets the empty rectangle and the maximised state instead
    // of borrowing the placement of another size.
    const struct
    {
        QSize desktop;
        QRect bounds;
        TWindowState state;
    } cases[] = {
        {QSize(1280, 1024), QRect(100, 120, 500, 400), TWindowState::wsNormal},
        {QSize(3200, 1080), QRect(1500, 50, 700, 600), TWindowState::wsNormal},
        {QSize(1920, 1080), QRect(0, 0, 0, 0), TWindowState::wsMaximized},
    };
    for (const auto &c : cases) {
        m_desktop = c.desktop;
        // A new module for each size, since ReadUpdateUi would not read a second time.
        auto module = MakeModule();
        module->ReadUpdateUi();
        EXPECT_EQ(module->Bounds(), c.bounds) << c.desktop.width();
        EXPECT_EQ(module->WindowState(), c.state) << c.desktop.width();
        EXPECT_EQ(module->MonitorNum(), 0);
    }
}

TEST_F(CommonGUIModuleTest, AMinimisedMainFormIsStoredMaximisedWithItsRestoredRectangle)
{
    auto module = MakeModule();
    module->ReadUpdateUi();
    m_main.showMinimized();
    ASSERT_TRUE(m_main.isMinimized());
    // Taken while the form is minimised: normalGeometry() is the rectangle it returns to, which is
    // what the save must store.
    const QRect restored = m_main.normalGeometry();
    module->SaveUi(false);
    TPropSaveFile file;
    file.SetText(Stored());
    const QString section = QStringLiteral("KESTRANE_Kestrane_1280x1024");
    // The defaults, an empty string and -1, differ from the expected values, so a key that was not
    // written fails the check.
    EXPECT_EQ(file.IniFile().ReadString(section, QStringLiteral("WindowState"), {}), "wsMaximized");
    EXPECT_EQ(file.IniFile().ReadInteger(section, QStringLiteral("BoundsLeft"), -1), restored.left());
    EXPECT_EQ(file.IniFile().ReadInteger(section, QStringLiteral("BoundsWidth"), -1), restored.width());
    EXPECT_TRUE(module->HasMainFormPlacementChanged());
}

// ModifiedState decides what SaveUi(false) writes: 0 gives the placement, 1 the variables, and -1,
// set by SaveUi(true), both from then on.
TEST_F(CommonGUIModuleTest, SaveUiWritesThePlacementTheVariablesOrBoth)
{
    auto module = MakeModule();
    const QString placement = QStringLiteral("[KESTRANE_Kestrane_1280x1024]");
    const QString variables = QStringLiteral("[KESTRANE_Kestrane_Variables]");
    module->ReadUpdateUi();
    module->SaveUi(false);
    EXPECT_TRUE(Stored().contains(placement));
    EXPECT_FALSE(Stored().contains(variables)) << "nothing changed: only the placement";

    m_database.Execute(QStringLiteral("DELETE FROM UISetting"));
    auto second = MakeModule();
    second->SetVariable(QStringLiteral("Count"), Variant(3));
    // Empties the settings text held in memory, so that whatever Stored() shows next was written
    // by the following save and is not left over. The variable survives this, as it is kept apart
    // from the text.
    second->UISetting()->PropSaveFile()->SetText(QString());
    second->SaveUi(false);
    EXPECT_FALSE(Stored().contains(placement)) << "after a change: only the variables";
    EXPECT_TRUE(Stored().contains(QStringLiteral("Count=3:3")));

    second->SaveUi(true);
    EXPECT_EQ(second->ModifiedState(), -1);
    EXPECT_TRUE(Stored().contains(placement)) << "asked for the placement too";
    EXPECT_TRUE(Stored().contains(variables));
    second->UISetting()->PropSaveFile()->SetText(QString());
    second->SaveUi(false);
    EXPECT_TRUE(Stored().contains(placement)) << "and at every later save";
    EXPECT_TRUE(Stored().contains(variables));
}

TEST_F(CommonGUIModuleTest, ReadUpdateUiReadsOnce)
{
    Store(QStringLiteral("[KESTRANE_Kestrane_1280x1024]\r\nWindowState=wsNormal\r\nBoundsTop=7\r\nBoundsLeft=8\r\n"
                         "BoundsWidth=300\r\nBoundsHeight=200\r\nMonitorNum=0\r\n"));
    auto module = MakeModule();
    EXPECT_EQ(module->Bounds(), QRect(0, 0, 0, 0));
    EXPECT_EQ(module->WindowState(), TWindowState::wsMaximized);
    module->ReadUpdateUi();
    // QRect takes left before top, so BoundsLeft=8 and BoundsTop=7 become (8, 7).
    EXPECT_EQ(module->Bounds(), QRect(8, 7, 300, 200));
    EXPECT_EQ(module->WindowState(), TWindowState::wsNormal);
    TUIsetting *setting = module->UISetting();
    // The row is replaced behind the module's back. The second ReadUpdateUi must keep both the
    // setting object and the bounds of the first read.
    Store(QStringLiteral("[KESTRANE_Kestrane_1280x1024]\r\nBoundsTop=70\r\n"));
    module->ReadUpdateUi();
    EXPECT_EQ(module->UISetting(), setting);
    EXPECT_EQ(module->Bounds(), QRect(8, 7, 300, 200));
    module->ClearBounds();
    EXPECT_EQ(module->Bounds(), QRect(0, 0, 0, 0));
    EXPECT_EQ(module->WindowState(), TWindowState::wsMaximized);

    // Keys that are missing take the main form's values.
    Store(QStringLiteral("[KESTRANE_Kestrane_1280x1024]\r\nBoundsTop=70\r\n"));
    auto partial = MakeModule();
    partial->ReadUpdateUi();
    // The top of 70 is from the row; 100, 500 and 400 are from m_main. The window state does not
    // follow the form: without its key it is maximised, although m_main is shown normally.
    EXPECT_EQ(partial->Bounds(), QRect(100, 70, 500, 400));
    EXPECT_EQ(partial->WindowState(), TWindowState::wsMaximized);
    EXPECT_TRUE(partial->HasMainFormPlacementChanged());
    // The comparison covers rectangle and state. Before this the top (70 against 120) and the
    // state both differed, so both have to be set to match the form.
    partial->SetBounds(m_main.geometry());
    partial->SetWindowState(TWindowState::wsNormal);
    EXPECT_FALSE(partial->HasMainFormPlacementChanged());
}

TEST_F(CommonGUIModuleTest, TheDialogPictures)
{
    auto module = MakeModule();
    // No ReadUpdateUi is needed here: the image lists are filled when the module is constructed.
    EXPECT_EQ(module->cxilDialog.Count(), 5);
    EXPECT_EQ(module->cxilDialog.Picture(0).size(), QSize(32, 32));
    EXPECT_GT(module->ilAddressType.Count(), 0);
}

} // namespace
