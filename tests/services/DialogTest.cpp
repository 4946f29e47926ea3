/*
 * Checks that each way of showing a dialog turns its arguments into the right request for the
 * installed provider and hands back the provider's answer. A scripted provider stands in for the
 * screen: a test creates it, queues the answers, calls the dialog and then inspects the recorded
 * requests. The installed provider is shared by the whole program, so tests that nest or remove
 * one also check or restore the one before. The last test turns to the scripted provider itself.
 */
#include "services/SystemCL.h"

#include "tests/support/ExceptionMessage.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScriptedDialogProvider.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QObject>

namespace {

// All three parts are needed: a request over a given form has OrMainWindow set as well.
bool IsMainWindow(const TDialogWindow &AWindow)
{
    return !AWindow.Form && AWindow.WindowId == 0 && AWindow.OrMainWindow;
}

TEST(Dialog, MessageDLGCenterWithATextOnlyIsAnInformationOverTheMainForm)
{
    ScriptedDialogProvider dialogs;
    dialogs.AnswerMessageBox(mrOk);
    EXPECT_EQ(TDialog::MessageDLGCenter("Saved."), mrOk);
    // An assertion that ends the test, because the next line indexes the first request.
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    const TMessageBoxRequest &request = dialogs.MessageBoxes[0];
    EXPECT_EQ(request.Text, "Saved.");
    EXPECT_EQ(request.DlgType, TMsgDlgType::mtInformation);
    EXPECT_EQ(request.Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    EXPECT_TRUE(IsMainWindow(request.CenterOver));
    EXPECT_TRUE(request.CaptionFromWindow);
    EXPECT_FALSE(request.ArrowCursor);
    // No value means that the caller named no default button.
    EXPECT_FALSE(request.DefaultResult.has_value());
}

TEST(Dialog, ShowDeleteMessageTellsWhatWasDeletedAndHowLongItTook)
{
    ScriptedDialogProvider dialogs;
    dialogs.AnswerMessageBox(mrOk);
    TDeleteInfo info;
    info.Deleted = 3;
    info.TotalRowsAffected = 12;
    // A duration held as a fraction of a day, printed as 00:00:01.500.
    info.TimeSpent = EncodeTime(0, 0, 1, 500);
    TDialog::ShowDeleteMessage("customers", info);
    ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
    EXPECT_EQ(dialogs.MessageBoxes[0].Text,
              "3 customers was deleted with a total of 12 rows affected. Time spent 00:00:01.500.");
    EXPECT_EQ(dialogs.MessageBoxes[0].DlgType, TMsgDlgType::mtInformation);

    // The time of day of the duration: it wraps after 24 hours.
    info.TimeSpent = TDateTime(1.0) + EncodeTime(2, 0, 0, 0).Value();
    // Only builds the text and shows nothing, so no further answer is queued. One day and two
    // hours lose the day and read 02:00:00.000.
    EXPECT_TRUE(TDialog::DeleteMessageText("rows", info).endsWith("Time spent 02:00:00.000."));
}

TEST(Dialog, EachOverloadBuildsItsRequest)
{
    struct Case
    {
        const char *Name;
        // Takes the form as an argument, so that the same overload can run with a form and with
        // null.
        std::function<TModalResult(QObject *)> Show;
        bool CaptionFromWindow;
        bool ArrowCursor;
        // DefButton passes the result mrNo itself, DefaultButton passes the button mbCancel, which
        // has to arrive as mrCancel.
        std::optional<TModalResult> DefaultResult;
    };
    // The lambdas below capture this by reference, so it has to outlive the cases.
    const TMsgDlgButtons yesNoCancel{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
    const Case cases[] = {
        {"HelpContext",
         [&](QObject *form) { return TDialog::MessageDLGCenter(form, "Delete?", TMsgDlgType::mtConfirmation, yesNoCancel, 0); },
         true, false, std::nullopt},
        {"DefButton",
         [&](QObject *form) { return TDialog::MessageDLGCenter(form, "Delete?", TMsgDlgType::mtConfirmation, yesNoCancel, mrNo, 0); },
         false, true, mrNo},
        {"DefaultButton",
         [&](QObject *form) {
             return TDialog::MessageDLGCenter(form, "Delete?", TMsgDlgType::mtConfirmation, yesNoCancel, 0,
                                              TMsgDlgBtn::mbCancel);
         },
         false, false, mrCancel},
    };
    for (const Case &c : cases) {
        for (const bool withForm : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (withForm ? " over a form" : " over the main form"));
            QObject form;
            // A new provider each round, so that the first recorded request belongs to this round.
            ScriptedDialogProvider dialogs;
            dialogs.AnswerMessageBox(mrYes);
            EXPECT_EQ(c.Show(withForm ? &form : nullptr), mrYes);
            ASSERT_EQ(dialogs.MessageBoxes.size(), 1);
            const TMessageBoxRequest &request = dialogs.MessageBoxes[0];
            EXPECT_EQ(request.Text, "Delete?");
            EXPECT_EQ(request.DlgType, TMsgDlgType::mtConfirmation);
            EXPECT_EQ(request.Buttons, yesNoCancel);
            // A null form is passed on as null; the fallback to the main window is left to the
            // provider through OrMainWindow.
            EXPECT_EQ(request.CenterOver.Form, withForm ? &form : nullptr);
            EXPECT_TRUE(request.CenterOver.OrMainWindow);
            EXPECT_EQ(request.CaptionFromWindow, c.CaptionFromWindow);
            EXPECT_EQ(request.ArrowCursor, c.ArrowCursor);
            EXPECT_EQ(request.DefaultResult, c.DefaultResult);
        }
    }
}

TEST(Dialog, FeedBackMessageDialogAnswersThePressedIndex)
{
    ScriptedDialogProvider dialogs;
    dialogs.AnswerButtonBox(1);
    // The answer is the zero-based place among the captions, here 1 for "Second". The last two
    // arguments are the default and the cancel index.
    EXPECT_EQ(TDialog::FeedBackMessageDialog("Which?", TMsgDlgType::mtWarning, {"First", "Second", "Third"}, 0, 2), 1);
    ASSERT_EQ(dialogs.ButtonBoxes.size(), 1);
    const TButtonBoxRequest &request = dialogs.ButtonBoxes[0];
    EXPECT_EQ(request.Text, "Which?");
    EXPECT_EQ(request.DlgType, TMsgDlgType::mtWarning);
    EXPECT_EQ(request.Captions, QStringList({"First", "Second", "Third"}));
    EXPECT_EQ(request.DefaultIndex, 0);
    EXPECT_EQ(request.CancelIndex, 2);
    EXPECT_TRUE(IsMainWindow(request.CenterOver));
}

TEST(Dialog, WithoutAProviderADialogRaises)
{
    // Install returns the provider it replaces, which is kept to be put back at the end.
    TDialogProvider *previous = TDialogProvider::Install(nullptr);
    EXPECT_FALSE(TDialogProvider::IsInstalled());
    // The message quotes the text of the dialog, so the error tells which one could not be shown.
    EXPECT_EQ(MessageOf([] { TDialog::MessageDLGCenter("Saved."); }),
              "No dialog provider is installed to show the dialog \"Saved.\"");
    EXPECT_THROW(TDialog::FeedBackMessageDialog("Which?", TMsgDlgType::mtWarning, {"A"}, 0, 0), EInvalidOperation);
    TDialogProvider::Install(previous);
}

TEST(Dialog, ScopedProviderRestoresThePreviousOne)
{
    ScriptedDialogProvider outer;
    {
        ScriptedDialogProvider inner;
        inner.AnswerMessageBox(mrNo);
        EXPECT_EQ(TDialog::MessageDLGCenter("inner"), mrNo);
    }
    outer.AnswerMessageBox(mrOk);
    EXPECT_EQ(TDialog::MessageDLGCenter("outer"), mrOk);
    // One request only: "inner" was recorded by the inner provider, whose end made the outer one
    // current again.
    EXPECT_EQ(outer.MessageBoxes.size(), 1);
}

TEST(ScriptedDialogs, AnUnexpectedRequestFailsTheTestWithItsText)
{
    // The macro demands exactly one failure with this text. The unexpected request is answered
    // with mrNone, so the inner expectation adds no second one.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogProvider dialogs;
            EXPECT_EQ(TDialog::MessageDLGCenter("Surprise"), mrNone);
        },
        "unexpected message box: Surprise");
    // The queued message box answer does not serve a button box, which gets -1 and leaves the
    // answer in the queue. The two balanced calls then use up both answers; one left over would be
    // reported as a second failure.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedDialogProvider dialogs;
            dialogs.AnswerMessageBox(mrOk);
            EXPECT_EQ(TDialog::FeedBackMessageDialog("Pick", TMsgDlgType::mtCustom, {"A"}, 0, 0), -1);
            dialogs.AnswerButtonBox(0); // keeps the end of the script balanced
            TDialog::MessageDLGCenter("balanced");
            TDialog::FeedBackMessageDialog("balanced", TMsgDlgType::mtCustom, {"A"}, 0, 0);
        },
        "unexpected button box: Pick");
    // The unused answer is reported when the provider is destroyed, so it has to live and die
    // inside the braces.
    EXPECT_NONFATAL_FAILURE({ ScriptedDialogProvider dialogs; dialogs.AnswerInputQuery(true, "x"); },
                            "was not asked for");
}

} // namespace
