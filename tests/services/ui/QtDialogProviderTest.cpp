/*
 * Drives real Qt dialogs through TDialog and TQtDialogProvider, and checks the translation of
 * colours and the painting of a caption band. A modal box blocks its caller, so a test first arms
 * OnModal, whose timer then fires inside the dialog's own event loop, inspects the box and closes
 * it; after that the blocked call returns its answer. One arming serves one dialog, and an action
 * that left its dialog open would keep the test from ending. The fixture installs the provider for
 * the length of a test. The colour tests work on palettes and images without a dialog.
 */
#include "services/ui/QtDialogProvider.h"

#include "services/ColorCL.h"
#include "services/SystemCL.h"
#include "services/ui/Units.h"

#include "framework/ui/FormCL.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPainter>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

// Stands outside the anonymous namespace, so it has external linkage and can be called from
// another translation unit.
void RegisterTestUnits(TUnitList &units)
{
    RegisterServicesUiUnits(units);
}

namespace {

// Runs AAction on the modal dialog as soon as it is shown (from the event loop of its exec).
void OnModal(std::function<void(QWidget *)> AAction)
{
    // On the heap, because OnModal returns before the timer fires; the timer deletes itself after
    // its one useful shot.
    auto *timer = new QTimer;
    // Interval 0 fires on each pass of the event loop, so the check repeats until the dialog is
    // up.
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, AAction] {
        QWidget *modal = QApplication::activeModalWidget();
        // A dialog can be the active modal one before it is visible. Acting then would find
        // buttons without their final places.
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the action, since an action that runs an event loop would otherwise be
        // started again.
        timer->stop();
        // This code runs in the timer's own signal, so the timer and this lambda with it may not
        // be deleted on the spot.
        timer->deleteLater();
        AAction(modal);
    });
    timer->start();
}

// The push buttons of a dialog, left to right.
QList<QPushButton *> ButtonsOf(QWidget *ADialog)
{
    QList<QPushButton *> buttons = ADialog->findChildren<QPushButton *>();
    // findChildren follows the object tree and not the layout, so the buttons are ordered by their
    // place on the screen.
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    return buttons;
}

QPushButton *ButtonWithText(QWidget *ADialog, const QString &AText)
{
    // The text must match in full, with the "&" of a shortcut: "&No" is found, "No" is not.
    // Callers click the result unchecked, so a wrong text means a null pointer.
    for (QPushButton *button : ADialog->findChildren<QPushButton *>())
        if (button->text() == AText)
            return button;
    return nullptr;
}

class QtDialogProviderTest : public ::testing::Test
{
protected:
    QtDialogProviderTest() : m_scoped(Provider) {}
    // A test's main form is a local that is gone by now, so the next test must not find its
    // address.
    ~QtDialogProviderTest() override { TTForm::SetMainForm(nullptr); }

    TQtDialogProvider Provider;

private:
    // Declared after Provider, so it is constructed later and destroyed first, and never refers to
    // a provider that is gone.
    TScopedDialogProvider m_scoped;
};

TEST_F(QtDialogProviderTest, FreeCaptionBoxAnswersThePressedIndexWithButtonsInCaptionOrder)
{
    QStringList seen;
    OnModal([&](QWidget *dialog) {
        for (QPushButton *button : ButtonsOf(dialog))
            seen.append(button->text());
        // Index 1 is the second button from the left, which is the answer expected below.
        ButtonsOf(dialog)[1]->click();
    });
    EXPECT_EQ(TDialog::FeedBackMessageDialog("Which one?", TMsgDlgType::mtConfirmation, {"First", "Second", "Third"},
                                             0, 2),
              1);
    EXPECT_EQ(seen, QStringList({"First", "Second", "Third"}));
}

