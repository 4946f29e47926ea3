/*
 * Builds a fixed-size window with a text label over a scaled picture and ties the wait cursor to
 * its being shown. The constructor lays out both labels and saves the screen cursor, which closing
 * and destruction both write back. The label's style is set at construction and again after each
 * recolouring by the base form.
 */
#include "Kestrane/ModuleCom/FormOrvantaSplash.h"

#include "Kestrane/ModuleCom/ScreenCursor.h"

#include "Kestrane/ModuleCom/OrvantaSplashUnit.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPixmap>

namespace {

// The label's text colour, 4075304.
const QColor LabelColor(0x28, 0x2F, 0x3E);

} // namespace

// The picture lives in this static library's resources, which the linker keeps only when
// they are named.
static void InitSplashResources()
{
    // The macro declares an external function, so it has to be expanded outside any namespace;
    // hence this static function at global scope.
    Q_INIT_RESOURCE(FormOrvantaSplash);
}

TFormSplash::TFormSplash(QWidget *AParent) : TFormOrvanta(AParent)
{
    InitSplashResources();
    setObjectName(QStringLiteral("FormSplash"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(500, 321);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    imgSplash = new QLabel(this);
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setGeometry(0, 0, 500, 321);
    imgSplash->setScaledContents(true);
    imgSplash->setPixmap(QPixmap(QStringLiteral(":/splash/SplashPicture.png")));

    // Created after the picture, so as the later sibling it is stacked above it.
    pnlLabel = new QLabel(this);
    pnlLabel->setObjectName(QStringLiteral("pnlLabel"));
    pnlLabel->setGeometry(50, 203, 400, 41);
    pnlLabel->setAlignment(Qt::AlignCenter);
    StyleLabel();

    FSaveCursor = ScreenCursor::Get();
    FCenterOver = nullptr;
    pnlLabel->clear();
}

TFormSplash::~TFormSplash()
{
    // Deletion does not go through closeEvent, so the cursor is restored here too.
    ScreenCursor::Set(FSaveCursor);
}

void TFormSplash::ApplyModuleColors()
{
    TFormOrvanta::ApplyModuleColors();
    StyleLabel();
}

void TFormSplash::StyleLabel()
{
    // Bold, 25 pixels; Calibri where installed, else the font the system substitutes.
    QFont font(QStringLiteral("Calibri"));
    font.setBold(true);
    font.setPixelSize(25);
    pnlLabel->setFont(font);
    QPalette colours = pnlLabel->palette();
    colours.setColor(QPalette::WindowText, LabelColor);
    pnlLabel->setPalette(colours);
    pnlLabel->setAutoFillBackground(false);
}

void TFormSplash::SetSplashCaption(const QString &AValue)
{
    FSplashCaption = AValue;
    pnlLabel->setText(AValue);
    // Paints at once, because a busy caller may not return to the event loop before its next step.
    if (isVisible())
        pnlLabel->repaint();
}

void TFormSplash::showEvent(QShowEvent *AEvent)
{
    ScreenCursor::Set(Qt::WaitCursor);
    if (FCenterOver)
        CentreSplashOver(FCenterOver, this);
    TFormOrvanta::showEvent(AEvent);
}

void TFormSplash::closeEvent(QCloseEvent *AEvent)
{
    ScreenCursor::Set(FSaveCursor);
    TFormOrvanta::closeEvent(AEvent);
}
