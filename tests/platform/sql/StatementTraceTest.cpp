#include "platform/sql/StatementTrace.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(StatementTraceTest, SecretNamesAreToldWithoutRegardToCase)
{
    const QList<QPair<QString, bool>> names = {
        {"NewPassword", true}, {"PWD", true},        {"UserPasswd", true}, {"ApiToken", true},
        {"PasswordHash", true}, {"CardPIN", true},   {"ClientSecret", true}, {"ÆblePassword", true},
        {"Name", false},        {"Pinned", false},   {"HotelNumber", false}, {"Ærø", false},
        {"", false}};
    for (const auto &[name, secret] : names)
        EXPECT_EQ(StatementTrace::IsSecretName(name), secret) << name.toStdString();
}

TEST(StatementTraceTest, KeepsNoSecretValueAndShowsTheOthersWhenRead)
{
    StatementTrace trace;
    trace.Record("UPDATE Staff SET Pwd = :Pwd, Name = :Name, Note = :Note, Visits = :Visits, Left = :Left",
                 {{"Pwd", Variant(QStringLiteral("s3cret"))},
                  {"Name", Variant(QStringLiteral("Anna"))},
                  {"Note", Null()},
                  {"Visits", Variant(3)},
                  {"Left", Variant()}});
    const TraceEntry entry = trace.Last();
    ASSERT_EQ(entry.parameters.size(), 5);
    EXPECT_TRUE(entry.parameters[0].masked);
    EXPECT_TRUE(entry.parameters[0].value.IsEmpty());
    EXPECT_EQ(entry.ToString(), "UPDATE Staff SET Pwd = :Pwd, Name = :Name, Note = :Note, Visits = :Visits, Left = :Left"
                                "\r\nParams: Pwd=***; Name='Anna'; Note=NULL; Visits=3; Left=(unassigned)");
}

TEST(StatementTraceTest, MasksTheValuesMarkedSecret)
{
    StatementTrace trace;
    trace.Record("UPDATE HotelSetup SET KeyValue = :KeyValue, TextValue = :TextValue WHERE SearchKey = :SearchKey",
                 {{"KeyValue", Variant(QStringLiteral("hunter2"))}, {"TextValue", Variant(QStringLiteral("note"))},
                  {"SearchKey", Variant(QStringLiteral("Pwd"))}},
                 {QStringLiteral("KEYVALUE")});
    const TraceEntry entry = trace.Last();
    ASSERT_EQ(entry.parameters.size(), 3);
    EXPECT_TRUE(entry.parameters[0].masked);
    EXPECT_TRUE(entry.parameters[0].value.IsEmpty());
    EXPECT_FALSE(entry.parameters[1].masked);
    EXPECT_FALSE(entry.ToString().contains(QLatin1String("hunter2")));
    EXPECT_TRUE(entry.ToString().endsWith(QLatin1String("Params: KeyValue=***; TextValue='note'; SearchKey='Pwd'")));
}

} // namespace
