/*
 * Checks the style stack of TModalFormVisible and the start-up and shutdown of two units with
 * process-wide state. Each pair of Initialization and Finalization calls creates and clears that
 * state, so the unit tests call them in order and look at the state after each step. Styles are
 * begun and ended in pairs, and only while the object is active.
 */
#include "Kestrane/Units/ui/ModalFormVisible.h"
#include "Kestrane/Units/ui/qzKestraneLoginForm.h"

#include "platform/core/Exception.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

namespace {

TEST(ModalFormVisibleTest, AnInactiveObjectIgnoresBeginAndEnd)
{
    TModalFormVisible visible;
    EXPECT_FALSE(visible.Active());
    visible.BeginStyle(TModalFormVisibleStyle::mfvsTOP);
    EXPECT_EQ(visible.Style(), TModalFormVisibleStyle::mfvsTOPMOST);
    // Begin on an inactive object records nothing, so the two unmatched ends below have nothing to
    // undo and must not raise.
    EXPECT_FALSE(visible.HasHistory());
    EXPECT_NO_THROW(visible.EndStyle());
    EXPECT_NO_THROW(visible.EndStyle());
    EXPECT_EQ(visible.Style(), TModalFormVisibleStyle::mfvsTOPMOST);
}

TEST(ModalFormVisibleTest, BeginsAndEndsRestoreTheStyleAndAnEndTooManyRaises)
{
    TModalFormVisible visible;
    visible.SetActive(true);
    visible.BeginStyle(TModalFormVisibleStyle::mfvsTOP);
    visible.BeginStyle(TModalFormVisibleStyle::mfvsInactive);
    EXPECT_EQ(visible.Style(), TModalFormVisibleStyle::mfvsInactive);
    // Each end takes back only the latest begin: from mfvsInactive to mfvsTOP, then to the initial
    // mfvsTOPMOST.
    visible.EndStyle();
    EXPECT_EQ(visible.Style(), TModalFormVisibleStyle::mfvsTOP);
    EXPECT_TRUE(visible.HasHistory());
    visible.EndStyle();
    EXPECT_EQ(visible.Style(), TModalFormVisibleStyle::mfvsTOPMOST);
    EXPECT_FALSE(visible.HasHistory()); // freed once empty
    // Caught by hand because the message is checked too. The end that fails must leave the style
    // unchanged.
    try {
        visible.EndStyle();
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "TModalFormVisible.EndStyle: Trying to end a style that wasn't started.");
    }
    EXPECT_EQ(visible.Style(), TModalFormVisibleStyle::mfvsTOPMOST);
}

TEST(ModalFormVisibleTest, TheProcessWideInstanceLivesBetweenStartUpAndShutdown)
{
    // Clears whatever instance may exist, so the test starts from the same point regardless of
    // what ran before.
    ModalFormVisible::TUnitController::Finalization();
    EXPECT_EQ(TModalFormVisible::Instance(), nullptr);
    ModalFormVisible::TUnitController::Initialization();
    ASSERT_NE(TModalFormVisible::Instance(), nullptr);
    EXPECT_FALSE(TModalFormVisible::Instance()->Active());
    EXPECT_EQ(TModalFormVisible::Instance()->Style(), TModalFormVisibleStyle::mfvsTOPMOST);
    ModalFormVisible::TUnitController::Finalization();
    EXPECT_EQ(TModalFormVisible::Instance(), nullptr);
}

TEST(KestraneLoginFormUnitTest, TheFlagFollowsStartUpAndShutdownWhichFreesASharedForm)
{
    qzKestraneLoginForm::TUnitController::Initialization();
    EXPECT_FALSE(qzKestraneLoginForm::Finalized());
    EXPECT_EQ(qzKestraneLoginForm::SharedForm(), nullptr);
    qzKestraneLoginForm::TUnitController::Finalization();
    EXPECT_TRUE(qzKestraneLoginForm::Finalized());

    qzKestraneLoginForm::TUnitController::Initialization();
    EXPECT_FALSE(qzKestraneLoginForm::Finalized());
    const QPointer<QWidget> form = new QWidget;
    // The unit takes over the form here: Finalization deletes it, so the test must not. The
    // QPointer turning null proves the deletion.
    qzKestraneLoginForm::SetSharedForm(form);
    qzKestraneLoginForm::TUnitController::Finalization();
    EXPECT_TRUE(qzKestraneLoginForm::Finalized());
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(qzKestraneLoginForm::SharedForm(), nullptr);
}

} // namespace
