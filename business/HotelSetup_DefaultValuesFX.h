#pragma once

#include "business/BusinessObject.h"
#include "business/base/BaseHotelSetup_DefaultValuesFX.h"

#include <QString>

// The built-in defaults of the hotel settings as a table (HotelSetup_DefaultValues): Number
// is the setting's ordinal, SearchKey its value name without "hs", DefaultValue its default.
class THotelSetup_DefaultValuesFX : public TBaseHotelSetup_DefaultValuesFX
{
    ORVANTA_CLASS(THotelSetup_DefaultValuesFX)
public:
    // The component name every instance gets.
    static inline const QString ComponentName = QStringLiteral("HotelSetup_DefaultValues");
    // The name of the database state of StoreDefaultValues.
    static inline const QString StoreStateName = QStringLiteral("StoreHotelSetup_DefaultValues");

    // On AState, or on the default state when none is given; named "HotelSetup_DefaultValues".
    explicit THotelSetup_DefaultValuesFX(TComponent *AOwner = nullptr, TXState AState = {});

    // The defaults of the settings that have no HotelSetup row, whose search key contains the
    // parameter SearchKey (all of them for an empty one). Adds smParam and smCustom to the
    // select mode.
    void SelectPrepared();

    // Writes the built-in defaults to the table, in a state of its own named
    // "StoreHotelSetup_DefaultValues": when the rows (Number, SearchKey, DefaultValue in the
    // table's order) differ from the built-in table (every setting but the first: its
    // ordinal, its value name without the first two characters, its built-in default), every
    // row is deleted and one row per setting but the first inserted. Committed; rolled back
    // on an exception, which is raised again. Nothing is written when the table is current.
    static void StoreDefaultValues();
};
