/*
 * Shows how far a send has come in a small window driven by notifications: the constructor builds
 * the widgets and hooks a handler to the observer, which passes each message number to
 * StatusChanged as a status. The window is hidden at the end and not destroyed, so the same form
 * can serve the next send.
 */
#include "mail/ui/OrvantaEmailerProgressFM.h"

#include "framework/qzObserver.h"
#include "framework/ui/FormCL.h"
#include "mail/ui/OrvantaEmailerCL.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

TOrvantaEmailerProgressForm::TOrvantaEmailerProgressForm(QWidget *AParent)
    : TForm(AParent, Qt::FramelessWindowHint), m_observer(std::make_unique<TqzObserver>())
{
    setObjectName(QStringLiteral("OrvantaEmailerProgressForm"));
    setFixedSize(380, 150);

    TopPanel = new QFrame(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    // A plain child widget does not fill its background by default, so without this the white
    // palette colour would not show.
    TopPanel->setAutoFillBackground(true);
    QPalette white = TopPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    TopPanel->setPalette(white);

    const int iconSize = 32;
    Picture1 = new QLabel(TopPanel);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconSize, iconSize));
    TitleLabel = new QLabel(QStringLiteral("Sending email..."), TopPanel);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    WaitLabel = new QLabel(QStringLiteral("Please wait for the transmission  to finish."), TopPanel);
    WaitLabel->setObjectName(QStringLiteral("WaitLabel"));
    Picture2 = new QLabel(TopPanel);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(iconSize, iconSize));

    auto *texts = new QVBoxLayout;
    texts->addWidget(TitleLabel);
    texts->addWidget(WaitLabel);
    auto *top = new QHBoxLayout(TopPanel);
    top->addWidget(Picture1);
    top->addLayout(texts, 1);
    top->addWidget(Picture2);

    ProgressLabel = new QLabel(QStringLiteral("Progress"), this);
    ProgressLabel->setObjectName(QStringLiteral("ProgressLabel"));
    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));

    auto *layout = new QVBoxLayout(this);
    // No margin at the top and sides, so the white panel reaches the window's edges; the status
    // texts get their own margins below.
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(TopPanel);
    auto *status = new QVBoxLayout;
    status->setContentsMargins(12, 4, 12, 0);
    status->addWidget(ProgressLabel);
    status->addWidget(StatusLabel);
    layout->addLayout(status);
    layout->addStretch(1);

    // The message number is the status value. The handler captures this, so it must not be called
    // once the form is gone.
    m_observer->OnUpdate = [this](TqzObserver *, int32_t AMsg, void *) { StatusChanged(AMsg); };
}

TOrvantaEmailerProgressForm::~TOrvantaEmailerProgressForm()
{
    // The observer goes first, while the labels its handler writes to still exist.
    m_observer.reset();
}

void TOrvantaEmailerProgressForm::StatusChanged(int AStatus)
{
    const auto status = static_cast<TOrvantaEmailerStatus>(AStatus);
    if (status == TOrvantaEmailerStatus::pesBegin) {
        // Modality has to be set before show(), since changing it on a visible window has no
        // effect.
        setWindowModality(Qt::ApplicationModal);
        TTForm::CenterOverParent(TTForm::MainForm(), this);
        show();
    }
    StatusLabel->setText(OrvantaEmailerStatusText(status));
    if (status == TOrvantaEmailerStatus::pesEnd)
        hide();
}
