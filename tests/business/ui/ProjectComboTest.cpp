#include "business/ProjectCodesFX.h"
#include "business/Units.h"

#include "support/QStringPrinter.h"
#include "support/TestDatabase.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <memory>

// The business units, and those of the layers below, run around every test of this program.
void RegisterTestUnits(TUnitList &units)
{
    RegisterBusinessUnits(units);
}

namespace {

class ProjectComboTest : public TestDatabaseFixture
{
protected:
    ProjectComboTest() : TestDatabaseFixture({QStringLiteral("ProjectCodes")})
    {
        m_database.Execute(QStringLiteral("INSERT INTO ProjectCodes (PK_ProjectCode, Number, Name, Color, Period) VALUES "
                                          "(4, 'P4', 'Spring fair', 255, 0), (7, 'P7', 'Congress', 65280, 0)"));
    }
};

TEST_F(ProjectComboTest, NoProjectFirstThenTheColourNumbersWithTheirProjects)
{
    auto combo = std::make_unique<QComboBox>();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The second call frees the objects of the first (AddressSanitizer sees a leak or a
        // double free otherwise).
        TProjectCodesFX::SetupProjectCombo(combo.get());
        ASSERT_EQ(combo->count(), 3);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("No project"));
        EXPECT_EQ(combo->itemData(0).value<TProjectObject *>(), nullptr);
        const struct {
            const char *text;
            int32_t key;
            const char *name;
            int32_t color;
        } expected[] = {{"255", 4, "Spring fair", 255}, {"65280", 7, "Congress", 65280}};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(combo->itemText(i + 1), QString::fromUtf8(expected[i].text));
            const auto *project = combo->itemData(i + 1).value<TProjectObject *>();
            ASSERT_NE(project, nullptr);
            EXPECT_EQ(project->ProjectNumberPK, expected[i].key);
            EXPECT_EQ(project->ProjectName, QString::fromUtf8(expected[i].name));
            EXPECT_EQ(project->ProjectColor, expected[i].color);
        }
    }
    // The objects of the last call go with the combo box.
    combo.reset();
}

} // namespace
