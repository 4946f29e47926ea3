/*
 * Runs the dialog in which a mail is edited before it goes out: the constructor builds the
 * widgets, SetEmailer copies the e-mailer's fields into them, and SendClick copies them back when
 * the user confirms. Until then the edited texts live in the widgets, so cancelling leaves the
 * sender, recipients, subject and body of the e-mailer as they were. Attachments work differently:
 * a chosen file becomes a part of the e-mailer at once, and the removal of unchecked ones waits
 * for Send. The form keeps a plain pointer to the e-mailer, which must stay alive while the form
 * uses it.
 */
#include "mail/ui/OrvantaEmailerEditorFM.h"

#include "framework/ui/FormCL.h"
#include "mail/ui/OrvantaEmailerCL.h"
#include "services/SystemCL.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {

// The key that ties a checkbox to its attachment part. AddBox writes the pointer and PartOf reads
// it, both as void *, and the two must stay in step.
const char PartProperty[] = "OrvantaEmailerPart";

QLabel *Label(const QString &AText, const QString &AName, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    return label;
}

// The recipients' memo as one address list: its lines are separated like its items.
QList<TMailAddress> ReadAddressList(const QString &AText)
{
    QString list = AText;
    // CR LF has to go first: replaced one by one, the two characters would give two commas with an
    // empty item between them. "A\r\nB" becomes "A,B".
    list.replace(QLatin1String("\r\n"), QLatin1String(","));
    list.replace(u'\n', u',');
    list.replace(u'\r', u',');
    return SplitMailAddresses(list);
}

} // namespace

