#include "framework/FileCL_Process.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(FileCLProcess, SplitParamStr)
{
    struct Case
    {
        const char *Text;
        QStringList Expected;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  /Terminal:X   /NOPIC ", {"/Terminal:X", "/NOPIC"}},
        {"\"a b\" c", {"a b", "c"}},
        {"pre\"fix and\"post x", {"prefix andpost", "x"}},
        {"\"C:\\dir\\\" next", {"C:\\dir\\", "next"}},
        {"a\\\"b c\"", {"a\\b c"}},                 // a backslash does not escape a quote
        {"\"\" a \"\" b", {"a", "b"}},            // empty pairs at an argument's start are skipped
        {"a \"", {"a"}},                           // a lone quote gives an empty argument: the end
        {"a \" \" b", {"a", " ", "b"}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"C:\\Program Files\\x", {"C:\\Program", "Files\\x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileCLProcess::SplitParamStr(QString::fromUtf8(c.Text)), c.Expected) << c.Text;
}

} // namespace
