/*
 * Calls the report functions by name through TraFunctionRegistry, the way a report would, and
 * checks their results and their registration. A fixture holds a filled and an empty data set,
 * each behind a pipeline, and one table of cases runs against both. The functions move the cursor
 * of the data set they read, so both sets are rewound before each call. The registry is shared by
 * the whole process: the test that empties it has to fill it again, as the other tests find the
 * functions there.
 */
#include "mail/RBRoutines.h"

#include "mail/report/Pipeline.h"

#include "platform/core/FormatSettings.h"
#include "platform/data/ClientDataSet.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Three records: Nr 1, 2, 3; Amount 1.5, Null, 2; Kind x, y, x; PladsStatus "A", "a", "A ".
class RBRoutinesTest : public ::testing::Test
{
protected:
    // The fields have to be defined before CreateDataSet, which builds the data set from them. The
    // empty set still has the field Nr, so a function that looks it up finds it and meets only the
    // lack of records.
    RBRoutinesTest()
    {
        data.FieldDefs().Add(QStringLiteral("Nr"), TFieldType::ftInteger);
        data.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftFloat);
        data.FieldDefs().Add(QStringLiteral("Kind"), TFieldType::ftString, 10);
        data.FieldDefs().Add(QStringLiteral("PladsStatus"), TFieldType::ftString, 10);
        data.CreateDataSet();
        data.AppendRecord({1, 1.5, "x", "A"});
        data.AppendRecord({2, Null(), "y", "a"});
        data.AppendRecord({3, 2.0, "x", "A "});
        data.First();
        empty.FieldDefs().Add(QStringLiteral("Nr"), TFieldType::ftInteger);
        empty.CreateDataSet();
    }

    TClientDataSet data;
    TClientDataSet empty;
    // The pipelines keep the addresses of the data sets above. Declared after them, they are built
    // later and destroyed earlier, so they do not outlive what they point to.
    TppDBPipeline pipeline{nullptr, &data};
    TppDBPipeline emptyPipeline{nullptr, &empty};
};

