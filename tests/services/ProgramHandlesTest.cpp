/*
 * Tests how a program's handle number is stored in the registry per terminal and title, and read
 * back. The fixture points the registry at an INI file in a temporary folder through an
 * environment variable, so a test starts with no stored handles.
 */
#include "services/ProgramHandles.h"

#include "platform/os/Registry.h"

#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class ProgramHandlesTest : public ::testing::Test
{
protected:
    TempDir m_dir;
    // Must stay below m_dir: members are initialised in declaration order, and this initialiser
    // calls m_dir.filePath.
    ScopedEnv m_registry{"ORVANTA_REGISTRY", m_dir.filePath("registry.ini").toUtf8()};

    static void WriteRaw(const QString &AKey, const QString &AValue)
    {
        TRegistry registry;
        registry.OpenKey(AKey, true);
        registry.WriteString(QString(), AValue);
    }
};

TEST_F(ProgramHandlesTest, APublishedProgramReadsBackUnderBothTitles)
{
    ProgramHandles::PublishProgram("DESK1", "Reception", 4242);
    EXPECT_EQ(ProgramHandles::ReadHandle("DESK1", "Reception"), 4242);
    EXPECT_EQ(ProgramHandles::ReadHandle("desk1", "Reception\\Application"), 4242);
    EXPECT_EQ(ProgramHandles::ReadHandle("DESK2", "Reception"), 0);

    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("\\Software\\Orvanta\\DESK1\\Reception\\Application"));
    EXPECT_EQ(registry.ReadString(""), "4242");
}

TEST_F(ProgramHandlesTest, AMissingOrNonNumericValueReadsAsZero)
{
    const struct
    {
        // Text counts as a number only if it is decimal throughout, so "12x" gives 0, not 12.
        // 8589934592 is 2^33, which a 32-bit handle would lose.
        const char *Value;
        int64_t Handle;
    } cases[] = {{"", 0}, {"abc", 0}, {"12x", 0}, {"0x10", 0}, {"77", 77}, {"8589934592", 8589934592}};
    EXPECT_EQ(ProgramHandles::ReadHandle("DESK1", "Cashier"), 0);
    for (const auto &c : cases) {
        WriteRaw("\\Software\\Orvanta\\DESK1\\Cashier", c.Value);
        EXPECT_EQ(ProgramHandles::ReadHandle("DESK1", "Cashier"), c.Handle) << c.Value;
    }
}

TEST_F(ProgramHandlesTest, TheKeyOfATitle)
{
    EXPECT_EQ(ProgramHandles::HandleKey("T1", "Kestrane\\Application"), "Software\\Orvanta\\T1\\Kestrane\\Application");
    EXPECT_EQ(ProgramHandles::ApplicationTitle("Kestrane"), "Kestrane\\Application");
}

} // namespace
