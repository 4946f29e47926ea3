#include "services/ui/QtDialogProvider.h"

#include "framework/ui/FormCL.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Shows the arrow cursor while it lives, whatever cursor the application had set.
class TArrowCursor
{
public:
    explicit TArrowCursor(bool AActive) : m_active(AActive)
    {
        if (m_active)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~TArrowCursor()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
    }
    TArrowCursor(const TArrowCursor &) = delete;
    TArrowCursor &operator=(const TArrowCursor &) = delete;

private:
    bool m_active;
};

QMessageBox::Icon IconOf(TMsgDlgType AType)
{
    switch (AType) {
    case TMsgDlgType::mtWarning:
        return QMessageBox::Warning;
    case TMsgDlgType::mtError:
        return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
        return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
        return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

struct TButtonLook
{
    const char *Caption;
    QMessageBox::ButtonRole Role;
};

TButtonLook LookOf(TMsgDlgBtn AButton)
{
    switch (AButton) {
    case TMsgDlgBtn::mbYes:
        return {"&Yes", QMessageBox::YesRole};
    case TMsgDlgBtn::mbNo:
        return {"&No", QMessageBox::NoRole};
    case TMsgDlgBtn::mbOK:
        return {"OK", QMessageBox::AcceptRole};
    case TMsgDlgBtn::mbCancel:
        return {"Cancel", QMessageBox::RejectRole};
    case TMsgDlgBtn::mbAbort:
        return {"&Abort", QMessageBox::RejectRole};
    case TMsgDlgBtn::mbRetry:
        return {"&Retry", QMessageBox::AcceptRole};
    case TMsgDlgBtn::mbIgnore:
        return {"&Ignore", QMessageBox::AcceptRole};
    case TMsgDlgBtn::mbAll:
        return {"&All", QMessageBox::YesRole};
    case TMsgDlgBtn::mbNoToAll:
        return {"N&o to All", QMessageBox::NoRole};
    case TMsgDlgBtn::mbYesToAll:
        return {"Yes to &All", QMessageBox::YesRole};
    case TMsgDlgBtn::mbHelp:
        return {"&Help", QMessageBox::HelpRole};
    case TMsgDlgBtn::mbClose:
        return {"&Close", QMessageBox::RejectRole};
    }
    return {"", QMessageBox::InvalidRole};
}

// The caption of the box: the window's, when the request takes it from there and there is
// one; else the platform's for its type.
QString CaptionOf(TMsgDlgType AType, QWidget *AWindow, bool AFromWindow)
{
    if (AFromWindow && AWindow)
        return AWindow->windowTitle();
    return TQtDialogProvider::PlatformCaption(AType);
}

// Centres the dialog over its window (the window's placement rules), once it has its size.
void CenterOver(QWidget *AWindow, QDialog &ADialog)
{
    if (!AWindow)
        return;
    ADialog.adjustSize();
    TTForm::CenterOverParent(AWindow, &ADialog);
}

// The texts of the system's messages break their lines with carriage returns ("\r", also
// "\r\n"); Qt's labels break only at "\n".
QString DisplayText(const QString &AText)
{
    QString text = AText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

// The original sent the centring form a left-button-up message after a box closed, to end
// a mouse capture the box had interrupted. Qt keeps no capture across a modal dialog, so
// there is nothing to send.
TModalResult TQtDialogProvider::MessageBox(const TMessageBoxRequest &ARequest)
{
    QWidget *window = WindowOf(ARequest.CenterOver);
    QMessageBox box(window);
    box.setIcon(IconOf(ARequest.DlgType));
    box.setText(DisplayText(ARequest.Text));
    box.setWindowTitle(CaptionOf(ARequest.DlgType, window, ARequest.CaptionFromWindow));

    QHash<QAbstractButton *, TModalResult> results;
    QList<QPushButton *> buttons;
    for (int i = 0; i <= static_cast<int>(TMsgDlgBtn::mbClose); ++i) {
        const auto kind = static_cast<TMsgDlgBtn>(i);
        if (!ARequest.Buttons.Contains(kind))
            continue;
        const TButtonLook look = LookOf(kind);
        QPushButton *button = box.addButton(QString::fromLatin1(look.Caption), look.Role);
        button->setAutoDefault(false);
        results.insert(button, ModalResultOf(kind));
        buttons.append(button);
    }
    // The default button: the one with the request's modal result; without one, OK, else
    // Yes, else Retry. Escape presses Cancel, else No, else OK. (When no button has the
    // request's result, Qt's button box makes its first accepting button the default.)
    const auto has = [&](TMsgDlgBtn AButton) { return ARequest.Buttons.Contains(AButton); };
    const TModalResult defaultResult = ARequest.DefaultResult ? *ARequest.DefaultResult
                                       : has(TMsgDlgBtn::mbOK)  ? mrOk
                                       : has(TMsgDlgBtn::mbYes) ? mrYes
                                                                : mrRetry;
    const TModalResult escapeResult = has(TMsgDlgBtn::mbCancel) ? mrCancel : has(TMsgDlgBtn::mbNo) ? mrNo : mrOk;
    for (QPushButton *button : buttons) {
        if (results.value(button) == defaultResult)
            box.setDefaultButton(button);
        if (results.value(button) == escapeResult)
            box.setEscapeButton(button);
    }

    CenterOver(window, box);
    const TArrowCursor cursor(ARequest.ArrowCursor);
    box.exec();
    // Closed without a button: as a form closed by its window frame, cancelled.
    return box.clickedButton() ? results.value(box.clickedButton(), mrCancel) : mrCancel;
}

int TQtDialogProvider::ButtonBox(const TButtonBoxRequest &ARequest)
{
    QWidget *window = WindowOf(ARequest.CenterOver);
    QDialog dialog(window);
    dialog.setWindowTitle(ARequest.Title.isEmpty() ? PlatformCaption(ARequest.DlgType) : ARequest.Title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *message = new QHBoxLayout;
    layout->addLayout(message);
    const QMessageBox::Icon icon = IconOf(ARequest.DlgType);
    if (icon != QMessageBox::NoIcon) {
        auto *iconLabel = new QLabel(&dialog);
        const QStyle::StandardPixmap pixmap = icon == QMessageBox::Warning    ? QStyle::SP_MessageBoxWarning
                                              : icon == QMessageBox::Critical ? QStyle::SP_MessageBoxCritical
                                              : icon == QMessageBox::Question ? QStyle::SP_MessageBoxQuestion
                                                                              : QStyle::SP_MessageBoxInformation;
        const int size = dialog.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &dialog);
        iconLabel->setPixmap(dialog.style()->standardIcon(pixmap, nullptr, &dialog).pixmap(size, size));
        iconLabel->setAlignment(Qt::AlignTop);
        message->addWidget(iconLabel);
    }
    auto *text = new QLabel(DisplayText(ARequest.Text), &dialog);
    text->setObjectName(QStringLiteral("message"));
    text->setWordWrap(true);
    message->addWidget(text, 1);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    for (int i = 0; i < ARequest.Captions.size(); ++i) {
        auto *button = new QPushButton(ARequest.Captions[i], &dialog);
        button->setAutoDefault(false);
        button->setDefault(i == ARequest.DefaultIndex);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, i] { dialog.done(i + 1); });
        row->addWidget(button);
    }
    row->addStretch(1);

    CenterOver(window, dialog);
    const int result = dialog.exec();
    // Escape (and the window frame's close) rejects: the cancel button's index, if any.
    if (result == QDialog::Rejected)
        return ARequest.CancelIndex >= 0 && ARequest.CancelIndex < ARequest.Captions.size() ? ARequest.CancelIndex
                                                                                             : -1;
    return result - 1;
}

bool TQtDialogProvider::InputQuery(const TInputQueryRequest &ARequest, QString &AValue)
{
    QWidget *window = WindowOf(ARequest.CenterOver);
    QInputDialog dialog(window);
    dialog.setWindowTitle(ARequest.Caption);
    dialog.setLabelText(DisplayText(ARequest.Prompt));
    dialog.setTextValue(ARequest.Value);
    CenterOver(window, dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    AValue = dialog.textValue();
    return true;
}

QWidget *TQtDialogProvider::WindowOf(const TDialogWindow &AWindow)
{
    if (auto *form = qobject_cast<QWidget *>(AWindow.Form))
        return form;
    if (AWindow.WindowId)
        if (QWidget *window = QWidget::find(static_cast<WId>(AWindow.WindowId)))
            return window;
    return AWindow.OrMainWindow ? TTForm::MainForm() : nullptr;
}

QString TQtDialogProvider::PlatformCaption(TMsgDlgType AType)
{
    switch (AType) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Warning");
    case TMsgDlgType::mtError:
        return QStringLiteral("Error");
    case TMsgDlgType::mtInformation:
        return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Confirm");
    case TMsgDlgType::mtCustom:
        break;
    }
    return QApplication::applicationDisplayName();
}

bool TQtDesktopOpener::OpenUrl(const QUrl &AUrl)
{
    return QDesktopServices::openUrl(AUrl);
}
