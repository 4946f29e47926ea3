/*
 * Checks how TProjectCodesFX fills new rows, which projects its selections list and how lookups
 * move its client dataset. Rows are either appended through the client and applied on a named
 * state, or inserted directly by Projects; results are then read from the client or, after the
 * commit, from the table. The shared instance is static and is released after each test.
 */
#include "business/ProjectCodesFX.h"

#include "FrontOfficeFixture.h"
#include "support/QStringPrinter.h"

#include "schema/tables/ProjectCodesDef.h"

#include <gtest/gtest.h>

namespace {

class ProjectCodesFXTest : public FrontOfficeFixture
{
protected:
    ProjectCodesFXTest()
    {
        // Without this reset the next test would get an instance still holding this test's rows.
        AfterEach = [] { ProjectCodesFX::FSharedProjectCode.reset(); };
    }

    // Project 1 has a reservation of status 3, project 2 one of status 7, project 3 none.
    void Projects() const
    {
        Execute(QStringLiteral("INSERT INTO ProjectCodes (PK_ProjectCode, Number, Name, Color, Period) VALUES "
                               "(1, 'P1', 'Spring fair', 255, 0), (2, 'P2', 'Congress', 65280, 0), "
                               "(3, 'P3', 'Idle', 16711680, 0)"));
        Execute(QStringLiteral("INSERT INTO ReservationMain (REFERENCENUMBER, ReservationType, FK_ProjectCode) VALUES "
                               "(100, 1, 1), (200, 1, 2)"));
        // Each reservation has a second guest row with another status. Project 2 is expected to be
        // inactive, so the status 2 on guest 1 of reservation 200 must not make it count.
        Execute(QStringLiteral("INSERT INTO Reservations (ReferenceNumber, GuestNumber, Status) VALUES "
                               "(100, 0, 3), (100, 1, 9), (200, 0, 7), (200, 1, 2)"));
    }

    static QStringList Keys(TProjectCodesFX &AProjects)
    {
        QStringList keys;
        // Properties follows the client's current row, so moving the client is enough to read each
        // key.
        for (AProjects.Client()->First(); !AProjects.Client()->Eof(); AProjects.Client()->Next())
            keys << QString::number(AProjects.Properties()->PK_ProjectCode());
        // Sorting makes the comparison independent of the query's order. It sorts as text, which
        // is fine for the one-digit keys used here.
        keys.sort();
        return keys;
    }
};

TEST_F(ProjectCodesFXTest, NewRowsTakeTheirKeysFromTheSeriesAndTheHotelSystemDate)
{
    TXState state = TXState::Get(QStringLiteral("ProjectCodesFXTest"));
    {
        // The inner block destroys the dataset before the state it works on is dropped.
        TProjectCodesFX projects(nullptr, state);
        projects.Client()->Open();
        for (const char *number : {"A1", "A2"}) {
            projects.Client()->Append();
            projects.Properties()->SetNumber(QString::fromUtf8(number));
            projects.Properties()->SetName(QStringLiteral("Project ") + QString::fromUtf8(number));
            // Post keeps the row in the client only; ApplyUpdates sends both rows to the database,
            // and its 0 means no row failed.
            projects.Client()->Post();
        }
        EXPECT_EQ(projects.Client()->ApplyUpdates(0), 0);
    }
    // True commits, which has to come before the rows are read back from the table.
    TXState::Drop(state, true);
    // Each row becomes one string to compare; style 112 writes dates as yyyymmdd. Period, color
    // and both dates were not set by the test, so they show what a new row gets.
    const QStringList rows = Column(QStringLiteral(
        "SELECT Number + '/' + CONVERT(VARCHAR(12), PK_ProjectCode) + '/' + CONVERT(VARCHAR(12), Period) + '/' + "
        "CONVERT(VARCHAR(12), Color) + '/' + CONVERT(VARCHAR(8), FromDate, 112) + '/' + CONVERT(VARCHAR(8), ToDate, 112) "
        "FROM ProjectCodes ORDER BY Number"));
    ASSERT_EQ(rows.size(), 2);
    // The start of the key series is not fixed, so the first key is read from the row, and the
    // second must be exactly one higher.
    const int first = rows[0].section(u'/', 1, 1).toInt();
    EXPECT_GT(first, 0);
    EXPECT_EQ(rows[0], QStringLiteral("A1/%1/0/0/20260504/20260504").arg(first));
    EXPECT_EQ(rows[1], QStringLiteral("A2/%1/0/0/20260504/20260504").arg(first + 1));
}

TEST_F(ProjectCodesFXTest, Select4ViewWithActiveFalseListsAllAndWithTrueThoseWithAnOpenReservation)
{
    Projects();
    const struct {
        bool active;
        QStringList keys;
    } cases[] = {{false, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}}, {true, {QStringLiteral("1")}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.active);
        TProjectCodesFX projects;
        projects.Select4View();
        // The flag is set after Select4View has chosen the statement and before Open runs it.
        projects.SetAsBoolean(QStringLiteral("Active"), c.active);
        projects.Client()->Open();
        EXPECT_EQ(Keys(projects), c.keys);
        EXPECT_TRUE(projects.SQL().Text().startsWith(QStringLiteral("/*TProjectCodesFX.Select4View*/")));
        EXPECT_FALSE(projects.SQL().Text().contains(QStringLiteral("Active=")));
    }
}

TEST_F(ProjectCodesFXTest, GetActiveProjectIgnoresTheDateAndFindLocates)
{
    Projects();
    // A range in 2001 excludes the date passed below, so getting all three projects proves the
    // date does not filter.
    Execute(QStringLiteral("UPDATE ProjectCodes SET FromDate = '2001-01-01', ToDate = '2001-12-31'"));
    TProjectCodesFX projects;
    projects.GetActiveProject(TDateTime::FromQDate(QDate(2026, 5, 4)));
    projects.Client()->Open();
    EXPECT_EQ(Keys(projects), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(projects.Client()->FieldCount(), 4);
    // Find moves the client to the row, and the name is read from there; an unknown key such as 9
    // returns false.
    ASSERT_TRUE(projects.Find(2));
    EXPECT_EQ(projects.Properties()->Name(), QStringLiteral("Congress"));
    EXPECT_FALSE(projects.Find(9));

    TProjectCodesFX *shared = TProjectCodesFX::SharedProjectCode();
    EXPECT_EQ(TProjectCodesFX::SharedProjectCode(), shared);
    // The shared instance arrives with its client already loaded, so no Open is needed.
    EXPECT_EQ(shared->Client()->RecordCount(), 3);
    ASSERT_TRUE(shared->Find(3));
    EXPECT_EQ(shared->Properties()->Color(), 16711680);
}

} // namespace
