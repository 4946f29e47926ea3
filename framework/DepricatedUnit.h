#pragma once

#include "framework/BaseX_Query.h"

// An older thin query kept for existing callers: a base query whose failed open repairs a
// dead writeable state.
class TExtSQLQuery : public TBaseQuery
{
    ORVANTA_CLASS(TExtSQLQuery)
public:
    using TBaseQuery::TBaseQuery;
    ~TExtSQLQuery() override;

    // Opens or closes. When opening fails with anything but a lock time-out ("Lock request")
    // on a writeable state whose connection is dead, the state is reconnected; the failure
    // propagates in every case.
    void SetActive(bool Value) override;
};
