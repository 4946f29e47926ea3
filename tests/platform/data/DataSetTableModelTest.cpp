/*
 * Checks a Qt table model laid over a client data set: what it shows, when it resets and what it
 * does once the data set is closed or destroyed. The test owns the data set and the model holds a
 * pointer to it, so the rows read through the model follow what the test does to the data set
 * directly.
 */
#include "DataSetFixture.h"

#include "platform/data/DataSetTableModel.h"

#include <gtest/gtest.h>

namespace {

TEST(DataSetTableModelTest, ShowsVisibleFieldsOfTheRowsWithoutMovingTheCursor)
{
    auto dataSet = MakeClientDataSet();
    AddRow(*dataSet, 1, QStringLiteral("Anna"));
    AddRow(*dataSet, 2, QStringLiteral("Bert"), false);
    dataSet->FieldByName(QStringLiteral("Amount"))->SetVisible(false);
    dataSet->FieldByName(QStringLiteral("Name"))->SetDisplayLabel(QStringLiteral("Guest"));
    dataSet->First();
    int scrolls = 0;
    // Attached after First(), so the counter sees only cursor moves that come later, while the
    // model reads both rows.
    dataSet->AfterScroll = [&scrolls](TDataSet &) { ++scrolls; };

    TDataSetTableModel model(dataSet.get());
    EXPECT_EQ(model.rowCount(), 2);
    // The hidden Amount takes no column. Model columns count visible fields, which is why column 2
    // is the boolean that reads "False".
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Guest"));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Bert"));
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("False"));
    EXPECT_EQ(model.data(model.index(0, 0), Qt::EditRole).toInt(), 1);
    EXPECT_EQ(dataSet->RecNo(), 1);
    EXPECT_EQ(scrolls, 0);
}

TEST(DataSetTableModelTest, FollowsChangesUnlessControlsAreDisabled)
{
    auto dataSet = MakeClientDataSet();
    TDataSetTableModel model(dataSet.get());
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    AddRow(*dataSet, 1, QStringLiteral("Anna"));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_GT(resets, 0);

    dataSet->DisableControls();
    resets = 0;
    AddRow(*dataSet, 2, QStringLiteral("Bert"));
    EXPECT_EQ(resets, 0);
    dataSet->EnableControls();
    // The row added while controls were disabled shows up as exactly one reset when they are
    // enabled.
    EXPECT_EQ(resets, 1);

    dataSet->SetFilter(QStringLiteral("ID = 2"));
    dataSet->SetFiltered(true);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Bert"));

    dataSet->Close();
    EXPECT_EQ(model.columnCount(), 0);
    // The data set goes before the model here, so the model has to notice and answer with a null
    // data set and no rows.
    dataSet.reset();
    EXPECT_EQ(model.DataSet(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
