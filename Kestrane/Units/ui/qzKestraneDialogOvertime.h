#pragma once

// The overtime note the launcher asks for when a user clocks out after more than the planned
// work day: a header, the reason's memo and a button row. The model shows it in its callout
// popup and stores the reason with the time-registration row.

#include "platform/ui/Form.h"

#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

class TFrameOvertime : public TFrame
{
    ORVANTA_CLASS(TFrameOvertime)
public:
    explicit TFrameOvertime(QWidget *AParent = nullptr);

    // "Enter reason for overtime", centred and word-wrapped.
    QLabel *LabelHeader = nullptr;
    QPlainTextEdit *MemoReason = nullptr;
    // A glyph only, with the hint "Add name and timestamp to note"; it never takes the focus,
    // so the caret stays where the user left it.
    QToolButton *ButtonTimeStamp = nullptr;
    // "OK": closes the dialog that holds the frame with the modal result OK.
    QPushButton *ButtonOK = nullptr;

    // Appends "[ <user> <date> <time> ] " to the memo line that holds the caret: the logged-in
    // user's name and the hotel's system date and time in the short date format, a blank and
    // the long time format. The caret then stands right after the stamp, and the memo has the
    // focus.
    void ButtonTimeStampClick();

    // The memo's whole text (lines separated by line feeds); SetReason replaces it.
    QString GetReason() const;
    void SetReason(const QString &AReason);

private:
    void ButtonOKClick();
};
