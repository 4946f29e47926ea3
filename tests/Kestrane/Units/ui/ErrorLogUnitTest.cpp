#include "Kestrane/Units/ui/ErrorLogUnit.h"

#include "business/HotelSetupTX.h"

#include "platform/core/Format.h"
#include "platform/data/ClientDataSet.h"

#include "support/DemoDatabase.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>

namespace {

class ErrorLogViewTest : public TDemoDatabaseFixture
{
};

QString GridText(QTableView *AGrid, int ARow, const QString &AHeader)
{
    QAbstractItemModel *model = AGrid->model();
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal).toString() == AHeader)
            return model->index(ARow, column).data().toString();
    ADD_FAILURE() << "no column " << AHeader.toStdString();
    return {};
}

} // namespace

TEST_F(ErrorLogViewTest, LoadsTheRowsNewestFirstWithTheDayCounts)
{
    TfrmErrorLogView view;
    EXPECT_EQ(view.windowTitle(), QStringLiteral("E Message view"));
    EXPECT_EQ(view.kbmMemTable1()->RecordCount(), 6);

    const TDateTime systemDate = THotelSetupTX::SystemDateGet();
    EXPECT_EQ(TfrmErrorLogView::GetErrorLogCount(systemDate), 3);
    EXPECT_EQ(TfrmErrorLogView::GetErrorLogCount(IncDay(systemDate, -1)), 3);
    EXPECT_EQ(TfrmErrorLogView::GetErrorLogCount(IncDay(systemDate, -2)), 0);
    EXPECT_EQ(view.pnlOlderMessages()->text(),
              QStringLiteral("Received yesterday: 3   Received today: 3    Last message: ")
                  + FormatDateTime(QStringLiteral("dd-mm-yyyy"), systemDate) + QStringLiteral(" 09:00:00"));

    QTableView *grid = view.cxGrid1DBTableView1();
    ASSERT_EQ(grid->model()->rowCount(), 6);
    // Newest first: the number column hidden, headed "No".
    EXPECT_EQ(GridText(grid, 0, QStringLiteral("Description")), QStringLiteral("General network error. Check your network documentation."));
    EXPECT_EQ(GridText(grid, 0, QStringLiteral("ProgramPart")), QStringLiteral("Kestrane"));
    EXPECT_EQ(GridText(grid, 0, QStringLiteral("User")), QStringLiteral("Anna Berg"));
    EXPECT_EQ(GridText(grid, 5, QStringLiteral("Description")), QStringLiteral("Access violation at address 00000000. Read of address 00000000."));
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(GridText(grid, row, QStringLiteral("No")).toInt(), 6 - row);
    EXPECT_EQ(view.CurrentTableRow(), 5);
    EXPECT_TRUE(view.memErrors()->toPlainText().contains(QStringLiteral("General network error")));
    EXPECT_EQ(view.memErrors()->lineWrapMode(), QPlainTextEdit::NoWrap);

    // The details follow the current row.
    grid->setCurrentIndex(grid->model()->index(5, 0));
    EXPECT_TRUE(view.memErrors()->toPlainText().contains(QStringLiteral("Access violation")));
}

TEST_F(ErrorLogViewTest, WithoutRowsBothCountsAndNoLastMessage)
{
    {
        TXState state = TXState::Get(QStringLiteral("ErrorLogViewTest"));
        TBaseQuery query(nullptr, state);
        query.SQL().SetText(QStringLiteral("DELETE FROM ErrorLog"));
        query.ExecSQL();
        TXState::Drop(state, true);
    }
    TfrmErrorLogView view;
    EXPECT_EQ(view.kbmMemTable1()->RecordCount(), 0);
    EXPECT_EQ(view.pnlOlderMessages()->text(), QStringLiteral("Received yesterday: 0   Received today: 0"));
    EXPECT_TRUE(view.memErrors()->toPlainText().isEmpty());
}

TEST(ErrorLogView, DetailsScrollLine)
{
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("line %1").arg(i);
    struct Case
    {
        QList<int> stacks;
        int lineCount;
        int expected;
    } cases[] = {{{}, 100, 29}, {{10}, 100, 40}, {{10, 50}, 100, 80}, {{90}, 100, 100}, {{}, 5, 5}};
    for (const Case &c : cases) {
        QStringList text = lines.mid(0, c.lineCount);
        for (int stack : c.stacks)
            text[stack] = QStringLiteral("Call Stack:");
        EXPECT_EQ(TfrmErrorLogView::DetailsScrollLine(text), c.expected) << c.stacks.size() << " " << c.lineCount;
    }
}
