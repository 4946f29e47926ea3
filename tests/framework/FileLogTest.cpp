/*
 * Checks the log whose calls have no effect: its getters keep their empty values and LogBinder is
 * the one call here that raises. The tests install an instance as the process-wide SilentLog
 * reference, and the fixture clears that reference after each test so that none reaches the next.
 * A recording subclass captures the text AddSeparator builds, and the last test ties the reference
 * to the life of the installed log.
 */
#include "framework/FileLog.h"

#include "platform/core/StringList.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records what reaches the one-line overload of Add.
class LineRecordingLog : public TSilentLog
{
    ORVANTA_CLASS(LineRecordingLog)
public:
    using TSilentLog::TSilentLog;
    using TSilentLog::Add;
    // This override would hide the other Add overloads of the base class, so the using-declaration
    // brings them back into scope.
    void Add(TLogEntryType type, const QString &line) override { lines.emplace_back(type, line); }

    std::vector<std::pair<TLogEntryType, QString>> lines;
};

class SilentLogTest : public ::testing::Test
{
protected:
    void TearDown() override { SetSilentLog(nullptr); }
};

TEST_F(SilentLogTest, EveryOperationDoesNothing)
{
    EXPECT_FALSE(SilentLog());

    TComponent owner;
    auto *log = new TSilentLog(&owner);
    SetSilentLog(log);
    ASSERT_EQ(SilentLog().get(), log);

    TStringList lines(QStringList{"a", "b"});
    const auto e = TLogEntryType::letError;
    log->MethodEnter("TDataModuleModel.ExecuteNightAudit");
    log->MethodExit();
    log->Add(e, "TDataModuleModel.ExecuteNightAudit", "text");
    log->Add(e, "text");
    log->Add(e, lines);
    log->Add(e, "TX.Y", lines);
    log->Add(e, "text", "Old;New", {1, "two"}, TParamPrintStyle::ppsBasic);
    log->Add(e, "TX.Y", "text", "Old;New", {1, "two"}, TParamPrintStyle::ppsExtended);
    log->AddMethodStack(e);
    log->AddMethodStack(e, "TX.Y");
    log->DeleteOldLogFiles(30);
    log->AddSeparator(u'-', 40);
    // Neither setter leaves a trace: user number 17 and the path read back below as 0 and an empty
    // string.
    log->SetUserNumber(17);
    log->SetFilePath("/var/log/orvanta");

    EXPECT_EQ(log->UserNumber(), 0);
    EXPECT_EQ(log->FileName(), QString());
    EXPECT_EQ(log->FilePath(), QString());
    EXPECT_THROW(log->LogBinder(e, 1, 2, "stack"), EAbstractError);
}

TEST_F(SilentLogTest, AddSeparatorPassesItsLineToTheOneLineAdd)
{
    LineRecordingLog log;
    log.AddSeparator(u'=', 3);
    // A length of 0 still makes an entry, with an empty line, hence two recorded lines.
    log.AddSeparator(u'=', 0);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], std::make_pair(TLogEntryType::letNone, QStringLiteral("===")));
    EXPECT_EQ(log.lines[1], std::make_pair(TLogEntryType::letNone, QString()));
}

TEST_F(SilentLogTest, ReferenceNeverOutlivesItsInstance)
{
    {
        TComponent owner;
        SetSilentLog(new TSilentLog(&owner));
        EXPECT_TRUE(SilentLog());
    }
    EXPECT_FALSE(SilentLog());

    // Shutdown frees a log that is still installed, and takes it from its owner.
    TComponent owner;
    SetSilentLog(new TSilentLog(&owner));
    FileLog::TUnitController::Finalization();
    EXPECT_FALSE(SilentLog());
    EXPECT_EQ(owner.ComponentCount(), 0);
}

} // namespace
