#pragma once

#include "mail/ui/ReportBuilderComponent.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

// Each test starts with the report glue as the unit leaves it at start: no settings object and
// no file info; both are freed again afterwards.
class ReportGlueTest : public ::testing::Test
{
protected:
    ReportGlueTest() { Clear(); }
    ~ReportGlueTest() override { Clear(); }

    static void Clear()
    {
        ReportBuilderComponent::TUnitController::Finalization();
        ReportBuilderComponent::TUnitController::Initialization();
    }

    // Assigns a settings object and gives it.
    static TReportMailSettings &Settings()
    {
        if (!TReportMailSettings::Instance())
            TReportMailSettings::SetInstance(new TReportMailSettings);
        return *TReportMailSettings::Instance();
    }

    TempDir Dir;
};
