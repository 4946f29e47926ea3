/*
 * Checks which events a client data set fires, and in what order, when it is opened, closed,
 * changed, moved and refreshed. The fixture adds two rows and moves to the first before it hooks
 * the recorder, so a test starts on ID 1 with an empty event list. Taking the list also clears it,
 * so a comparison covers just the calls since the previous take.
 */
#include "DataSetFixture.h"

#include <gtest/gtest.h>

namespace {

QStringList Events(const char *list)
{
    return QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts);
}

class DataSetEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dataSet = MakeClientDataSet();
        AddRow(*dataSet, 1, QStringLiteral("A"));
        AddRow(*dataSet, 2, QStringLiteral("B"));
        dataSet->First();
        recorder = std::make_unique<EventRecorder>(*dataSet);
    }

    void SetName(const char *name) { dataSet->FieldByName(QStringLiteral("Name"))->SetAsString(QString::fromLatin1(name)); }

    std::unique_ptr<TClientDataSet> dataSet;
    std::unique_ptr<EventRecorder> recorder;
};

TEST_F(DataSetEventsTest, OpenAndClose)
{
    dataSet->Close();
    EXPECT_EQ(recorder->Take(), Events("BeforeClose AfterClose"));
    TClientDataSet clone;
    EventRecorder cloneEvents(clone);
    clone.SetLogChanges(true);
    auto empty = MakeClientDataSet();
    clone.CloneCursor(empty.get(), true);
    EXPECT_EQ(cloneEvents.Take(), Events("BeforeOpen AfterOpen")) << "no AfterScroll without rows";
    AddRow(*empty, 1, QStringLiteral("x"));
    clone.Close();
    // Drops the events of the close, so that the next comparison holds the second opening alone.
    cloneEvents.Take();
    clone.CloneCursor(empty.get(), true);
    EXPECT_EQ(cloneEvents.Take(), Events("BeforeOpen AfterOpen AfterScroll"));
}

TEST_F(DataSetEventsTest, InsertAndAppendThenPost)
{
    dataSet->Insert();
    EXPECT_EQ(recorder->Take(), Events("BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"));
    dataSet->FieldByName(QStringLiteral("ID"))->SetAsInteger(9);
    dataSet->Post();
    EXPECT_EQ(recorder->Take(), Events("BeforePost AfterPost"));
    EXPECT_EQ(Ids(*dataSet), QList<int>({9, 1, 2})) << "inserted before the current row";
    // Ids walks the rows with First and Next, and the scroll events of that walk must not reach
    // the next comparison.
    recorder->Take();

    dataSet->First();
    dataSet->Append();
    // The first pair comes from First. The other five are Append's own and match the sequence of
    // Insert above.
    EXPECT_EQ(recorder->Take(), Events("BeforeScroll AfterScroll BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll"));
    dataSet->FieldByName(QStringLiteral("ID"))->SetAsInteger(10);
    dataSet->Post();
    EXPECT_EQ(Ids(*dataSet), QList<int>({9, 1, 2, 10}));
}

TEST_F(DataSetEventsTest, EditPostAndCancel)
{
    dataSet->Edit();
    EXPECT_EQ(recorder->Take(), Events("BeforeEdit AfterEdit"));
    SetName("changed");
    dataSet->Post();
    EXPECT_EQ(recorder->Take(), Events("BeforePost AfterPost"));
    dataSet->Edit();
    SetName("dropped");
    dataSet->Cancel();
    EXPECT_EQ(recorder->Take(), Events("BeforeEdit AfterEdit BeforeCancel AfterCancel"));
    // Cancel goes back to the last posted value, not to the "A" the row began with.
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("changed"));
}

TEST_F(DataSetEventsTest, DeleteAndScroll)
{
    dataSet->Delete();
    EXPECT_EQ(recorder->Take(), Events("BeforeDelete BeforeScroll AfterDelete AfterScroll"));
    EXPECT_EQ(dataSet->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);

    dataSet->Next();
    // One row is left after the delete, so this Next finds no further row, yet it still counts as
    // a move because it sets Eof. The second Next starts at Eof and gets no AfterScroll.
    EXPECT_EQ(recorder->Take(), Events("BeforeScroll AfterScroll"));
    EXPECT_TRUE(dataSet->Eof());
    dataSet->Next();
    EXPECT_EQ(recorder->Take(), Events("BeforeScroll")) << "no move at the end";
    dataSet->Last();
    dataSet->First();
    EXPECT_EQ(recorder->Take(), Events("BeforeScroll AfterScroll BeforeScroll AfterScroll"));
}

TEST_F(DataSetEventsTest, MovingPostsAPendingEditFirst)
{
    dataSet->Edit();
    SetName("moved");
    recorder->Take();
    dataSet->Next();
    EXPECT_EQ(recorder->Take(), Events("BeforePost AfterPost BeforeScroll AfterScroll"));
    dataSet->Insert();
    recorder->Take();
    dataSet->Prior();
    EXPECT_EQ(recorder->Take(), Events("BeforeCancel AfterCancel BeforeScroll AfterScroll"))
        << "an insert left without changes is dropped";
    EXPECT_EQ(dataSet->RecordCount(), 2);
}

TEST_F(DataSetEventsTest, ControlsDisabledStillFireEventsButNotObservers)
{
    int notifications = 0;
    dataSet->AddDataObserver([&notifications](TDataEvent) { ++notifications; });
    dataSet->DisableControls();
    // The calls nest: two disables need two enables. The first enable leaves the controls
    // disabled, and the move made meanwhile reaches the observer as a single notification after
    // the second.
    dataSet->DisableControls();
    dataSet->Next();
    dataSet->EnableControls();
    EXPECT_EQ(recorder->Take(), Events("BeforeScroll AfterScroll"));
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(dataSet->ControlsDisabled());
    dataSet->EnableControls();
    EXPECT_FALSE(dataSet->ControlsDisabled());
    EXPECT_EQ(notifications, 1);
}

TEST_F(DataSetEventsTest, Refresh)
{
    // An open set with rows reports just this pair, with no close, open or scroll events around
    // it.
    dataSet->Refresh();
    EXPECT_EQ(recorder->Take(), Events("BeforeRefresh AfterRefresh"));
}

} // namespace
