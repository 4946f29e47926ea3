/*
 * Exercises the mark that says a form's constructor is still running, and the work queued until
 * that constructor ends. TTestForm appends to a log from inside its constructor, and the tests
 * compare the log with the order in which handlers should run, be dropped or be forgotten. The
 * later tests use a plain QWidget, first without a mark and then with one held by a block.
 */
#include "platform/ui/FormCreation.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <stdexcept>
#include <string>

namespace {

// A form built in code, with a control, that records what its controls see.
class TTestForm : public QWidget
{
public:
    explicit TTestForm(std::string &ALog, bool AThrow = false)
    {
        // A local object, so its destructor runs on leaving the constructor, whether by the end of
        // the body or by an exception.
        TFormCreationMark creating(this);
        Panel = new QWidget(this);
        Control = new QWidget(Panel);
        ALog += TFormCreationMark::IsOwningFormCreating(Control) ? "creating;" : "not creating;";
        TFormCreationMark::AtEnd(this, &ALog, [&ALog] { ALog += "first;"; });
        // Keyed by Control instead of the log's address, so Forget(Control) below drops this
        // handler and leaves the other two.
        TFormCreationMark::AtEnd(this, Control, [&ALog] { ALog += "forgotten;"; });
        // The log ends in "second;", which shows that the form no longer counts as being created
        // when its handlers run.
        TFormCreationMark::AtEnd(this, &ALog, [&ALog, this] {
            ALog += TFormCreationMark::IsCreating(this) ? "second while creating;" : "second;";
        });
        Nested(ALog);
        TFormCreationMark::Forget(Control);
        if (AThrow)
            throw std::runtime_error("constructor failed");
    }

    void Nested(std::string &ALog)
    {
        // A derived form's constructor marks the form as well; its end changes nothing.
        TFormCreationMark creating(this);
        ALog += "nested;";
    }

    QWidget *Panel = nullptr;
    QWidget *Control = nullptr;
};

TEST(FormCreationMarkTest, TheMarkLastsWhileTheConstructorRunsAndItsEndRunsTheHandlersInOrder)
{
    std::string log;
    TTestForm form(log);
    EXPECT_EQ(log, "creating;nested;first;second;");
    EXPECT_FALSE(TFormCreationMark::IsCreating(&form));
    EXPECT_FALSE(TFormCreationMark::IsOwningFormCreating(form.Control));
    EXPECT_EQ(TFormCreationMark::OwningForm(form.Control), &form);
    EXPECT_EQ(TFormCreationMark::OwningForm(&form), nullptr) << "a top-level widget is in no form";
}

TEST(FormCreationMarkTest, AConstructorLeftByAnExceptionDropsTheMarkWithoutTheHandlers)
{
    std::string log;
    EXPECT_THROW(TTestForm(log, true), std::runtime_error);
    EXPECT_EQ(log, "creating;nested;");
}

TEST(FormCreationMarkTest, AHandlerForAFormWithoutMarkRunsAtOnce)
{
    QWidget form;
    int runs = 0;
    TFormCreationMark::AtEnd(&form, &runs, [&runs] { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST(FormCreationMarkTest, AHandlerMayForgetTheOnesStillToRun)
{
    QWidget form;
    std::string log;
    {
        TFormCreationMark creating(&form);
        TFormCreationMark::AtEnd(&form, &form, [&log] {
            log += "first;";
            // Changes the queue while it is being run: the entry keyed by &log is still waiting
            // and must not follow.
            TFormCreationMark::Forget(&log);
        });
        TFormCreationMark::AtEnd(&form, &log, [&log] { log += "second;"; });
    }
    EXPECT_EQ(log, "first;");
}

} // namespace
