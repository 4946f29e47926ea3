#include "framework/MadExceptDebugHandler.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Without the application services' handler, a program that reports on and on (one report
// per write through a read-only state) keeps only the most recent reports.
TEST(MadExceptDebugHandlerTest, DefaultHandlerKeepsTheMostRecentReports)
{
    constexpr int Limit = TMadExceptDebugHandler::RecordedReportLimit;
    TMadExceptDebugHandler::ClearRecordedReports();
    for (int i = 0; i < Limit + 25; ++i) {
        Exception report(QStringLiteral("Write %1").arg(i));
        TMadExceptDebugHandler::InvokeSilently(&report);
    }
    const QStringList recorded = TMadExceptDebugHandler::RecordedReports();
    ASSERT_EQ(recorded.size(), Limit);
    EXPECT_EQ(recorded.first(), QStringLiteral("Write 25")) << "the oldest go first";
    EXPECT_EQ(recorded.last(), QStringLiteral("Write %1").arg(Limit + 24));

    // An installed handler receives every report, and the messages are still recorded.
    int handled = 0;
    TMadExceptDebugHandler::SetHandler([&](const Exception &) { ++handled; });
    TMadExceptDebugHandler::ClearRecordedReports();
    for (int i = 0; i < Limit + 1; ++i)
        TMadExceptDebugHandler::InvokeSilently(nullptr);
    TMadExceptDebugHandler::SetHandler({});
    EXPECT_EQ(handled, Limit + 1);
    EXPECT_EQ(TMadExceptDebugHandler::RecordedReports().size(), Limit);
    EXPECT_EQ(TMadExceptDebugHandler::RecordedReports().last(),
              QStringLiteral("Programming error. Always remember to pass Exception object to InvokeSilently"));

    // A report asked for while a report is being made on this thread is dropped.
    handled = 0;
    TMadExceptDebugHandler::SetHandler([&](const Exception &) {
        ++handled;
        Exception inner(QStringLiteral("inner"));
        TMadExceptDebugHandler::InvokeSilently(&inner, QStringLiteral("Nested"));
        EXPECT_EQ(inner.Message(), QStringLiteral("inner"));
    });
    TMadExceptDebugHandler::ClearRecordedReports();
    Exception outer(QStringLiteral("outer"));
    TMadExceptDebugHandler::InvokeSilently(&outer);
    TMadExceptDebugHandler::SetHandler({});
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(TMadExceptDebugHandler::RecordedReports(), QStringList{QStringLiteral("outer")});
}

} // namespace
