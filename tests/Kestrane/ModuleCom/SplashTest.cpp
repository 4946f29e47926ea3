/*
 * Checks the two splash windows through live Qt widgets: the progress splash with its caption,
 * step text, gauge and Cancel button, and the start-up splash with its picture and label. Each
 * test creates its form through TFormOrvanta::Create, then reads widget properties or grabs the
 * window's pixels. The program part and the application's override cursor are shared by the whole
 * process, so the fixture sets the part for each test and its destructor puts both back before the
 * next one.
 */
#include "Kestrane/ModuleCom/FormOrvantaSplash.h"
#include "Kestrane/ModuleCom/OrvantaSplashUnit.h"

#include "services/ColorCL.h"
#include "services/SystemCL.h"

#include "framework/CurrentModuleCL.h"

#include "support/StandinFixture.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The null check comes first because overrideCursor() gives null while no override is set; the
// answer is then false for every shape.
bool HasOverrideCursor(Qt::CursorShape AShape)
{
    const QCursor *cursor = QApplication::overrideCursor();
    return cursor && cursor->shape() == AShape;
}

// The base form reads its settings from the database.
class SplashTest : public TestDatabaseFixture
{
protected:
    SplashTest() : TestDatabaseFixture(StandinFixture::SettingsTables())
    {
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppReception);
    }
    ~SplashTest() override
    {
        TCurrentModuleCL::SetProgramPart(TProgramPart::ppKestrane);
        // Override cursors form a stack and one restore takes off only the top one, so the loop
        // empties it even when a test stopped with several pushed.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
};

TEST_F(SplashTest, ProgressSplashShowsCaptionStepAndGaugeInItsColours)
{
    std::unique_ptr<TOrvantaSplash> splash(TFormOrvanta::Create<TOrvantaSplash>());
    EXPECT_EQ(splash->size(), QSize(320, 166));
    EXPECT_EQ(splash->SplashPanelCaption->text(), " Loadsplash Caption");
    EXPECT_TRUE(splash->SplashlblCurrentItem->wordWrap());
    EXPECT_EQ(splash->SplashCancelButton->text(), "&Cancel");
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));

    splash->SetCaption("Communicating with Reception...");
    // The label carries one leading blank that Caption() leaves out, so the same caption is
    // compared in two forms.
    EXPECT_EQ(splash->SplashPanelCaption->text(), " Communicating with Reception...");
    EXPECT_EQ(splash->Caption(), "Communicating with Reception...");
    splash->SetMaxPosition(5);
    splash->SetMaxPosition(0); // ignored
    EXPECT_EQ(splash->MaxPosition(), 5);
    splash->SetCurrentItem("Prepare communication");
    splash->StepIt(1);
    splash->StepIt(2);
    EXPECT_EQ(splash->CurrentPosition(), 3);
    EXPECT_EQ(splash->CurrentItem(), "Prepare communication");
    splash->show();

    TColor background = clBlack;
    TColor text = clBlack;
    TSystemCL::GetFixedColors(background, text, TProgramPart::ppReception);
    EXPECT_EQ(splash->SplashPanelCaption->palette().color(QPalette::WindowText), TColorCL::ToQColor(text));
    const QImage image = splash->grab().toImage();
    // The caption panel's ground right of its text, the bar's filled part, and the form.
    EXPECT_EQ(image.pixelColor(315, 4), TColorCL::ToQColor(background));
    // Guards the check above: were the expected colour white like the form's ground, a caption
    // panel that painted nothing would pass too.
    EXPECT_NE(TColorCL::ToQColor(background), QColor(Qt::white));
    const QRect bar = splash->Gauge1->geometry();
    // At position 3 of 5 the bar is filled to about 60 percent, so a point 10 pixels from its left
    // edge is blue and one 10 pixels from its right edge is still white.
    EXPECT_EQ(image.pixelColor(bar.left() + 10, bar.center().y()), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(bar.right() - 10, bar.center().y()), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(2, 163), QColor(Qt::white));
}

