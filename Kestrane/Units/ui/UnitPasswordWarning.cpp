/*
 * Asks for a new password twice and has the login service store it. The constructor reads the
 * minimum length once and builds the widgets, with OK disabled. A change in either edit runs the
 * check that enables or disables OK, and a click on OK makes the change inside a state object,
 * closing the dialog on success. The caller has to set FUserIdNumber and FCurrentPassword before
 * the user types: the check reads the current password at each text change, and setting it later
 * does not run the check again.
 */
#include "Kestrane/Units/ui/UnitPasswordWarning.h"

#include "business/HotelSetupTX.h"
#include "framework/BaseX.h"
#include "services/DialogProvider.h"
#include "services/LoginSMX.h"

#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TFromPasswordWarning::TFromPasswordWarning(QWidget *AParent)
    : QDialog(AParent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    // The window flags ask for a title bar without the usual buttons, so there is no close button
    // to click.
    setObjectName(QStringLiteral("FromPasswordWarning"));
    setWindowTitle(QStringLiteral("Change password"));
    FMinimumLength = THotelSetupTX::SettingInt(TSetting::hsMinimumPasswordLength);

    Image1 = new QLabel(this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    Label1 = new QLabel(QStringLiteral("Change password."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // With a minimum of 8 the sentence goes on with that number; with 0 or less it just ends in a
    // full stop.
    const QString ending = FMinimumLength > 0
        ? QStringLiteral(" at at least %1 characters.").arg(FMinimumLength)
        : QStringLiteral(".");
    Label2 = new QLabel(QStringList({QStringLiteral("Please type your new password below,"),
                                     QStringLiteral("and repeat it for security reasons."), QString(),
                                     QStringLiteral("Please notice you must choose a "),
                                     QStringLiteral("NEW password")})
                                .join(QStringLiteral("\r\n"))
                            + ending,
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    LabeledEdit1 = new QLineEdit(this);
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    LabeledEdit1->setEchoMode(QLineEdit::Password);
    LabeledEdit2 = new QLineEdit(this);
    LabeledEdit2->setObjectName(QStringLiteral("LabeledEdit2"));
    LabeledEdit2->setEchoMode(QLineEdit::Password);
    // Both passwords show as "*", whatever mask character the style has.
    for (QLineEdit *edit : {LabeledEdit1, LabeledEdit2})
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    cxBtnOk = new QPushButton(QStringLiteral("&OK"), this);
    cxBtnOk->setObjectName(QStringLiteral("cxBtnOk"));
    cxBtnOk->setEnabled(false);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("New password"), LabeledEdit1);
    fields->addRow(QStringLiteral("Repeat password"), LabeledEdit2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Image1);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addLayout(fields);
    layout->addWidget(cxBtnOk);

    // Both edits share one handler, since a change in either can make or break the match.
    connect(LabeledEdit1, &QLineEdit::textChanged, this, [this] { LabeledEdit2Change(); });
    connect(LabeledEdit2, &QLineEdit::textChanged, this, [this] { LabeledEdit2Change(); });
    connect(cxBtnOk, &QPushButton::clicked, this, [this] { cxBtnOkClick(); });

    // The size must be settled before the move, because rect().center() is half of it. A 300 x 200
    // dialog on a free area of 1920 x 1080 at (0, 0) goes to (959 - 149, 539 - 99) = (810, 440).
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TFromPasswordWarning::GetNewPassword() const
{
    return LabeledEdit1->text();
}

void TFromPasswordWarning::LabeledEdit2Change()
{
    const QString first = LabeledEdit1->text();
    const QString second = LabeledEdit2->text();
    // Joining the texts before trimming lets one test refuse both empty edits and edits with
    // blanks alone. The length is taken untrimmed, so blanks around a password count toward the
    // minimum.
    cxBtnOk->setEnabled(first.compare(second, Qt::CaseInsensitive) == 0 && !(first + second).trimmed().isEmpty()
                        && second.length() >= FMinimumLength
                        && first.compare(FCurrentPassword, Qt::CaseInsensitive) != 0);
}

void TFromPasswordWarning::cxBtnOkClick()
{
    // Each way out drops the state once: with false when the call throws, otherwise with the
    // call's own answer. The exception goes on to the caller of the handler.
    TXState state = TXState::Get(QStringLiteral("TFromPasswordWarning.cxBtnOkClick"));
    bool changed = false;
    try {
        changed = TLoginSMX::ChangePassword(state, FUserIdNumber, GetNewPassword());
    } catch (...) {
        TXState::Drop(state, false);
        throw;
    }
    // Dropped before the message box opens, so the state is not held while the user reads the
    // message.
    TXState::Drop(state, changed);
    // Returning without accept() leaves the dialog open with both texts in place, ready for
    // another try.
    if (!changed) {
        const QString text = QStringLiteral("The password could not be changed.");
        TMessageBoxRequest request;
        request.DlgType = TMsgDlgType::mtInformation;
        request.Text = text;
        request.Buttons = TMsgDlgButtons{TMsgDlgBtn::mbOK};
        TDialogProvider::Installed(text).MessageBox(request);
        return;
    }
    accept();
}
