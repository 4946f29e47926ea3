/*
 * Holds the one process-wide list of caption handlers behind a function-local static pointer,
 * created by the first Shared() call. Start-up and shutdown both reset it, so a pointer taken from
 * Shared() earlier must not be used afterwards.
 */
#include "framework/TranslationTL.h"

#include <memory>

namespace {

std::unique_ptr<TRessourceHandlerList> &SharedList()
{
    static std::unique_ptr<TRessourceHandlerList> list;
    return list;
}

} // namespace

TRessourceHandlerList *TRessourceHandlerList::Shared()
{
    std::unique_ptr<TRessourceHandlerList> &list = SharedList();
    if (!list)
        list = std::make_unique<TRessourceHandlerList>();
    return list.get();
}

void TRessourceHandlerList::ChangeLanguage()
{
    TRessourceHandlerList *list = Shared();
    for (int i = 0; i < list->Count(); ++i)
        list->Items(i)->Reload();
}

namespace TranslationTL {

void TUnitController::Initialization()
{
    SharedList().reset();
}

void TUnitController::Finalization()
{
    SharedList().reset();
}

} // namespace TranslationTL
