#include "framework/Win32CL.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

// The launcher's footer shows its file version as "V1.V2.V3.V4 (text)": the build gives the
// program a version text (the source revision, or "development build" without one), so the
// parentheses are never empty.
TEST(KestraneVersion, TheProgramsFileVersionCarriesAVersionText)
{
    const TVersionNumber version = TWin32CL::GetFileVersion(QStringLiteral(ORVANTA_KESTRANE_PROGRAM));
    EXPECT_FALSE(version.Comments.trimmed().isEmpty());
}
