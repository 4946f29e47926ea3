/*
 * Checks how EOrvantaException builds its message from a class name, a method name and a text,
 * with and without format arguments, and that its descendants can be caught by the base type and
 * still report their own class name.
 */
#include "framework/SystemClassComponent.h"

#include <gtest/gtest.h>

namespace {

struct MessageCase
{
    const char *className;
    const char *procName;
    const char *msg;
    const char *expected;
};

TEST(EOrvantaException, CreateNamesClassAndMethodOnlyWhenBothAreGiven)
{
    // The prefix needs both names: "TPool" without a method leaves "x". Without arguments the text
    // is not treated as a format, so "100% %s %d" passes unchanged. An empty text still gets the
    // prefix "TPool.Get: ".
    const MessageCase cases[] = {
        {"", "Get", "x", "x"},
        {"TPool", "Get", "x", "TPool.Get: x"},
        {"TPool", "", "x", "x"},
        {"TStateCollection", "Return", "100% %s %d", "TStateCollection.Return: 100% %s %d"},
        {"TPool", "Get", "", "TPool.Get: "},
    };
    for (const MessageCase &c : cases) {
        const EOrvantaException e(c.className, c.procName, c.msg);
        EXPECT_EQ(e.Message(), QString::fromUtf8(c.expected)) << c.className << "/" << c.procName;
    }
}

TEST(EOrvantaException, CreateFmtFillsTheWholeQualifiedFormat)
{
    // With arguments the prefix is always part of the format, so two empty names and "%d rows"
    // with 3 give ".: 3 rows". An empty argument simply leaves its place empty, as after
    // "Database=".
    EXPECT_EQ(EOrvantaException("TDbUserSys", "Create", "Required %s information is missing!\r(%s=%s; %s=%s)",
                                {"UserId.Sys", "HostName", "SRV1", "Database", ""})
                  .Message(),
              QStringLiteral("TDbUserSys.Create: Required UserId.Sys information is missing!\r(HostName=SRV1; Database=)"));
    // No test for empty names here.
    EXPECT_EQ(EOrvantaException("", "", "%d rows", TVarRecs{3}).Message(), QStringLiteral(".: 3 rows"));
    // A text passed for %d makes the constructor itself throw EConvertError, so no
    // EOrvantaException comes into being.
    EXPECT_THROW(EOrvantaException("TPool", "Get", "%d", {"text"}), EConvertError);
}

TEST(EOrvantaException, DescendantsAreCaughtAsTheFamilyAndKeepTheirNames)
{
    try {
        throw EBrokenConnectionException("TPSQLConnection", "Commit", "Connection is dead");
    } catch (const EOrvantaException &e) {
        // Catching by reference keeps the thrown object whole, so ClassName() names the descendant
        // and not the caught base.
        EXPECT_EQ(e.ClassName(), QStringLiteral("EBrokenConnectionException"));
        EXPECT_EQ(e.Message(), QStringLiteral("TPSQLConnection.Commit: Connection is dead"));
    }
    const EDateChangedException changed("date changed");
    EXPECT_EQ(changed.ClassName(), QStringLiteral("EDateChangedException"));
    EXPECT_STREQ(changed.what(), "date changed");
}

} // namespace
