// The backdrop's part in its hidden game: the panel and its timers, starting and stopping, and
// the keys.
#include "Kestrane/Units/ui/qzKestraneMask.h"

#include "Kestrane/Units/qzEasing.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

namespace {

constexpr int EggSlideDuration = 400;
constexpr int EggSlideInterval = 10;
constexpr int EggStoppedAlpha = 225;

} // namespace

// Builds the panel and wires the timers to the game but starts none of them; DoSurprise does that.
// The panel is a child of the form and the paint box a child of the panel, so Qt deletes both with
// the form.
void TFormMask::EggCreate()
{
    FEggRandom.SetSeed(static_cast<uint32_t>(Clock().TickCount()));

    PanelEgg = new QFrame(this);
    PanelEgg->setObjectName(QStringLiteral("PanelEgg"));
    QPalette black = PanelEgg->palette();
    black.setColor(QPalette::Window, Qt::black);
    PanelEgg->setPalette(black);
    PanelEgg->setAutoFillBackground(true);
    PanelEgg->setFrameShape(QFrame::NoFrame);
    PanelEgg->hide();
    PaintBoxEgg = new TEggPaintBox(PanelEgg);
    PaintBoxEgg->setObjectName(QStringLiteral("PaintBoxEgg"));
    // The panel's border of 4 pixels.
    PaintBoxEgg->move(4, 4);
    // The flag is still set while StopSurprise slides the panel out, so the game stays painted
    // until the panel is hidden.
    PaintBoxEgg->OnPaint = [this](QPainter &APainter) {
        if (FPartyLikeIts1979)
            FEgg.Paint(APainter, rect());
        else
            APainter.fillRect(PaintBoxEgg->rect(), Qt::black);
    };

    TimerEgg.SetInterval(50);
    TimerEgg.SetSingleShot(false);
    TimerEgg.OnTimer = [this] { PaintBoxEgg->repaint(); };
    ColorTimer.SetInterval(25);
    ColorTimer.SetSingleShot(false);
    ColorTimer.OnTimer = [this] { FEgg.ColorTick(); };
    TimerEggStart.SetInterval(1000);
    TimerEggStart.SetSingleShot(false);
    TimerEggStart.OnTimer = [this] {
        FEgg.CountdownTick();
        PaintBoxEgg->update();
    };
    TimerEggHide.SetInterval(5000);
    TimerEggHide.SetSingleShot(true);
    TimerEggHide.OnTimer = [this] { StopSurprise(); };
    FEgg.OnGameOver = [this] { TimerEggHide.Start(); };
}

void TFormMask::ShowLoginAndMenu(bool AVisible)
{
    if (!FKestraneApplication)
        return;
    IntfPtr<IKestraneViewLogin> login;
    IntfPtr<IKestraneViewMenu> menu;
    FKestraneApplication->GetLogin(login);
    FKestraneApplication->GetMenu(menu);
    for (QWidget *control : {login ? login->GetControl() : nullptr, menu ? menu->GetControl() : nullptr})
        if (control)
            control->setVisible(AVisible);
}

void TFormMask::SlideEggPanel(bool AIn)
{
    // Taken once before the slide, because each step changes the panel's height. With 1000 pixels,
    // t = 0.25 gives 250 on the way in and 750 on the way out.
    const int full = AIn ? height() : PanelEgg->height();
    Animate(EaseLinear, EggSlideDuration, EggSlideInterval, false, [this, full, AIn](double t) {
        PanelEgg->setGeometry(0, 0, width(), qRound(full * (AIn ? t : 1.0 - t)));
    });
}

void TFormMask::DoSurprise()
{
    // Set first, since the painting and the key handlers ask this flag whether the game has the
    // form.
    FPartyLikeIts1979 = true;
    SetAlphaBlendValue(255);
    const QSize field = screen() ? screen()->geometry().size() : size();
    FEgg.Start(field, ReadEggHighScore());
    PaintBoxEgg->resize(field);
    PanelEgg->setGeometry(0, 0, width(), 0);
    PanelEgg->raise();
    PanelEgg->show();
    SlideEggPanel(true);
    TimerEgg.Start();
    ColorTimer.Start();
    TimerEggStart.Start();
    // A game started within 5 s of the last game over would otherwise be ended by the stop still
    // pending from that one.
    TimerEggHide.Stop();
    setFocusPolicy(Qt::StrongFocus);
    ShowLoginAndMenu(false);
    // Comes after the login and the menu are hidden: hiding the widget with the focus makes Qt
    // pass the focus on, and the keys have to end up at the form.
    setFocus();
}

void TFormMask::StopSurprise()
{
    // Escape comes here outside the game too; without this check it would change the opacity and
    // write a score.
    if (!FPartyLikeIts1979)
        return;
    SetAlphaBlendValue(EggStoppedAlpha);
    SlideEggPanel(false);
    PanelEgg->hide();
    TimerEgg.Stop();
    ColorTimer.Stop();
    TimerEggStart.Stop();
    TimerEggHide.Stop();
    setFocusPolicy(Qt::NoFocus);
    FPartyLikeIts1979 = false;
    // Copied before Clear, so that the value written does not depend on what Clear leaves.
    const int highScore = FEgg.HighScore;
    FEgg.Clear();
    ShowLoginAndMenu(true);
    // Last, so that a refused write leaves the launcher as it was before the game.
    WriteEggHighScore(highScore);
}

bool TFormMask::event(QEvent *AEvent)
{
    // Accepting the override makes Qt deliver the key as an ordinary key press instead of
    // triggering a shortcut, so it reaches keyPressEvent.
    if (FPartyLikeIts1979 && AEvent->type() == QEvent::ShortcutOverride) {
        AEvent->accept();
        return true;
    }
    return qzInterfacedClasses::TForm::event(AEvent);
}

// When this returns false, Qt's Tab handling goes on to keyPressEvent, which is how the game gets
// the key.
bool TFormMask::focusNextPrevChild(bool ANext)
{
    // Tab goes to the game.
    if (FPartyLikeIts1979)
        return false;
    return qzInterfacedClasses::TForm::focusNextPrevChild(ANext);
}

void TFormMask::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        AEvent->accept();
        StopSurprise();
        return;
    }
    if (!FPartyLikeIts1979) {
        qzInterfacedClasses::TForm::keyPressEvent(AEvent);
        return;
    }
    AEvent->accept();
    FEgg.KeyDown(AEvent->key(), AEvent->modifiers().testFlag(Qt::KeypadModifier));
}

void TFormMask::keyReleaseEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        AEvent->accept();
        return;
    }
    if (!FPartyLikeIts1979) {
        qzInterfacedClasses::TForm::keyReleaseEvent(AEvent);
        return;
    }
    AEvent->accept();
    // A held key repeats its key down only, as the original's keyboard does.
    if (!AEvent->isAutoRepeat())
        FEgg.KeyUp(AEvent->key());
}
