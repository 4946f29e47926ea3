/*
 * Builds a modal password prompt and turns the typed text into a dialog result: OK runs the check
 * in OKBtnClick, which looks up the configured login and accepts or rejects, while Cancel rejects
 * without any lookup.
 */
#include "Kestrane/Units/ui/MasterPasswdDlg.h"

#include "framework/DeploymentSettings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TMasterPasswdDlg::TMasterPasswdDlg(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("MasterPasswdDlg"));
    const QString caption = QCoreApplication::translate("TMasterPasswdDlg", "Enter master password");
    setWindowTitle(caption);
    lbEnterPassword = new QLabel(caption + QLatin1Char(':'), this);
    lbEnterPassword->setObjectName(QStringLiteral("lbEnterPassword"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // Return in the password edit triggers OK, and so the check.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbEnterPassword);
    layout->addWidget(edPassword);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The size must be settled first, because the centring below subtracts half of the dialog's
    // own rectangle.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TMasterPasswdDlg::OKBtnClick()
{
    // Looked up at each click, so nothing of the login is kept in the dialog. The test below reads
    // Password only when a login was found.
    const std::optional<TMasterLogin> master = TMasterLogin::Find();
    if (master && edPassword->text().compare(master->Password, Qt::CaseInsensitive) == 0)
        accept();
    else
        reject();
}