// Each case is one call with its expected value. Failing input is part of the contract: most
// functions then answer an empty text or 0, while Modulus10 leaves its result unset.
TEST_F(RBRoutinesTest, FunctionsGiveThePartsResultsAndLeaveTheDataSetAtItsEnd)
{
    TFormatSettings settings = TFormatSettings::Invariant();
    settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    settings.DateSeparator = u'.';
    // ForfaldsdatoStr writes its date in the current format settings. The scope has to last until
    // the loop ends, or the expected 21.12.2026 would depend on the machine's locale.
    const TScopedFormatSettings scoped(settings);

    const TDateTime thursday = EncodeDate(2026, 12, 17);
    const TDateTime friday = EncodeDate(2026, 12, 18);
    const TDateTime saturday = EncodeDate(2026, 12, 19);
    const TDateTime sunday = EncodeDate(2026, 12, 20);
    const TDateTime monday = EncodeDate(2026, 12, 21);

    struct Case
    {
        const char *label;
        QString function;
        TraParams params;
        Variant expected;
        TDataSet *walked; // the data set the function walks to its end (a failure stops the walk)
    };
    // Thursday the 17th plus 2 days is Saturday the 19th, which moves on to Monday the 21st. The
    // check digit of "18" doubles the last digit, 8 to 16, which counts as 1 + 6 = 7; with the 1
    // that makes 8, and 2 is missing to 10, hence "182". In "1a8" the letter still takes a place,
    // so the 1 is doubled too: 7 + 0 + 2 = 9 gives 1.
    const std::vector<Case> cases = {
        {"Thursday + 2 is the Monday", "Forfaldsdato", {thursday, 2}, monday, nullptr},
        {"Friday + 0 stays", "Forfaldsdato", {friday, 0}, friday, nullptr},
        {"Saturday + 0 is the Monday", "Forfaldsdato", {saturday, 0}, monday, nullptr},
        {"Sunday + 0 is the Monday", "Forfaldsdato", {sunday, 0}, monday, nullptr},
        {"a date that does not convert gives 0", "Forfaldsdato", {"no date", 0}, TDateTime(0), nullptr},
        {"due date as text", "ForfaldsdatoStr", {thursday, 2}, "21.12.2026", nullptr},
        {"due date of nothing", "ForfaldsdatoStr", {Null(), 2}, "", nullptr},
        {"Luhn of 18", "Modulus10", {"18"}, "182", nullptr},
        {"Luhn of nothing", "Modulus10", {""}, "0", nullptr},
        {"a letter counts as 0", "Modulus10", {"1a8"}, "1a81", nullptr},
        {"a failing Modulus10 sets no result", "Modulus10", {Null()}, Variant(), nullptr},
        {"values joined", "CommaStr", {&pipeline, "Nr"}, "1, 2, 3", &data},
        {"an empty data set joins nothing", "CommaStr", {&emptyPipeline, "Nr"}, "", &empty},
        {"an unknown field joins nothing", "CommaStr", {&pipeline, "Nope"}, "", nullptr},
        {"a sum skips Null", "Summering", {&pipeline, "Amount"}, 3.5, &data},
        {"an unknown field sums to 0", "Summering", {&pipeline, "Nope"}, 0.0, nullptr},
        {"a text field sums to 0", "Summering", {&pipeline, "Kind"}, 0.0, nullptr},
        {"an empty data set sums to 0", "Summering", {&emptyPipeline, "Nr"}, 0.0, &empty},
        {"a sum of the matching records", "SummeringWithOption", {&pipeline, "Amount", "Kind", "x"}, 3.5, &data},
        {"a match on a number", "SummeringWithOption", {&pipeline, "Amount", "Nr", 3}, 2.0, &data},
        {"only a Null matches", "SummeringWithOption", {&pipeline, "Amount", "Kind", "y"}, 0.0, &data},
        {"text against a number does not compare", "SummeringWithOption", {&pipeline, "Amount", "Kind", 1}, 0.0, nullptr},
        {"records counted", "TotalAntal", {&pipeline, "ignored"}, 3, &data},
        {"no records", "TotalAntal", {&emptyPipeline, ""}, 0, &empty},
        {"status A exactly", "TotalStatus", {&pipeline, "A"}, 1, &data},
        {"status a exactly", "TotalStatus", {&pipeline, "a"}, 1, &data},
        {"status with a blank exactly", "TotalStatus", {&pipeline, "A "}, 1, &data},
        {"no status B", "TotalStatus", {&pipeline, "B"}, 0, &data},
        {"no pipeline", "TotalAntal", {"not a pipeline"}, 0, nullptr},
        {"a missing argument", "CommaStr", {&pipeline}, "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The case before may have left a cursor at the end, and a sum or count started there
        // would miss the records.
        data.First();
        empty.First();
        const Variant result = TraFunctionRegistry::Call(c.function, c.params);
        // The type is compared apart from the value, so an Integer 0 does not pass for a Double
        // 0.0. For the unset result this is the whole check.
        EXPECT_EQ(result.VarType(), c.expected.VarType());
        if (!c.expected.IsEmpty()) {
            EXPECT_TRUE(result == c.expected) << result.ToString().toStdString();
        }
        if (c.walked) {
            EXPECT_TRUE(c.walked->Eof());
        }
    }
}

// The order of the names is checked as well as their number, and each name has to create an object
// of its own class with the signature text shown to report writers.
TEST(RBRoutinesRegistry, RegistersTheEightFunctionsInOrderAndRemovesThemAtUnitEnd)
{
    const QStringList names = {"CommaStr", "Forfaldsdato", "ForfaldsdatoStr", "Summering",
                               "SummeringWithOption", "TotalAntal", "TotalStatus", "Modulus10"};
    const QStringList signatures = {
        "Function CommaStr(Pipeline : TppDBPipeline; const S : string) : String;",
        "Function Forfaldsdato(aDate : TDateTime; Days : integer) : TDateTime;",
        "Function ForfaldsdatoStr(aDate : TDateTime; Days : integer) : String;",
        "Function Summering(Pipeline : TppDBPipeline; const S : string): Double;",
        "Function SummeringWithOption(Pipeline : TppDBPipeline; const S, N : string; const V : Variant): Double;",
        "Function TotalAntal(Pipeline : TppDBPipeline; const S : string): Integer;",
        "Function TotalStatus(Pipeline : TppDBPipeline; const S : string): Integer;",
        "Function Modulus10(const S : string) : String;",
    };
    EXPECT_EQ(TraFunctionRegistry::Names(), names);
    const QStringList classes = {"TCommaStr", "TForfaldsdato", "TForfaldsdatoStr", "TSummering",
                                 "TSummeringWithOption", "TTotalAntal", "TTotalStatus", "TModulus10"};
    for (int i = 0; i < names.size(); ++i) {
        const auto function = TraFunctionRegistry::CreateFunction(names[i]);
        EXPECT_EQ(function->ClassName(), classes[i]);
        EXPECT_EQ(function->Category(), "Add new routines");
        EXPECT_EQ(function->Signature(), signatures[i]);
        EXPECT_NE(dynamic_cast<TaSystemFunction *>(function.get()), nullptr);
    }

    // Takes the functions out and puts them back in the same order. The checks between are EXPECT
    // and not ASSERT, so a failure does not return early and leave the registry empty for the
    // tests that follow.
    RBRoutines::TUnitController::Finalization();
    EXPECT_TRUE(TraFunctionRegistry::Names().isEmpty());
    EXPECT_THROW(TraFunctionRegistry::Call("Modulus10", {"18"}), EReportError);
    RBRoutines::TUnitController::Initialization();
    EXPECT_EQ(TraFunctionRegistry::Names(), names);
}

TEST(FunctionRegistry, UnknownNameRaisesAndNamesIgnoreCase)
{
    // The message is checked as well as the type, so the error is caught by hand. FAIL leaves the
    // test if the call returns normally.
    try {
        TraFunctionRegistry::Call("NoSuchFunction", {});
        FAIL() << "no error";
    } catch (const EReportError &e) {
        EXPECT_EQ(e.Message(), "Report function 'NoSuchFunction' is not registered");
    }
    // The function is registered as Modulus10; the lower-case name has to find the same one.
    EXPECT_TRUE(TraFunctionRegistry::Call("modulus10", {"18"}) == Variant("182"));
    TraFunctionRegistry::UnRegister("NoSuchFunction"); // ignored
    EXPECT_EQ(TraFunctionRegistry::Names().size(), 8);
}

} // namespace
