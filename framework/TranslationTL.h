#pragma once

#include "framework/UnitController.h"

#include "platform/core/ObjectList.h"

// Reloads one unit's arrays of translatable captions from the program's translations.
// A unit with such arrays registers one handler in TRessourceHandlerList::Shared() at its
// start-up.
class TRessourceArrayHandler : public TObject
{
    ORVANTA_CLASS(TRessourceArrayHandler)
public:
    virtual void Reload() = 0;
};

// The registered handlers; the list owns them. Used from the main thread only.
class TRessourceHandlerList : public TObjectListOf<TRessourceArrayHandler>
{
    ORVANTA_CLASS(TRessourceHandlerList)
public:
    // The process-wide list, created empty on first use.
    static TRessourceHandlerList *Shared();
    // Reloads every registered handler, in the order of registration: the one entry point
    // for a change of the user-interface language.
    static void ChangeLanguage();
};

namespace TranslationTL {

// Start-up empties the process-wide list; shutdown frees it with every registered handler.
// It shuts down after every unit that registered a handler.
class TUnitController
{
public:
    static constexpr UnitControllerAttribute Controller{};
    static constexpr InitAttribute Init{0};
    static constexpr DoneAttribute Done{0};

    static void Initialization();
    static void Finalization();
};

} // namespace TranslationTL
