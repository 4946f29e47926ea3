#pragma once

#include "framework/DataComponents.h"

#include <QString>

// The base of the product-like tables, which mark rows as deleted instead of removing them:
// a query made through Create hides the rows marked as deleted (a null mark counts as not
// deleted) until IncludeMarkAsDeleted(true) is called.
class TProductBaseFX : public TExtQuery
{
    ORVANTA_CLASS(TProductBaseFX)
public:
    // A new T owned by AOwner (none: the caller frees it) in AState, or in the default state
    // when none is given; IncludeMarkAsDeleted(false) has run on the finished object, so that
    // T's override of it runs.
    template<class T>
    static T *Create(TComponent *AOwner = nullptr, TXState AState = {})
    {
        T *query = new T(AOwner, AState);
        try {
            query->IncludeMarkAsDeleted(false);
        } catch (...) {
            if (!AOwner)
                delete query;
            throw;
        }
        return query;
    }

    // Replaces the whole condition list: empty when Value is true, else the one line
    // "AND IsNull(MarkAsDeleted,0)=0".
    virtual void IncludeMarkAsDeleted(bool Value);

protected:
    TProductBaseFX(TComponent *AOwner, TXState AState, const QString &AClassName);
};
