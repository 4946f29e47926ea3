#pragma once

#include "platform/core/Object.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class TOrvantaEmailerCL;
struct TMimeAttachment;

// The e-mailer's editor: a dialog centred on the main form ("Orvanta Email Editor") with the
// sender, the recipients (one address list, by "," or ";" or by line), the subject, the
// message, and one checked box per attachment part in AttachmentsScroll, each below the one
// before. "&Attach a file" adds each file chosen in OpenDialog (several existing files,
// read-only, hidden files shown) as an attachment part with its box. "Send" (the default
// button) writes the sender, the recipients, the subject and the body back into the e-mailer,
// removes every attachment part whose box is unchecked, and closes with Accepted; an address
// that cannot be read keeps the form open with a message. "Cancel" closes with Rejected.
class TOrvantaEmailerEditorForm : public QDialog, public TObject
{
    ORVANTA_CLASS(TOrvantaEmailerEditorForm)
public:
    explicit TOrvantaEmailerEditorForm(QWidget *AParent = nullptr);

    TOrvantaEmailerCL *Emailer() const { return m_emailer; }
    // Fills the fields and the attachment boxes from the e-mailer.
    void SetEmailer(TOrvantaEmailerCL *AEmailer);

    // Centres the form over the main form before it shows.
    int exec() override;

    // The attachment boxes, in order, and the part each one stands for.
    QList<QCheckBox *> AttachmentBoxes() const { return m_boxes; }
    static TMimeAttachment *PartOf(const QCheckBox *ABox);

    QLabel *MailFromLabel = nullptr;
    QLineEdit *MailFromEdit = nullptr;
    QLabel *RecipientsLabel = nullptr;
    QPlainTextEdit *RecipientsMemo = nullptr;
    QLabel *SubjectLabel = nullptr;
    QLineEdit *SubjectEdit = nullptr;
    QLabel *MessageLabel = nullptr;
    QPlainTextEdit *MessageMemo = nullptr;
    QPushButton *AttachLabel = nullptr;
    QScrollArea *AttachmentsScroll = nullptr;
    QPushButton *SendButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QFileDialog *OpenDialog = nullptr;

private:
    void AddBox(TMimeAttachment *APart);
    void AttachClick();
    void SendClick();

    TOrvantaEmailerCL *m_emailer = nullptr;
    QWidget *m_boxArea = nullptr;
    QList<QCheckBox *> m_boxes;
};
