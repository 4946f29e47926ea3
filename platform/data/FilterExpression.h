#pragma once

#include "platform/core/Variant.h"

#include <QStringList>
#include <vector>

// How a filter compares text: without regard to case, and whether a text literal ending
// in "*" matches every value that begins with the text before it (partial compare).
struct TFilterCompareRules
{
    bool CaseInsensitive = false;
    bool PartialCompare = true;
};

// Supplies the field values of one row to a filter: the value of the n-th name of
// TFilterExpression::FieldNames() (Null for a null field).
class TFilterRow
{
public:
    virtual ~TFilterRow() = default;
    virtual Variant FieldValue(int index) const = 0;
};

// A parsed filter text. The language:
//
//   expr       := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | "(" expr ")" | comparison
//   comparison := operand [ ("=" | "<>" | "<" | ">" | "<=" | ">=") operand ]
//               | operand IS [NOT] NULL
//   operand    := field | [field name] | 'text' (with '' inside) | number | -number
//               | TRUE | FALSE | NULL
//
// Keywords are case-insensitive. An operand standing alone is a condition by its
// Boolean value (a bare Boolean field: "not IsComputed"); a null value is false. A
// comparison with a null operand is false. Texts compare with the rules above; a text
// and a number compare as numbers. A syntax error raises EDatabaseError naming the
// position. Nesting is limited to MaxDepth levels.
class TFilterExpression
{
public:
    static constexpr int MaxDepth = 200;

    // The empty expression accepts every row.
    TFilterExpression() = default;
    static TFilterExpression Parse(const QString &text);

    bool IsEmpty() const { return m_nodes.empty(); }
    // The field names the expression reads, each once, in order of appearance.
    const QStringList &FieldNames() const { return m_fieldNames; }

    bool Evaluate(const TFilterRow &row, const TFilterCompareRules &rules) const;

private:
    friend class TFilterParser;

    enum class Kind { Field, Literal, Compare, IsNull, IsNotNull, Not, And, Or };
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
    struct Node
    {
        Kind kind = Kind::Literal;
        Op op = Op::Eq;
        int left = -1;
        int right = -1;
        int field = -1;
        Variant literal;
    };

    Variant Value(int node, const TFilterRow &row) const;
    bool Test(int node, const TFilterRow &row, const TFilterCompareRules &rules) const;
    bool Compare(const Node &node, const TFilterRow &row, const TFilterCompareRules &rules) const;

    std::vector<Node> m_nodes;
    int m_root = -1;
    QStringList m_fieldNames;
};
