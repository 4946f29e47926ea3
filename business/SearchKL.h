#pragma once

#include "framework/TranslationTL.h"
#include "framework/UnitController.h"

#include <QString>

#include <array>

// The captions of the search screens. Filled at the unit's start-up, empty outside.

// The connector of the first (false) and of the following (true) text criteria of an
// any-criterion search: "AND (", "OR " (fixed).
extern std::array<QString, 2> SearchConnectors;
// By TSlideGroup: "[None]", "ABC", "123", "M1", "M2" (fixed).
extern std::array<QString, 5> SearchSlideGroupCaptions;
// "[None]", "ABC <- 123", "ABC -> 123", "ABC <-> 123" (fixed).
extern std::array<QString, 4> SearchSlideDirectionCaptions;
// "Change" to "Group"; reloaded on a change of language.
extern std::array<QString, 14> SearchActionCaptions;

// Reloads SearchActionCaptions in the current language.
class TSearchRAH : public TRessourceArrayHandler
{
    ORVANTA_CLASS(TSearchRAH)
public:
    void Reload() override;
};

namespace SearchKL {

class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static void Initialization();
    static void Finalization();
};

} // namespace SearchKL
