/*
 * Checks the base form's colours, its caption painting, its stay-on-top style and the lookup of
 * open MDI children. The forms come from TFormOrvanta::Create, and each test puts the program part
 * or the hotel setting in place before it creates the form that depends on it. Setup objects are
 * shared by the whole process, so they are dropped whenever rows of the setting change behind
 * their back. The program part, the main form and the reader of the application's active state are
 * process-wide too, and are put back after use.
 */
#include "services/ui/FormOrvanta.h"

#include "services/ColorCL.h"
#include "services/HotelSetupMX.h"
#include "services/SystemCL.h"
#include "services/ui/SlideToggle.h"

#include "business/HotelSetupFX.h"
#include "framework/Context.h"
#include "framework/CurrentModuleCL.h"

#include "platform/ui/CaptionBand.h"
#include "platform/ui/Shape.h"

#include "support/QStringPrinter.h"
#include "support/ReferenceImage.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace {

// The base form with the hotel setting hsEnableHotelColor in a real embedded database.
class FormOrvantaTest : public TestDatabaseFixture
{
protected:
    // Remembers the program part before a test switches it, and drops setup objects left by an
    // earlier test, which could still hold that test's settings.
    FormOrvantaTest()
        : TestDatabaseFixture({"HotelSetup", "HotelSetupValue", "HotelSetupValueXTab", "HotelSetup_DefaultValues"}),
          m_part(TCurrentModuleCL::ProgramPart())
    {
        FreeShared();
    }
    ~FormOrvantaTest() override
    {
        TCurrentModuleCL::SetProgramPart(m_part);
        FreeShared();
    }

    // Makes the next read of a setting go to the database. It runs before, between and after uses,
    // so a component may not exist yet; deleting a null pointer does nothing.
    static void FreeShared()
    {
        for (const QString &name : {THotelSetupMX::SharedName, THotelSetupFX::LockName, THotelSetupFX::ServiceName})
            delete GetNexus()->FindComponent(name);
        THotelSetupMX::CacheClear(true);
    }

    // Only inserts a row, so a test that calls this again must empty the table first. A form sees
    // the new value only if the shared setup has not been loaded before.
    void EnableHotelColor(bool AOn)
    {
        m_database.Execute(QStringLiteral("INSERT INTO HotelSetup (SearchKey, KeyValue) VALUES ('EnableHotelColor', '%1')")
                               .arg(AOn ? 1 : 0));
    }

    TProgramPart m_part;
};

// A form as a descendant builds it: its controls exist before ApplyModuleColors runs.
class TColouredForm : public TFormOrvanta
{
public:
    // Pairs controls left at their defaults, which the form should colour, with controls given a
    // colour of their own, which has to survive.
    TColouredForm()
    {
        auto *layout = new QVBoxLayout(this);
        Panel = new QFrame(this);
        OwnPanel = new QFrame(this);
        // Setting the role on a copy marks it as explicitly set, so Qt no longer inherits this
        // colour from the parent.
        QPalette own = OwnPanel->palette();
        own.setColor(QPalette::Window, Qt::green);
        OwnPanel->setPalette(own);
        // A child of Panel and not of the form, so the test also covers controls nested deeper.
        Label = new QLabel(QStringLiteral("Label"), Panel);
        CheckBox = new QCheckBox(this);
        Shape = new TShape(this);
        OwnShape = new TShape(this);
        OwnShape->SetBrushColor(RGB(1, 2, 3));
        Toggle = new TSlideToggle(this);
        OwnToggle = new TSlideToggle(this);
        OwnToggle->SetCheckedColor(RGB(9, 9, 9));
        DefaultToggle = new TSlideToggle(this);
        // An explicit clDefault counts as no own colour: this toggle is expected to take the
        // background like an untouched one.
        DefaultToggle->SetCheckedColor(clDefault);
        for (QWidget *w : std::initializer_list<QWidget *>{Panel, OwnPanel, CheckBox, Shape, OwnShape, Toggle, OwnToggle})
            layout->addWidget(w);
    }

    // Each control has the form or Panel as parent, so Qt deletes them with the form.
    QFrame *Panel, *OwnPanel;
    QLabel *Label;
    QCheckBox *CheckBox;
    TShape *Shape, *OwnShape;
    TSlideToggle *Toggle, *OwnToggle, *DefaultToggle;
};