TEST_F(SplashTest, ProgressSplashCancelButtonFollowsTheHandler)
{
    std::unique_ptr<TOrvantaSplash> splash(TFormOrvanta::Create<TOrvantaSplash>());
    // isHidden() tells the button's own state; isVisible() would be false throughout, because this
    // test never shows the splash.
    EXPECT_TRUE(splash->SplashCancelButton->isHidden());
    int calls = 0;
    splash->SetOnCancel([&calls] { ++calls; });
    EXPECT_FALSE(splash->SplashCancelButton->isHidden());
    splash->SplashCancelButton->click();
    EXPECT_EQ(calls, 1);
    splash->SetOnCancel(nullptr);
    EXPECT_TRUE(splash->SplashCancelButton->isHidden());
    EXPECT_EQ(splash->SplashCancelButton->cursor().shape(), Qt::ArrowCursor);

    // Sets a handler and hides the gauge first, so that Clear() has both to undo.
    splash->SetOnCancel([&calls] { ++calls; });
    splash->SetShowGauge(false);
    splash->Clear();
    EXPECT_TRUE(splash->SplashCancelButton->isHidden());
    EXPECT_TRUE(splash->ShowGauge());
    EXPECT_EQ(splash->CurrentItem(), "");
    EXPECT_FALSE(splash->OnCancel());
}

TEST_F(SplashTest, SplashesShowTheHourglassAndGiveBackTheCursor)
{
    // With a cursor already pushed, the test can tell giving back the earlier cursor from clearing
    // them all.
    QApplication::setOverrideCursor(Qt::PointingHandCursor);
    {
        std::unique_ptr<TOrvantaSplash> splash(TFormOrvanta::Create<TOrvantaSplash>());
        splash->show();
        EXPECT_TRUE(HasOverrideCursor(Qt::WaitCursor));
        splash->close();
        EXPECT_TRUE(HasOverrideCursor(Qt::PointingHandCursor));
        // Shown again and then destroyed without close(), so the destruction has to give the
        // cursor back as well.
        splash->show();
    }
    EXPECT_TRUE(HasOverrideCursor(Qt::PointingHandCursor));

    // Empties the stack, so the second splash starts without any override and must leave none
    // behind.
    QApplication::restoreOverrideCursor();
    {
        std::unique_ptr<TFormSplash> splash(TFormOrvanta::Create<TFormSplash>());
        splash->show();
        EXPECT_TRUE(HasOverrideCursor(Qt::WaitCursor));
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(SplashTest, ProgressSplashCentresOverItsForm)
{
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    std::unique_ptr<TOrvantaSplash> splash(TFormOrvanta::Create<TOrvantaSplash>());
    splash->SetCenterOver(&owner);
    splash->show();
    EXPECT_EQ(splash->frameGeometry().center(), owner.frameGeometry().center());
}

TEST_F(SplashTest, StartUpSplashShowsItsPictureAndLabel)
{
    QWidget owner;
    owner.setGeometry(50, 40, 900, 700);
    owner.show();
    std::unique_ptr<TFormSplash> splash(TFormOrvanta::Create<TFormSplash>());
    EXPECT_EQ(splash->size(), QSize(500, 321));
    EXPECT_EQ(splash->CenterOver(), nullptr);
    EXPECT_EQ(splash->pnlLabel->text(), "");
    EXPECT_EQ(splash->pnlLabel->geometry(), QRect(50, 203, 400, 41));
    EXPECT_TRUE(splash->pnlLabel->font().bold());
    EXPECT_EQ(splash->pnlLabel->font().pixelSize(), 25);
    EXPECT_EQ(splash->pnlLabel->palette().color(QPalette::WindowText), QColor(0x28, 0x2F, 0x3E));
    ASSERT_FALSE(splash->imgSplash->pixmap().isNull());

    splash->SetSplashCaption("Starting...");
    EXPECT_EQ(splash->SplashCaption(), "Starting...");
    EXPECT_EQ(splash->pnlLabel->text(), "Starting...");
    splash->SetCenterOver(&owner);
    splash->show();
    EXPECT_EQ(splash->frameGeometry().center(), owner.frameGeometry().center());

    // The label's text is drawn in its colour over the picture.
    const QImage image = splash->grab().toImage();
    // Where the glyphs fall depends on the font, so the label's whole rectangle, x 50 to 449 and y
    // 203 to 243, is searched until one pixel has the exact text colour.
    bool labelColour = false;
    for (int y = 203; y < 244 && !labelColour; ++y)
        for (int x = 50; x < 450 && !labelColour; ++x)
            labelColour = image.pixelColor(x, y) == QColor(0x28, 0x2F, 0x3E);
    EXPECT_TRUE(labelColour);
}

} // namespace
