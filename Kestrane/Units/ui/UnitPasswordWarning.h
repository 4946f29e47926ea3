#pragma once

// The change-password dialog: a new password typed twice. OK is enabled only when both texts
// are equal (without regard to case), not blanks only, at least hsMinimumPasswordLength long
// and different from the current password (without regard to case). OK saves the password of
// the user the caller gave, in one transaction; a refused change keeps the dialog open. Both
// edits show each typed character as "*".

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFromPasswordWarning : public QDialog
{
public:
    explicit TFromPasswordWarning(QWidget *AParent = nullptr);

    // The user whose password is changed, and the password typed for the login.
    int FUserIdNumber = -1;
    QString FCurrentPassword;

    QString GetNewPassword() const;

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *LabeledEdit1 = nullptr;
    QLineEdit *LabeledEdit2 = nullptr;
    QPushButton *cxBtnOk = nullptr;

    void LabeledEdit2Change();
    void cxBtnOkClick();

private:
    int FMinimumLength = 0;
};