// The expected background comes from TSystemCL for each program part, while the text is expected
// to be white for both. The caption keeps clActiveCaption, as the part's colour does not reach it.
TEST_F(FormOrvantaTest, PlainControlsTakeTheProgramPartsColours)
{
    for (TProgramPart part : {TProgramPart::ppReception, TProgramPart::ppCashier}) {
        TCurrentModuleCL::SetProgramPart(part);
        TColor background = 0, text = 0;
        TSystemCL::GetFixedColors(background, text, part);
        const QColor bg = TColorCL::ToQColor(background);
        std::unique_ptr<TColouredForm> form(TFormOrvanta::Create<TColouredForm>());
        EXPECT_EQ(form->BackgroundColor(), background);
        EXPECT_EQ(form->TextColor(), clWhite);
        EXPECT_EQ(form->Panel->palette().color(QPalette::Window), bg);
        EXPECT_EQ(form->Panel->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(form->OwnPanel->palette().color(QPalette::Window), QColor(Qt::green)) << "an own colour stays";
        EXPECT_EQ(form->Label->palette().color(QPalette::Window), bg);
        EXPECT_EQ(form->Label->palette().color(QPalette::WindowText), QColor(Qt::white));
        EXPECT_EQ(form->CheckBox->palette().color(QPalette::Window), bg);
        EXPECT_EQ(form->Shape->BrushColor(), background);
        EXPECT_EQ(form->OwnShape->BrushColor(), RGB(1, 2, 3));
        EXPECT_EQ(form->Toggle->CheckedColor(), background);
        EXPECT_EQ(form->Toggle->ButtonColor(), clWhite);
        EXPECT_EQ(form->DefaultToggle->CheckedColor(), background);
        EXPECT_EQ(form->OwnToggle->CheckedColor(), RGB(9, 9, 9));
        EXPECT_EQ(form->CaptionColor(), clActiveCaption);
    }
}

// Painting needs both the setting and a real colour. The values -1, 0 and clActiveCaption count as
// no colour, so pure black, which is 0, cannot be painted either.
TEST_F(FormOrvantaTest, TheCaptionColourIsPaintedOnlyWhenSwitchedOnAndSet)
{
    const struct
    {
        bool enabled;
        TColor color;
        bool painted;
    } cases[] = {
        {true, RGB(0x20, 0x60, 0xA0), true}, {false, RGB(0x20, 0x60, 0xA0), false}, {true, -1, false},
        {true, 0, false},                    {true, clActiveCaption, false},
    };
    for (const auto &c : cases) {
        // The order matters: the previous round's form has loaded the setting, so the rows are
        // replaced first and the shared objects dropped before the next form is created.
        m_database.Execute(QStringLiteral("DELETE FROM HotelSetup"));
        EnableHotelColor(c.enabled);
        FreeShared();
        std::unique_ptr<TFormOrvanta> form(TFormOrvanta::Create<TFormOrvanta>());
        // Follows the setting alone: in the third case it is true although the colour -1 leaves
        // nothing painted.
        EXPECT_EQ(form->CaptionColorActive(), c.enabled);
        form->SetCaptionColor(c.color);
        EXPECT_EQ(form->PaintedCaptionColor().has_value(), c.painted) << c.color;
        // A form without a band and a band without a painter both count as not painted.
        EXPECT_EQ(TCaptionBand::Of(form.get()) && TCaptionBand::Of(form.get())->HasCaptionPainter(), c.painted);
    }
}

TEST_F(FormOrvantaTest, TheCaptionIsLighterWhileTheApplicationIsInactive)
{
    EnableHotelColor(true);
    std::unique_ptr<TFormOrvanta> form(TFormOrvanta::Create<TFormOrvanta>());
    form->setWindowTitle(QStringLiteral("Reception"));
    // A fixed title and size keep the band comparable with the reference images.
    form->resize(320, 120);
    const TColor color = RGB(0x20, 0x60, 0xA0);
    form->SetCaptionColor(color);
    form->show();
    QApplication::setActiveWindow(form.get());
    QApplication::processEvents();
    ASSERT_TRUE(form->isActiveWindow());
    EXPECT_EQ(form->PaintedCaptionColor(), color);
    TCaptionBand *band = TCaptionBand::Of(form.get());
    ASSERT_NE(band, nullptr);
    EXPECT_MATCHES_REFERENCE(*band, "FormOrvanta_CaptionActive");

    // Another window of this application in front: the application is active.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    ASSERT_FALSE(form->isActiveWindow());
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_EQ(form->PaintedCaptionColor(), color);

    // The foreground window belongs to another application (which the offscreen platform
    // cannot show: the reader stands in for it), until this one is active again.
    bool active = false;
    // The reader holds a reference to a local variable, so it must be reset before the test ends.
    // A fatal assertion in between would return early and leave it dangling.
    TFormOrvanta::SetApplicationIsActiveReader([&active] { return active; });
    // Changing the flag sends no signal, so the form is told by hand. Further down the signal
    // alone has to bring the full colour back.
    form->UpdateCaptionColor();
    EXPECT_EQ(form->PaintedCaptionColor(), TColorCL::Lighter(color, 35));
    EXPECT_MATCHES_REFERENCE(*band, "FormOrvanta_CaptionInactive");
    active = true;
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(form->PaintedCaptionColor(), color);
    TFormOrvanta::SetApplicationIsActiveReader({});
    form->setWindowFlag(Qt::FramelessWindowHint);
    form->SetCaptionColor(RGB(1, 1, 1));
    EXPECT_FALSE(form->PaintedCaptionColor()) << "no title bar, no caption colour";
}

TEST_F(FormOrvantaTest, FormStyles)
{
    std::unique_ptr<TFormOrvanta> form(TFormOrvanta::Create<TFormOrvanta>());
    form->setGeometry(300, 200, 410, 230);
    form->ChangeFormStyle(TFormStyle::fsStayOnTop);
    EXPECT_EQ(form->size(), QSize(410, 230));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    form->show();
    // A stay-on-top form moves to the left edge when shown, from 300 to 0, but keeps its height on
    // the screen and its size. The normal form below stays at 300, which ties the move to the
    // style.
    EXPECT_EQ(form->x(), 0);
    EXPECT_EQ(form->geometry().y(), 200);
    EXPECT_EQ(form->size(), QSize(410, 230));

    std::unique_ptr<TFormOrvanta> normal(TFormOrvanta::Create<TFormOrvanta>());
    normal->setGeometry(300, 200, 410, 230);
    normal->show();
    EXPECT_EQ(normal->geometry().x(), 300);
}

// The form classes from here on are empty, since only their place in the hierarchy matters to the
// lookup.
class TChildForm : public TFormOrvanta
{
};
class TDerivedChildForm : public TChildForm
{
};
class TOtherForm : public TFormOrvanta
{
};
class TAbsentForm : public TFormOrvanta
{
};

TEST_F(FormOrvantaTest, LocateMdiInstance)
{
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(800, 600);
    main.show();
    QWidget *previousMain = TTForm::MainForm();
    TTForm::SetMainForm(&main);
    // The creation order decides the expected result: derived comes before child, so a search for
    // TChildForm finds derived. The area takes the forms over with their subwindows, hence the
    // plain pointers.
    auto *other = TFormOrvanta::Create<TOtherForm>();
    auto *derived = TFormOrvanta::Create<TDerivedChildForm>();
    auto *child = TFormOrvanta::Create<TChildForm>();
    QMdiSubWindow *otherWindow = area->addSubWindow(other);
    QMdiSubWindow *derivedWindow = area->addSubWindow(derived);
    area->addSubWindow(child);
    for (QMdiSubWindow *w : area->subWindowList())
        w->show();
    // Minimised and not active, so that the effect of a lookup on the window can be seen.
    derivedWindow->showMinimized();
    area->setActiveSubWindow(otherWindow);
    TObject criteria;

    const struct
    {
        const char *name;
        std::function<QWidget *()> locate;
        QWidget *expected;
    } cases[] = {
        {"a descendant class counts, the first in creation order",
         [] { return TFormOrvanta::LocateMdiInstance<TChildForm>(nullptr, false); }, derived},
        {"the exact class", [] { return TFormOrvanta::LocateMdiInstance<TDerivedChildForm>(nullptr, false); }, derived},
        {"another class", [] { return TFormOrvanta::LocateMdiInstance<TOtherForm>(nullptr, false); }, other},
        {"a criteria object", [&] { return TFormOrvanta::LocateMdiInstance<TChildForm>(&criteria, true); }, nullptr},
        {"no form of the class", [] { return TFormOrvanta::LocateMdiInstance<TAbsentForm>(nullptr, false); }, nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.locate(), c.expected) << c.name;
    EXPECT_FALSE(derivedWindow->isMinimized()) << "a minimised match is restored";

    derivedWindow->showMinimized();
    area->setActiveSubWindow(otherWindow);
    // With true as second argument the match is not only restored but also becomes the active
    // subwindow.
    EXPECT_EQ(TFormOrvanta::LocateMdiInstance<TDerivedChildForm>(nullptr, true), derived);
    EXPECT_FALSE(derivedWindow->isMinimized());
    EXPECT_EQ(area->activeSubWindow(), derivedWindow);

    // The lookup starts from the main form, so without one it finds nothing although the area
    // still holds matches. The previous main form is put back because this one is a local
    // variable.
    TTForm::SetMainForm(nullptr);
    EXPECT_EQ(TFormOrvanta::LocateMdiInstance<TChildForm>(nullptr, false), nullptr) << "no main form";
    TTForm::SetMainForm(previousMain);
}

} // namespace
