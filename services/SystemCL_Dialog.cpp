/*
 * Turns message texts, button sets and centring windows into request objects and hands them to the
 * installed dialog provider, returning its answer unchanged. The MessageDLGCenter overloads form a
 * chain: the short ones fill in defaults and end in the overload that takes a TDialogWindow, while
 * the two with a default button fill a request of their own. FeedBackMessageDialog takes the same
 * path with free button captions instead of standard buttons. No state is kept between calls.
 */
#include "services/SystemCL.h"

#include "platform/core/Format.h"

#include <QCoreApplication>

// The dialogs are built here and shown by the installed provider. The original sent a
// left-button-up message to the centring form after some of them closed, to end a mouse
// capture that the box had interrupted; windows here keep no such capture, so there is no
// message to send.

QString TDialog::DeleteMessageText(const QString &AObjectName, const TDeleteInfo &ADeleteInfo)
{
    // The text is translated before Format fills it, so a translation has to keep its one %s. With
    // 3 deleted, the name "Invoices", 7 rows in total and 1.25 seconds the result is "3 Invoices
    // was deleted with a total of 7 rows affected. Time spent 00:00:01.250."
    const QString rows =
        QCoreApplication::translate("SystemCL", " was deleted with a total of %s rows affected. Time spent ");
    return QString::number(ADeleteInfo.Deleted) + u' ' + AObjectName
           + Format(rows, {QString::number(ADeleteInfo.TotalRowsAffected)})
           + FormatDateTime(QStringLiteral("hh:nn:ss.zzz"), ADeleteInfo.TimeSpent) + u'.';
}

void TDialog::ShowDeleteMessage(const QString &AObjectName, const TDeleteInfo &ADeleteInfo)
{
    MessageDLGCenter(DeleteMessageText(AObjectName, ADeleteInfo));
}

TModalResult TDialog::MessageDLGCenter(const QString &Msg)
{
    // The typed null selects the QObject overload, so that OfForm is asked for a window without a
    // given form.
    return MessageDLGCenter(static_cast<QObject *>(nullptr), Msg, TMsgDlgType::mtInformation,
                            TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
}

TModalResult TDialog::MessageDLGCenter(QObject *CenterOver, const QString &Msg, TMsgDlgType AType,
                                       TMsgDlgButtons AButtons, int HelpCtx)
{
    return MessageDLGCenter(TDialogWindow::OfForm(CenterOver), Msg, AType, AButtons, HelpCtx);
}

TModalResult TDialog::MessageDLGCenter(const TDialogWindow &CenterOver, const QString &Msg, TMsgDlgType AType,
                                       TMsgDlgButtons AButtons, int /*HelpCtx*/)
{
    TMessageBoxRequest request;
    request.DlgType = AType;
    request.Text = Msg;
    request.Buttons = AButtons;
    request.CenterOver = CenterOver;
    // The overloads with a default button leave this field at its default, so the caption is
    // chosen differently there.
    request.CaptionFromWindow = true;
    return TDialogProvider::Installed(Msg).MessageBox(request);
}

// The fifth argument is the default button here but the help context in the overload below; only
// the type of the sixth argument tells the two apart.
TModalResult TDialog::MessageDLGCenter(QObject *CenterOver, const QString &Msg, TMsgDlgType AType,
                                       TMsgDlgButtons AButtons, int DefButton, int /*HelpCtx*/)
{
    TMessageBoxRequest request;
    request.DlgType = AType;
    request.Text = Msg;
    request.Buttons = AButtons;
    // Stored without conversion, so DefButton has to be a modal result already, not the ordinal of
    // a TMsgDlgBtn.
    request.DefaultResult = DefButton;
    request.CenterOver = TDialogWindow::OfForm(CenterOver);
    request.ArrowCursor = true;
    return TDialogProvider::Installed(Msg).MessageBox(request);
}

TModalResult TDialog::MessageDLGCenter(QObject *CenterOver, const QString &Msg, TMsgDlgType AType,
                                       TMsgDlgButtons AButtons, int /*HelpCtx*/, TMsgDlgBtn ADefaultBtn)
{
    TMessageBoxRequest request;
    request.DlgType = AType;
    request.Text = Msg;
    request.Buttons = AButtons;
    request.DefaultResult = ModalResultOf(ADefaultBtn);
    request.CenterOver = TDialogWindow::OfForm(CenterOver);
    return TDialogProvider::Installed(Msg).MessageBox(request);
}

int TDialog::FeedBackMessageDialog(const QString &AMsg, TMsgDlgType ADlgType, const QStringList &AButtonCaptions,
                                   int ADefaultIdx, int ACancelIdx)
{
    TButtonBoxRequest request;
    request.DlgType = ADlgType;
    request.Text = AMsg;
    request.Captions = AButtonCaptions;
    // Both indexes refer to positions in AButtonCaptions and are passed on as given.
    request.DefaultIndex = ADefaultIdx;
    request.CancelIndex = ACancelIdx;
    return TDialogProvider::Installed(AMsg).ButtonBox(request);
}
