/*
 * Shows a line of text in a tool tip window that takes no focus, reusing one label for each hint.
 */
#include "platform/ui/HintPopup.h"

#include <QHBoxLayout>
#include <QLabel>

THintPopup::THintPopup(QWidget *AParent)
    : QWidget(AParent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // Without this, showing the hint could take the activation from the window in use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setPalette(QPalette(QColor(0xFF, 0xFF, 0xE1)));
    m_label = new QLabel(this);
    // Markup in a hint appears as typed instead of being interpreted.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setForegroundRole(QPalette::ToolTipText);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_label);
}

THintPopup::~THintPopup() = default;

void THintPopup::ShowHint(const QString &AText, const QPoint &AScreenPoint)
{
    m_label->setText(AText);
    // Fits the window to the new text, so a short hint after a long one shrinks again.
    adjustSize();
    move(AScreenPoint);
    show();
}

void THintPopup::HideHint()
{
    hide();
}

QString THintPopup::Text() const
{
    return m_label->text();
}
