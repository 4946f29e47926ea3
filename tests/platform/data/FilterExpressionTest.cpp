/*
 * Checks filter texts from parsing to result. Parse turns a text into an expression that lists the
 * fields it uses, and Evaluate then asks a row for their values by index into that list, under
 * rules for letter case and partial matches. One table of cases covers results and another covers
 * texts that Parse must refuse. Further tests cover the nesting limit and the list of field names.
 */
#include "platform/data/FilterExpression.h"

#include <gtest/gtest.h>

namespace {

// One row: Name, Qty, Active, Note (null), Price.
class Row : public TFilterRow
{
public:
    explicit Row(const TFilterExpression &expression) : m_expression(expression) {}
    // The index is a position in the expression's own field list, not a column number. The names
    // are lowered first because they keep the spelling of the filter text. A name not handled
    // here, such as Note or DataSetName, yields null.
    Variant FieldValue(int index) const override
    {
        const QString name = m_expression.FieldNames()[index].toLower();
        if (name == QLatin1String("name")) return QStringLiteral("Smith");
        if (name == QLatin1String("qty")) return 3;
        if (name == QLatin1String("active")) return true;
        if (name == QLatin1String("iscomputed")) return false;
        if (name == QLatin1String("price")) return 2.5;
        if (name == QLatin1String("field name")) return 7;
        return Null();
    }

private:
    // Held by reference, so the expression must outlive the row.
    const TFilterExpression &m_expression;
};

// A case that gives only text and result runs case-sensitively with partial matching on. The third
// value turns case-insensitivity on and the fourth can turn partial matching off.
struct FilterCase
{
    const char *text;
    bool expected;
    bool caseInsensitive = false;
    bool partial = true;
};

class FilterExpressionTest : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(FilterExpressionTest, Evaluates)
{
    const FilterCase &c = GetParam();
    const TFilterExpression expression = TFilterExpression::Parse(QString::fromUtf8(c.text));
    TFilterCompareRules rules;
    rules.CaseInsensitive = c.caseInsensitive;
    rules.PartialCompare = c.partial;
    EXPECT_EQ(expression.Evaluate(Row(expression), rules), c.expected) << c.text;
}

// 'Sm*' matches Smith as a prefix only while partial matching is on; with it off the star does not
// act as a wildcard. A comparison with a null field is plainly false rather than unknown, so Note
// = 'x' is false and its NOT is true. A null field standing alone is false as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, FilterExpressionTest,
    ::testing::Values(
        FilterCase{"", true},
        FilterCase{"Name = 'Smith'", true},
        FilterCase{"Name = 'smith'", false},
        FilterCase{"Name = 'smith'", true, true},
        FilterCase{"Name = 'Sm*'", true},
        FilterCase{"Name = 'Sm*'", false, false, false},
        FilterCase{"Name <> 'Sm*'", false},
        FilterCase{"Qty = 3", true},
        FilterCase{"Qty >= 3 and Qty <= 3", true},
        FilterCase{"Qty > 3 OR Qty < 3", false},
        FilterCase{"Qty <> 4", true},
        FilterCase{"Price > 2.4", true},
        FilterCase{"Qty > -1", true},
        FilterCase{"Qty = '3'", true},
        FilterCase{"Active", true},
        FilterCase{"not IsComputed", true},
        FilterCase{"NOT Active", false},
        FilterCase{"Active = TRUE", true},
        FilterCase{"Note IS NULL", true},
        FilterCase{"Note is not null", false},
        FilterCase{"Name IS NOT NULL", true},
        FilterCase{"Note = 'x'", false},
        FilterCase{"NOT (Note = 'x')", true},
        FilterCase{"Note", false},
        FilterCase{"(Name = 'x' or Qty = 3) AND Active", true},
        FilterCase{"Name = 'x' or Qty = 3 AND NOT Active", false},
        FilterCase{"((Qty = 3))", true},
        FilterCase{"[Field Name] = 7", true},
        FilterCase{"(DataSetName='x') AND (RecordNo=3)", false},
        FilterCase{"Name = 'O''Brien'", false}));

class FilterSyntaxTest : public ::testing::TestWithParam<const char *>
{
};

TEST_P(FilterSyntaxTest, RaisesADatabaseError)
{
    EXPECT_THROW(TFilterExpression::Parse(QString::fromUtf8(GetParam())), EDatabaseError) << GetParam();
}

// The error must come from Parse, before any row is involved. A minus sign is accepted before a
// number, as in Qty > -1 above, but not before a field name.
INSTANTIATE_TEST_SUITE_P(Errors, FilterSyntaxTest,
                         ::testing::Values("Name =", "(Qty = 3", "Qty = 3)", "Name = 'open", "AND Qty",
                                           "Qty == 3", "Qty = 3 Name", "[Field", "Note IS 3", "Qty # 3",
                                           "- Qty"));

TEST(FilterExpressionLimitTest, RefusesNestingBeyondTheLimit)
{
    const QString deep = QString(300, u'(') + QStringLiteral("Qty = 3") + QString(300, u')');
    EXPECT_THROW(TFilterExpression::Parse(deep), EDatabaseError);
    // A chain of NOT counts as nesting too, although no parenthesis is open.
    const QString nots = QStringLiteral("NOT ").repeated(300) + QStringLiteral("Active");
    EXPECT_THROW(TFilterExpression::Parse(nots), EDatabaseError);
}

TEST(FilterExpressionNamesTest, ListsEachFieldOnce)
{
    // A and a are one field, listed under the spelling that came first.
    const TFilterExpression expression = TFilterExpression::Parse(QStringLiteral("A = 1 or a = 2 and B"));
    EXPECT_EQ(expression.FieldNames(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
}

} // namespace
