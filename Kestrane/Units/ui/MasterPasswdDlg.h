#pragma once

// The question for the service login's password. OK compares the typed text, without regard to
// case, with the configured MasterPassword: equal closes with Accepted, different (or no
// service login configured) with Rejected. Neither text is ever logged or shown.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TMasterPasswdDlg : public QDialog
{
public:
    explicit TMasterPasswdDlg(QWidget *AParent = nullptr);

    QLabel *lbEnterPassword = nullptr;
    QLineEdit *edPassword = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

private:
    void OKBtnClick();
};
