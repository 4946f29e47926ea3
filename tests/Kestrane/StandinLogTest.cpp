/*
 * Checks with a table of argument lists what TStandinLog::MaskedArguments hides.
 */
#include "StandinLog.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(StandinLogTest, NoPasswordIsEverLogged)
{
    // The switch is found in either case, behind a slash or a dash and even without a colon, while
    // /Passwort stays untouched.
    const struct
    {
        QStringList Arguments;
        QStringList Logged;
    } cases[] = {
        {{"/User:ANNA", "/Password:secret word", "/Terminal:DESK1"}, {"/User:ANNA", "/Password:***", "/Terminal:DESK1"}},
        {{"-PASSWORD:x", "/passwordx"}, {"-PASSWORD:***", "/password***"}},
        {{"/Hotel:1", "/Passwort:kept"}, {"/Hotel:1", "/Passwort:kept"}},
        // The older positional form: user name and password first.
        {{"ANNA", "secret", "3"}, {"ANNA", "***", "3"}},
        {{}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TStandinLog::MaskedArguments(c.Arguments), c.Logged) << qPrintable(c.Arguments.join(' '));
}

} // namespace