TOrvantaEmailerEditorForm::TOrvantaEmailerEditorForm(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("OrvantaEmailerEditorForm"));
    setWindowTitle(QStringLiteral("Orvanta Email Editor"));
    setFixedSize(520, 460);

    MailFromLabel = Label(QStringLiteral("Mail from"), QStringLiteral("MailFromLabel"), this);
    MailFromEdit = new QLineEdit(this);
    MailFromEdit->setObjectName(QStringLiteral("MailFromEdit"));
    RecipientsLabel = Label(QStringLiteral("Recipients"), QStringLiteral("RecipientsLabel"), this);
    RecipientsMemo = new QPlainTextEdit(this);
    RecipientsMemo->setObjectName(QStringLiteral("RecipientsMemo"));
    RecipientsMemo->setFixedHeight(52);
    SubjectLabel = Label(QStringLiteral("Subject"), QStringLiteral("SubjectLabel"), this);
    SubjectEdit = new QLineEdit(this);
    SubjectEdit->setObjectName(QStringLiteral("SubjectEdit"));
    MessageLabel = Label(QStringLiteral("Message"), QStringLiteral("MessageLabel"), this);
    MessageMemo = new QPlainTextEdit(this);
    MessageMemo->setObjectName(QStringLiteral("MessageMemo"));
    for (QPlainTextEdit *memo : {RecipientsMemo, MessageMemo})
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // A link: blue, underlined, the hand cursor.
    AttachLabel = new QPushButton(QStringLiteral("&Attach a file"), this);
    AttachLabel->setObjectName(QStringLiteral("AttachLabel"));
    AttachLabel->setFlat(true);
    // Push buttons in a dialog are auto-default, so with the focus here Enter would open the file
    // dialog instead of pressing Send.
    AttachLabel->setAutoDefault(false);
    AttachLabel->setCursor(Qt::PointingHandCursor);
    AttachLabel->setStyleSheet(
        QStringLiteral("QPushButton { color: #0645ad; text-decoration: underline; border: none; text-align: left; }"));

    AttachmentsScroll = new QScrollArea(this);
    AttachmentsScroll->setObjectName(QStringLiteral("AttachmentsScroll"));
    AttachmentsScroll->setFixedHeight(72);
    // The content keeps its own size: m_boxArea has no layout, and AddBox places the boxes and
    // enlarges the area by hand, which is what makes the scroll bars appear.
    AttachmentsScroll->setWidgetResizable(false);
    m_boxArea = new QWidget;
    m_boxArea->setObjectName(QStringLiteral("AttachmentsArea"));
    m_boxArea->resize(0, 0);
    AttachmentsScroll->setWidget(m_boxArea);

    SendButton = new QPushButton(QStringLiteral("Send"), this);
    SendButton->setObjectName(QStringLiteral("SendButton"));
    SendButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);

    OpenDialog = new QFileDialog(this);
    OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog->setOptions(QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
    OpenDialog->setFilter(OpenDialog->filter() | QDir::Hidden);

    auto *grid = new QGridLayout(this);
    grid->addWidget(MailFromLabel, 0, 0);
    grid->addWidget(MailFromEdit, 0, 1);
    grid->addWidget(RecipientsLabel, 1, 0, Qt::AlignTop);
    grid->addWidget(RecipientsMemo, 1, 1);
    grid->addWidget(SubjectLabel, 2, 0);
    grid->addWidget(SubjectEdit, 2, 1);
    grid->addWidget(MessageLabel, 3, 0, Qt::AlignTop);
    grid->addWidget(MessageMemo, 3, 1);
    grid->addWidget(AttachLabel, 4, 0, Qt::AlignTop);
    grid->addWidget(AttachmentsScroll, 4, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SendButton);
    buttons->addWidget(CancelButton);
    grid->addLayout(buttons, 5, 0, 1, 2);
    // Spare height goes to the message row, as the recipients memo and the attachment list have
    // fixed heights.
    grid->setRowStretch(3, 1);

    connect(AttachLabel, &QPushButton::clicked, this, [this] { AttachClick(); });
    connect(SendButton, &QPushButton::clicked, this, [this] { SendClick(); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// May be called again: the old boxes go first, because each holds a pointer to a part of the
// previous e-mailer. With null the attachment list is emptied, while the text fields keep what
// they show.
void TOrvantaEmailerEditorForm::SetEmailer(TOrvantaEmailerCL *AEmailer)
{
    m_emailer = AEmailer;
    qDeleteAll(m_boxes);
    m_boxes.clear();
    m_boxArea->resize(0, 0);
    if (!m_emailer)
        return;
    MailFromEdit->setText(MailAddressText(m_emailer->From));
    RecipientsMemo->setPlainText(MailAddressListText(m_emailer->Recipients));
    SubjectEdit->setText(m_emailer->Subject);
    MessageMemo->setPlainText(m_emailer->Body.join(u'\n'));
    for (TMimeAttachment *part : m_emailer->MessageParts())
        AddBox(part);
}

int TOrvantaEmailerEditorForm::exec()
{
    TTForm::CenterOverParent(TTForm::MainForm(), this);
    return QDialog::exec();
}

// The box does not own the part, so the pointer is good only as long as the e-mailer keeps it. A
// box without the property gives null.
TMimeAttachment *TOrvantaEmailerEditorForm::PartOf(const QCheckBox *ABox)
{
    return static_cast<TMimeAttachment *>(ABox->property(PartProperty).value<void *>());
}

void TOrvantaEmailerEditorForm::AddBox(TMimeAttachment *APart)
{
    auto *box = new QCheckBox(APart->FileName, m_boxArea);
    box->setObjectName(QStringLiteral("AttachmentBox%1").arg(m_boxes.size() + 1));
    box->setChecked(true);
    box->setProperty(PartProperty, QVariant::fromValue(static_cast<void *>(APart)));
    // No layout sizes the box, so it must take its size here, before its geometry is used below.
    box->adjustSize();
    // Each box below the one before by its own height, so no two overlap.
    const int top = m_boxes.isEmpty() ? 0 : m_boxes.last()->geometry().bottom() + 1;
    // bottom() is the last row inside a box, hence the + 1 above: a first box 20 pixels high
    // covers rows 0 to 19, and the second starts at 20.
    box->move(4, top);
    // A child added to a parent that is already visible stays hidden until it is shown, which is
    // the case for files attached while the form is open.
    box->show();
    m_boxes.append(box);
    // The width only grows, to fit the widest box plus the left margin of 4 repeated on the right:
    // a box 100 wide at x = 4 has right() 103 and needs 108. The height follows the newest box,
    // which is the lowest.
    m_boxArea->resize(std::max(m_boxArea->width(), box->geometry().right() + 5), box->geometry().bottom() + 1);
}

void TOrvantaEmailerEditorForm::AttachClick()
{
    if (!m_emailer || OpenDialog->exec() != QDialog::Accepted)
        return;
    for (const QString &fileName : OpenDialog->selectedFiles())
        AddBox(m_emailer->AttachFile(fileName));
}

// Both address fields are read into locals before the e-mailer is touched, so an unreadable
// address leaves it unchanged.
void TOrvantaEmailerEditorForm::SendClick()
{
    if (!m_emailer) {
        accept();
        return;
    }
    TMailAddress from;
    QList<TMailAddress> recipients;
    try {
        const QList<TMailAddress> sender = SplitMailAddresses(MailFromEdit->text());
        // The parser accepts a list, so the limit to one sender is checked here. Throwing its own
        // exception type brings this case to the same message box as a parse error.
        if (sender.size() > 1)
            throw EMailAddressError(QStringLiteral("The sender \"%1\" is more than one address.").arg(MailFromEdit->text()));
        // An empty sender field is no error: the default TMailAddress is then stored as the
        // sender.
        if (!sender.isEmpty())
            from = sender.first();
        recipients = ReadAddressList(RecipientsMemo->toPlainText());
    } catch (const EMailAddressError &error) {
        TDialog::MessageDLGCenter(this, error.Message(), TMsgDlgType::mtWarning,
                                  TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
        return;
    }
    m_emailer->From = from;
    m_emailer->Recipients = recipients;
    m_emailer->Subject = SubjectEdit->text();
    // The reverse of the join in SetEmailer. An empty message gives a list with one empty line,
    // not an empty list.
    m_emailer->Body = MessageMemo->toPlainText().split(u'\n');
    // Walks the boxes and not MessageParts(), because RemovePart changes that list and frees the
    // part.
    for (QCheckBox *box : m_boxes) {
        if (!box->isChecked())
            m_emailer->RemovePart(PartOf(box));
    }
    accept();
}
