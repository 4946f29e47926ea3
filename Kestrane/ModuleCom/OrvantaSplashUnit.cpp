/*
 * Builds the progress splash in code and paints it at once after caption, item and step changes,
 * so progress shows while the caller is busy and no event loop runs. The constructor makes the
 * child widgets, saves the screen cursor and ends in Clear, which resets through the same setters
 * that callers use. Showing puts up the wait cursor and centres the form; closing and destruction
 * put the saved cursor back.
 */
#include "Kestrane/ModuleCom/OrvantaSplashUnit.h"

#include "Kestrane/ModuleCom/ScreenCursor.h"

#include "services/ColorCL.h"

#include <QCloseEvent>

#include <algorithm>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

void CentreSplashOver(const QWidget *AForm, QWidget *ASplash)
{
    // move() places a window by its frame, so the frame's size is what gets centred: over a form
    // frame of 800 x 600 at (0, 0), a 320 x 166 splash goes to (240, 217).
    QRect bounds(QPoint(0, 0), ASplash->frameGeometry().size());
    bounds.moveCenter(AForm->frameGeometry().center());
    ASplash->move(bounds.topLeft());
}

TOrvantaSplash::TOrvantaSplash(QWidget *AParent) : TFormOrvanta(AParent)
{
    setObjectName(QStringLiteral("OrvantaSplash"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(320, 166);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    SplashPanelCaption = new QLabel(QStringLiteral(" Loadsplash Caption"), this);
    SplashPanelCaption->setObjectName(QStringLiteral("SplashPanelCaption"));
    SplashPanelCaption->setGeometry(0, 0, 320, 33);
    SplashPanelCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    SplashPanelCaption->setAutoFillBackground(true);
    QFont captionFont = SplashPanelCaption->font();
    captionFont.setBold(true);
    captionFont.setPixelSize(16);
    SplashPanelCaption->setFont(captionFont);

    SplashlblCurrentItem = new QLabel(QStringLiteral("Current item :"), this);
    SplashlblCurrentItem->setObjectName(QStringLiteral("SplashlblCurrentItem"));
    SplashlblCurrentItem->setGeometry(12, 44, 296, 48);
    SplashlblCurrentItem->setWordWrap(true);
    SplashlblCurrentItem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette itemColours = SplashlblCurrentItem->palette();
    itemColours.setColor(QPalette::WindowText, Qt::black);
    itemColours.setColor(QPalette::Window, Qt::white);
    SplashlblCurrentItem->setPalette(itemColours);

    // Qt's default range of 0 to 100 holds until SetMaxPosition changes it.
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(12, 100, 296, 20);
    Gauge1->setTextVisible(false);
    // A blue bar on white, drawn smoothly.
    Gauge1->setStyleSheet(QStringLiteral("QProgressBar { background: #FFFFFF; border: 1px solid #A0A0A0; }"
                                         "QProgressBar::chunk { background: #0000FF; }"));

    SplashCancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    SplashCancelButton->setObjectName(QStringLiteral("SplashCancelButton"));
    SplashCancelButton->setGeometry(122, 130, 76, 26);
    SplashCancelButton->setCursor(Qt::ArrowCursor);
    // FOnCancel is read at the click, so SetOnCancel can swap the handler without a new
    // connection.
    connect(SplashCancelButton, &QPushButton::clicked, this, [this] {
        if (FOnCancel)
            FOnCancel();
    });

    FSaveCursor = ScreenCursor::Get();
    Clear();
}

TOrvantaSplash::~TOrvantaSplash()
{
    ScreenCursor::Set(FSaveCursor);
}

void TOrvantaSplash::ApplyModuleColors()
{
    TFormOrvanta::ApplyModuleColors();
    QPalette colours = SplashPanelCaption->palette();
    colours.setColor(QPalette::WindowText, TColorCL::ToQColor(TextColor()));
    colours.setColor(QPalette::Window, TColorCL::ToQColor(BackgroundColor()));
    SplashPanelCaption->setPalette(colours);
}

// The caption and the maximum stay, so a reused splash keeps its earlier range.
void TOrvantaSplash::Clear()
{
    SetCurrentItem(QString());
    Gauge1->setValue(0);
    Gauge1->setVisible(true);
    SetOnCancel(nullptr);
}

QString TOrvantaSplash::Caption() const
{
    return SplashPanelCaption->text().trimmed();
}

void TOrvantaSplash::SetCaption(const QString &AValue)
{
    SplashPanelCaption->setText(u' ' + AValue);
    Repaint();
}

QString TOrvantaSplash::CurrentItem() const
{
    return SplashlblCurrentItem->text();
}

void TOrvantaSplash::SetCurrentItem(const QString &AValue)
{
    SplashlblCurrentItem->setText(AValue);
    Repaint();
}

void TOrvantaSplash::StepIt(int AStep)
{
    // setValue ignores a value above the maximum, so without the cap a last long step would be
    // lost: 95 + 10 becomes 100.
    Gauge1->setValue(std::min(Gauge1->value() + AStep, Gauge1->maximum()));
    Repaint();
}

int TOrvantaSplash::MaxPosition() const
{
    return Gauge1->maximum();
}

void TOrvantaSplash::SetMaxPosition(int AValue)
{
    // With the minimum at 0, a maximum of 0 would turn the bar into Qt's busy indicator.
    if (AValue <= 0)
        return;
    Gauge1->setMaximum(AValue);
    Gauge1->setVisible(true);
}

int TOrvantaSplash::CurrentPosition() const
{
    return Gauge1->value();
}

void TOrvantaSplash::SetCurrentPosition(int AValue)
{
    Gauge1->setValue(AValue);
}

bool TOrvantaSplash::ShowGauge() const
{
    // isVisible would also be false while the splash itself is not shown.
    return !Gauge1->isHidden();
}

void TOrvantaSplash::SetShowGauge(bool AValue)
{
    Gauge1->setVisible(AValue);
}

void TOrvantaSplash::SetOnCancel(TCancelEvent AValue)
{
    FOnCancel = std::move(AValue);
    // After the move AValue is unspecified, so the button's state is taken from FOnCancel.
    SplashCancelButton->setVisible(static_cast<bool>(FOnCancel));
}

void TOrvantaSplash::showEvent(QShowEvent *AEvent)
{
    ScreenCursor::Set(Qt::WaitCursor);
    if (FForm)
        CentreSplashOver(FForm, this);
    TFormOrvanta::showEvent(AEvent);
}

void TOrvantaSplash::closeEvent(QCloseEvent *AEvent)
{
    // hide() alone sends no close event and leaves the wait cursor up.
    ScreenCursor::Set(FSaveCursor);
    TFormOrvanta::closeEvent(AEvent);
}

void TOrvantaSplash::Repaint()
{
    // repaint() paints now, where update() would wait for the event loop.
    if (isVisible())
        repaint();
}
