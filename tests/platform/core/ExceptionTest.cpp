#include "platform/core/Exception.h"

#include <gtest/gtest.h>

TEST(ExceptionTest, ReportsRunTimeClassAndRewritableMessage)
{
    try {
        throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
    } catch (Exception &e) {
        EXPECT_EQ(e.ClassName(), QStringLiteral("EConvertError"));
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
        e.SetMessage(e.Message() + QStringLiteral(" (extended)"));
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value (extended)");
        EXPECT_FALSE(e.StackAddresses().empty());
    }
}

TEST(ExceptionTest, DerivedClassesAreCaughtByTheirBase)
{
    EXPECT_THROW(throw EStringListError(QStringLiteral("List index out of bounds (3)")), EListError);
    EXPECT_EQ(EStringListError::StaticClassName(), QStringLiteral("EStringListError"));
}
