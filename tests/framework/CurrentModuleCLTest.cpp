#include "framework/CurrentModuleCL.h"
#include "framework/FileCL.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Sets the program part for one test and puts the one before back.
class ScopedProgramPart
{
public:
    explicit ScopedProgramPart(TProgramPart APart) : m_before(TCurrentModuleCL::ProgramPart())
    {
        TCurrentModuleCL::SetProgramPart(APart);
    }
    ~ScopedProgramPart() { TCurrentModuleCL::SetProgramPart(m_before); }

private:
    TProgramPart m_before;
};

TEST(CurrentModuleCL, TheLauncherUnlessTheProgramSetsItsOwn)
{
    // This test program sets nothing.
    EXPECT_EQ(TCurrentModuleCL::ProgramPart(), TProgramPart::ppKestrane);
    EXPECT_EQ(static_cast<int>(TCurrentModuleCL::ProgramPart()), 10);
    {
        const ScopedProgramPart cashier(TProgramPart::ppCashier);
        EXPECT_EQ(TCurrentModuleCL::ProgramPart(), TProgramPart::ppCashier);
    }
    EXPECT_EQ(TCurrentModuleCL::ProgramPart(), TProgramPart::ppKestrane);
}

TEST(CurrentModuleCL, ProgramFilesLieInTheProgramFolder)
{
    const QString folder = TFileCL::AppPath();
    EXPECT_EQ(ProgramPartFile(TProgramPart::ppKestrane), folder + "/Kestrane");
    EXPECT_EQ(ProgramPartFile(TProgramPart::ppReception), folder + "/Reception");
    EXPECT_EQ(ProgramPartFile(TProgramPart::ppOrvantaMail), folder + "/OrvantaMail");
}

} // namespace
