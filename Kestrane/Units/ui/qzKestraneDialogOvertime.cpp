/*
 * Collects a free-text reason, with a button that stamps the user's name and the time into it. The
 * frame holds no copy of the text: the memo is the one store, filled by SetReason, extended by the
 * stamp and read by GetReason. OK ends the dialog around the frame, whose caller then sees the
 * result and can fetch the reason while the frame still exists.
 */
#include "Kestrane/Units/ui/qzKestraneDialogOvertime.h"

#include "business/HotelSetupTX.h"
#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/ModalResult.h"
#include "services/LoginSMX.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The time-stamp button's glyph: a small clock face.
QPixmap TimeStampGlyph(const QPalette &APalette)
{
    // A new pixmap has undefined content, so it is cleared before drawing. The hands start at the
    // centre (8, 8), one going straight up and one to the lower right. The colours are those of
    // the palette at construction.
    QPixmap glyph(16, 16);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(APalette.color(QPalette::ButtonText), 1.5));
    painter.setBrush(APalette.color(QPalette::Base));
    painter.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    painter.drawLine(QPointF(8, 8), QPointF(8, 4));
    painter.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    return glyph;
}

} // namespace

TFrameOvertime::TFrameOvertime(QWidget *AParent) : TFrame(AParent)
{
    setObjectName(QStringLiteral("FrameOvertime"));

    LabelHeader = new QLabel(QStringLiteral("Enter reason for overtime"), this);
    LabelHeader->setObjectName(QStringLiteral("LabelHeader"));
    LabelHeader->setAlignment(Qt::AlignCenter);
    LabelHeader->setWordWrap(true);

    MemoReason = new QPlainTextEdit(this);
    MemoReason->setObjectName(QStringLiteral("MemoReason"));
    MemoReason->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Tab moves on to OK instead of entering a tab character; the stamp button takes no focus and
    // is passed over.
    MemoReason->setTabChangesFocus(true);

    ButtonTimeStamp = new QToolButton(this);
    ButtonTimeStamp->setObjectName(QStringLiteral("ButtonTimeStamp"));
    ButtonTimeStamp->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ButtonTimeStamp->setIcon(TimeStampGlyph(palette()));
    ButtonTimeStamp->setToolTip(QStringLiteral("Add name and timestamp to note"));
    ButtonTimeStamp->setFocusPolicy(Qt::NoFocus);

    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonTimeStamp);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LabelHeader);
    // The stretch of 1 gives the memo the extra height when the frame grows.
    layout->addWidget(MemoReason, 1);
    layout->addLayout(buttons);
    setMinimumSize(260, 150);

    connect(ButtonTimeStamp, &QToolButton::clicked, this, [this] { ButtonTimeStampClick(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
}

void TFrameOvertime::ButtonTimeStampClick()
{
    // Read once for both parts, so that date and time cannot fall on different sides of midnight.
    const TDateTime now = THotelSetupTX::SystemDateTimeGet();
    const TFormatSettings &formats = FormatSettings();
    const QString when = FormatDateTime(formats.ShortDateFormat, now) + u' '
        + FormatDateTime(formats.LongTimeFormat, now);
    // Both values go in with one arg() call, so a user name that contains "%2" is not itself
    // filled in. User ANNA gives "[ ANNA ", the date and time, then " ] ".
    const QString stamp = QStringLiteral("[ %1 %2 ] ").arg(GetLoginSMX()->UserName(), when);

    // The stamp goes to the end of the caret's line, and the caret after it.
    QTextCursor cursor = MemoReason->textCursor();
    // A block is a whole line up to its line break, not the wrapped piece on screen. Moving the
    // cursor also drops a selection, so the stamp does not overwrite selected text.
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.insertText(stamp);
    // textCursor() returns a copy, so the visible caret moves to the end of the stamp only once
    // the copy is set back.
    MemoReason->setTextCursor(cursor);
    MemoReason->setFocus();
}

QString TFrameOvertime::GetReason() const
{
    return MemoReason->toPlainText();
}

void TFrameOvertime::SetReason(const QString &AReason)
{
    // Setting the text this way also clears the memo's undo history.
    MemoReason->setPlainText(AReason);
}

void TFrameOvertime::ButtonOKClick()
{
    // Outside a QDialog the cast gives null and the click does nothing. The text is not checked,
    // so an empty reason closes the dialog too.
    if (auto *dialog = qobject_cast<QDialog *>(window()))
        dialog->done(mrOk);
}
