#pragma once

#include "platform/core/Set.h"

#include <QString>

// The slide groups of the search forms: the sets of criteria check boxes that the slide
// control switches between.
enum class TSlideGroup { sgNone, sgCharacter, sgNumeric, sgMySearch1, sgMySearch2 };
using TSlideGroupSet = Set<TSlideGroup>;

// In which slide groups the check box of that name is ticked by default.
struct TSlideGroupDefault
{
    QString ControlName;
    TSlideGroupSet Selected;

    friend bool operator==(const TSlideGroupDefault &, const TSlideGroupDefault &) = default;
};
