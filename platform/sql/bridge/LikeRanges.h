#pragma once

#include <QString>

// A prefix LIKE made indexable. SQLite's own LIKE optimisation cannot apply here: LIKE is the
// driver's function (T-SQL's patterns, the collation's rules). So a translated statement's
// `operand LIKE 'prefix...'` with a fixed prefix and no ESCAPE becomes
//
//   (operand >= 'prefix' COLLATE UNICODE_CI
//    AND operand < max('prefix' || U+FFFF COLLATE UNICODE_CI, 'prefix' || U+10FFFF)
//    AND operand LIKE 'prefix...')
//
// The range holds every text the pattern matches, under any order of the collation that sorts
// a text after its own start and before that start followed by the highest character: U+FFFF
// in a collation built on ICU (its root order gives U+FFFF the highest weight, for exactly
// this use), U+10FFFF in the code points' order; max() picks whichever of the two the
// registered collation puts last. The LIKE stays as the filter, so the answer is the same with
// or without an index; an index on the operand under the collation serves the range.
//
// Only where the rewrite is certain: the operand is a column (a.b.c) or a call of replace,
// upper or lower (whose results are text), right after a word or sign that begins an
// operand ("(", ",", WHERE, AND, OR, ON, NOT, WHEN, THEN, ELSE, HAVING, SELECT); the pattern a
// text literal followed by the end of the condition. For a column, the prefix must begin with
// a letter: a number's text never does, so a numeric column (whose comparison with text
// converts the text to a number) answers the same. NOT LIKE, ESCAPE and parameters stay as
// they are.
namespace LikeRanges {

// The statement with its prefix LIKEs rewritten; unchanged when there is none.
QString Rewrite(const QString &sql);

} // namespace LikeRanges