TEST_F(QtDialogProviderTest, FreeCaptionBoxEscapeGivesTheCancelIndex)
{
    bool defaultIsFirst = false;
    OnModal([&](QWidget *dialog) {
        defaultIsFirst = ButtonsOf(dialog)[0]->isDefault() && !ButtonsOf(dialog)[1]->isDefault();
        // reject is what QDialog does on Escape. The box then answers its last argument: 2 in the
        // first call, -1 in the second, where no button stands for cancelling.
        static_cast<QDialog *>(dialog)->reject();
    });
    EXPECT_EQ(TDialog::FeedBackMessageDialog("Which one?", TMsgDlgType::mtWarning, {"A", "B", "C"}, 0, 2), 2);
    EXPECT_TRUE(defaultIsFirst);
    OnModal([&](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    EXPECT_EQ(TDialog::FeedBackMessageDialog("Which one?", TMsgDlgType::mtWarning, {"A", "B"}, 0, -1), -1);
}

TEST_F(QtDialogProviderTest, FreeCaptionBoxShowsItsTitleElseThePlatformsCaption)
{
    QStringList titles;
    const auto box = [&](const QString &ATitle) {
        // Armed inside the lambda, because each call opens a box of its own.
        OnModal([&](QWidget *dialog) {
            titles.append(dialog->windowTitle());
            ButtonsOf(dialog)[0]->click();
        });
        TButtonBoxRequest request;
        request.DlgType = TMsgDlgType::mtWarning;
        request.Text = QStringLiteral("Not there");
        request.Title = ATitle;
        request.Captions = QStringList{QStringLiteral("OK"), QStringLiteral("Retry")};
        return Provider.ButtonBox(request);
    };
    EXPECT_EQ(box(QStringLiteral("Failed to start application")), 0);
    // Without a title the box falls back to the caption that belongs to its type.
    EXPECT_EQ(box(QString()), 0);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0], "Failed to start application");
    EXPECT_EQ(titles[1], TQtDialogProvider::PlatformCaption(TMsgDlgType::mtWarning));
}

TEST_F(QtDialogProviderTest, DefButtonMakesExactlyThatButtonTheDefault)
{
    QStringList defaults;
    // Starts as a shape that is not expected, so the check fails if the box shows no override
    // cursor at all.
    Qt::CursorShape cursor = Qt::BusyCursor;
    OnModal([&](QWidget *dialog) {
        // All default buttons are collected, not just the first, so the list of one proves that no
        // second button is marked.
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->isDefault())
                defaults.append(button->text());
        if (QApplication::overrideCursor())
            cursor = QApplication::overrideCursor()->shape();
        ButtonWithText(dialog, "&No")->click();
    });
    // The box has to show an arrow over this wait cursor and put the wait cursor back when it
    // closes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TModalResult result = TDialog::MessageDLGCenter(
        nullptr, "Delete?", TMsgDlgType::mtConfirmation,
        TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, mrNo, 0);
    // Read before the restore below, which takes the test's own cursor away and would leave none
    // to ask.
    const Qt::CursorShape after = QApplication::overrideCursor()->shape();
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(result, mrNo);
    EXPECT_EQ(defaults, QStringList({"&No"}));
    EXPECT_EQ(cursor, Qt::ArrowCursor);
    EXPECT_EQ(after, Qt::WaitCursor) << "the cursor is restored";
}

TEST_F(QtDialogProviderTest, DefaultButtonOverloadAndThePlatformsDefault)
{
    QStringList defaults;
    const auto record = [&](QWidget *dialog) {
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->isDefault())
                defaults.append(button->text());
        // Both boxes are closed by Cancel, whichever button is the default, so the results are
        // equal and the list alone tells the two calls apart.
        ButtonWithText(dialog, "Cancel")->click();
    };
    const TMsgDlgButtons buttons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
    OnModal(record);
    EXPECT_EQ(TDialog::MessageDLGCenter(nullptr, "?", TMsgDlgType::mtConfirmation, buttons, 0, TMsgDlgBtn::mbCancel),
              mrCancel);
    OnModal(record);
    // Without a default button given, the first one, Yes, becomes it.
    EXPECT_EQ(TDialog::MessageDLGCenter(nullptr, "?", TMsgDlgType::mtConfirmation, buttons, 0), mrCancel);
    EXPECT_EQ(defaults, QStringList({"Cancel", "&Yes"}));
}

TEST_F(QtDialogProviderTest, WithoutAMainFormTheBoxStillShowsWithThePlatformsCaption)
{
    TTForm::SetMainForm(nullptr);
    QString caption;
    QWidget *parent = nullptr;
    OnModal([&](QWidget *dialog) {
        caption = dialog->windowTitle();
        parent = dialog->parentWidget();
        ButtonWithText(dialog, "OK")->click();
    });
    EXPECT_EQ(TDialog::MessageDLGCenter("Saved."), mrOk);
    EXPECT_EQ(caption, "Information");
    EXPECT_EQ(parent, nullptr);
}

