#pragma once

#include "framework/DataComponents.h"

// A table query whose statement is the caller's: whatever is written to SQL() is the text
// that the next Open or ExecSQL runs, as it is written (a query without table descriptor adds
// nothing to it). It is meant for the program's own fixed statements, never for text from
// outside: an UPDATE or DELETE given here runs as written, also without a criterion.
class TPublicExtQuery : public TExtQuery
{
    ORVANTA_CLASS(TPublicExtQuery)
public:
    // In AState, or in the shared read-only default state when none is given, without table
    // descriptor.
    explicit TPublicExtQuery(TComponent *AOwner = nullptr, TXState AState = {});

    // A query owned by AOwner (none: the caller frees it) in the default state, bound to a
    // copy of ATableDef (none: without descriptor).
    static TPublicExtQuery *CreateExt(TComponent *AOwner, const TTableDef *ATableDef);

    // The statement text: the query's select list. It hides the statement text of the base
    // query, which follows it (TBaseQuery::SQL() is a copy of it after every change).
    TStringListFX &SQL() { return SelectSQL(); }
    // Replaces the statement text by the lines of Value.
    void SetSQL(const TStrings &Value);

    // After the inherited handling, the base query's statement text becomes a copy of SQL().
    void DoSQLChanged() override;
};