TEST_F(QtDialogProviderTest, TheBoxTakesTheCaptionOfItsFormOrOfTheMainForm)
{
    QWidget mainForm;
    mainForm.setWindowTitle("Reception");
    mainForm.show();
    TTForm::SetMainForm(&mainForm);
    QWidget form;
    form.setWindowTitle("Guest card");
    form.show();
    QStringList captions;
    QList<QWidget *> parents;
    const auto record = [&](QWidget *dialog) {
        captions.append(dialog->windowTitle());
        parents.append(dialog->parentWidget());
        ButtonWithText(dialog, "OK")->click();
    };
    // The five boxes below fill both lists in call order, so captions[i] and parents[i] belong to
    // the same box.
    OnModal(record);
    TDialog::MessageDLGCenter(&form, "x", TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
    OnModal(record);
    // A null form means the main form, for the caption as well as for the parent.
    TDialog::MessageDLGCenter(nullptr, "x", TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
    OnModal(record);
    // This overload, with a default result, takes the caption of the box's type, "Warning",
    // although its parent is still the form.
    TDialog::MessageDLGCenter(&form, "x", TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK}, mrOk, 0);
    OnModal(record);
    // The form is found again from its native window id.
    TDialog::MessageDLGCenter(TDialogWindow::OfWindowId(form.winId()), "x", TMsgDlgType::mtError,
                              TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
    OnModal(record);
    // None is not the same as a null form: the main form is not used, and the box has no parent.
    TDialog::MessageDLGCenter(TDialogWindow::None(), "x", TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
    EXPECT_EQ(captions, QStringList({"Guest card", "Reception", "Warning", "Guest card", "Error"}));
    EXPECT_EQ(parents, QList<QWidget *>({&form, &mainForm, &form, &form, nullptr}));
}

TEST_F(QtDialogProviderTest, InputQuery)
{
    OnModal([](QWidget *dialog) {
        auto *input = static_cast<QInputDialog *>(dialog);
        EXPECT_EQ(input->textValue(), "old");
        EXPECT_EQ(input->labelText(), "Name:");
        // Setting the text alone changes nothing for the caller; it arrives in value once the
        // dialog is accepted.
        input->setTextValue("new");
        input->accept();
    });
    QString value = "old";
    EXPECT_TRUE(Provider.InputQuery({"Rename", "Name:", value, {}}, value));
    EXPECT_EQ(value, "new");
    OnModal([](QWidget *dialog) { static_cast<QDialog *>(dialog)->reject(); });
    // A rejected dialog leaves value as it was, so "new" from the first round survives.
    EXPECT_FALSE(Provider.InputQuery({"Rename", "Name:", value, {}}, value));
    EXPECT_EQ(value, "new");
}

TEST_F(QtDialogProviderTest, SetLastDialogToBackClearsStayOnTopAndKeepsTheGeometry)
{
    QDialog dialog;
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog.setGeometry(100, 120, 300, 200);
    bool onTopAfter = true;
    bool nativeOnTopAfter = true;
    bool visibleAfter = false;
    QRect geometryBefore;
    QRect geometryAfter;
    OnModal([&](QWidget *modal) {
        geometryBefore = modal->geometry();
        // Changing the flags with setWindowFlags would hide the dialog, and hiding ends its exec.
        // Hence the checks on visibility, geometry and the result.
        TDialog::SetLastDialogToBack();
        onTopAfter = modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // The native window keeps flags of its own, which can differ from those of the widget.
        nativeOnTopAfter = modal->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
        visibleAfter = modal->isVisible();
        geometryAfter = modal->geometry();
        // A dialog closed by being hidden would not answer 7, so this number shows that exec
        // lasted until here.
        static_cast<QDialog *>(modal)->done(7);
    });
    EXPECT_EQ(dialog.exec(), 7) << "the dialog stays modal until it is closed";
    EXPECT_FALSE(nativeOnTopAfter);
    EXPECT_EQ(geometryBefore, QRect(100, 120, 300, 200));
    EXPECT_FALSE(onTopAfter);
    EXPECT_TRUE(visibleAfter);
    EXPECT_EQ(geometryAfter, QRect(100, 120, 300, 200));
    TDialog::SetLastDialogToBack(); // no dialog: nothing
}

TEST(ColorCLPalette, SystemColoursComeFromThePalette)
{
    const QPalette palette = QApplication::palette();
    EXPECT_EQ(TColorCL::ToQColor(clBtnFace), palette.color(QPalette::Active, QPalette::Button).toRgb());
    EXPECT_EQ(TColorCL::ToQColor(clWindowText), palette.color(QPalette::Active, QPalette::WindowText).toRgb());
    EXPECT_EQ(TColorCL::ToQColor(clActiveCaption), palette.color(QPalette::Active, QPalette::Highlight).toRgb());
    EXPECT_EQ(TColorCL::ColorToRGB(clWhite), 0xFFFFFF);
    EXPECT_EQ(TColorCL::ColorToRGB(clBlack), 0);
    // 99 is no known system colour, and such an index comes out as black.
    EXPECT_EQ(TColorCL::ColorToRGB(clSystemColor | 99), clBlack);
    // 14120960 is 0xD77800. The lowest byte is red, so it reads as red 0x00, green 0x78 and blue
    // 0xD7.
    EXPECT_EQ(TColorCL::ToQColor(14120960), QColor(0x00, 0x78, 0xD7));
    EXPECT_EQ(TColorCL::FromQColor(QColor(0x00, 0x78, 0xD7)), 14120960);
}

} // namespace

namespace {

// The leftmost and topmost pixel of the colour in the image, or (-1, -1).
QPoint FirstPixelOf(const QImage &AImage, QRgb AColor)
{
    // The smallest x and the smallest y are sought separately and may come from different pixels.
    // The match is exact, so blended edge pixels do not count.
    QPoint first(-1, -1);
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            if (AImage.pixel(x, y) == AColor) {
                if (first.x() < 0 || x < first.x())
                    first.setX(x);
                if (first.y() < 0 || y < first.y())
                    first.setY(y);
            }
    return first;
}

TEST(ColorCLCaption, DrawCaptionColorPaintsTheBandAndTheCaption)
{
    QWidget form;
    form.setWindowTitle("IIII Reception");
    form.resize(400, 300);
    const TColorCL::TCaptionMetrics metrics = TColorCL::CaptionMetrics();
    const int band = TColorCL::CaptionBandHeight(&form);
    EXPECT_EQ(band, metrics.FrameHeight + metrics.CaptionHeight);
    ASSERT_GT(band, 0);

    struct Case
    {
        TColor Color;
        QRgb Text;
    };
    // The caption's colour depends on the band: white on the dark blue, black on the light yellow.
    for (const Case &c : {Case{14120960, qRgb(255, 255, 255)}, Case{RGB(0xFF, 0xF2, 0x6F), qRgb(0, 0, 0)}}) {
        // 20 rows more than the band, in a magenta that neither case uses, show where the painting
        // stops.
        QImage image(400, band + 20, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            QFont font = form.font();
            // Without smoothing, the pixels of the text have exactly the colour that is searched
            // for.
            font.setStyleStrategy(QFont::NoAntialias);
            form.setFont(font);
            TColorCL::DrawCaptionColor(painter, &form, c.Color);
        }
        const QRgb bandColour = TColorCL::ToQColor(c.Color).rgb();
        EXPECT_EQ(image.pixel(0, 0), bandColour);
        EXPECT_EQ(image.pixel(399, band - 1), bandColour);
        EXPECT_EQ(image.pixel(0, band), qRgb(255, 0, 255)) << "the band ends at its height";
        const QPoint text = FirstPixelOf(image, c.Text);
        EXPECT_GE(text.x(), metrics.FrameWidth + 4);
        // Three pixels are allowed for the blank space a glyph may have on its left.
        EXPECT_LE(text.x(), metrics.FrameWidth + 4 + 3) << "the caption starts at frame width + 4";
        EXPECT_GE(text.y(), metrics.FrameHeight + 2);
    }
}

} // namespace

TEST_F(QtDialogProviderTest, ACarriageReturnInTheTextShowsAsALineBreak)
{
    // Each kind of box, with a text whose lines end in "\r", "\r\r" and "\r\n".
    const QString text = QStringLiteral("One\rTwo\r\rThree\r\nFour");
    // "\r" and "\r\n" each become one "\n", and "\r\r" becomes two, so the empty line stays.
    const QString shown = QStringLiteral("One\nTwo\n\nThree\nFour");
    QStringList texts;
    const auto record = [&](QWidget *dialog) {
        QString found;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->text().contains(QStringLiteral("One")))
                found = label->text();
        // Appended even when no label was found, so the list keeps one entry per box.
        texts.append(found);
    };
    OnModal([&](QWidget *dialog) {
        record(dialog);
        ButtonWithText(dialog, "OK")->click();
    });
    TDialog::MessageDLGCenter(text);
    OnModal([&](QWidget *dialog) {
        record(dialog);
        ButtonWithText(dialog, "Go")->click();
    });
    TButtonBoxRequest buttons;
    buttons.Text = text;
    buttons.Captions = QStringList{"Go"};
    Provider.ButtonBox(buttons);
    OnModal([&](QWidget *dialog) {
        record(dialog);
        static_cast<QDialog *>(dialog)->reject();
    });
    TInputQueryRequest query;
    query.Caption = "Query";
    query.Prompt = text;
    QString value;
    Provider.InputQuery(query, value);
    EXPECT_EQ(texts, QStringList({shown, shown, shown}));
}
