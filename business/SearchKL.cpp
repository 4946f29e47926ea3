/*
 * Fills the caption arrays of the search screens at start-up and empties them at shutdown. Three
 * arrays hold fixed texts; the action captions are translated, and their loading sits in a helper
 * that start-up and the registered handler's Reload share, so a change of language refills just
 * that array.
 */
#include "business/SearchKL.h"

#include "business/ConstantArrays.h"

std::array<QString, 2> SearchConnectors;
std::array<QString, 5> SearchSlideGroupCaptions;
std::array<QString, 4> SearchSlideDirectionCaptions;
std::array<QString, 14> SearchActionCaptions;

namespace {

constexpr const char *Context = "SearchKL";

void LoadReloadedArrays()
{
    // Entries are found by position, from 0 for "Change" to 13 for "Group", so the order must
    // stay.
    LoadResources(SearchActionCaptions, Context,
                  {QT_TRANSLATE_NOOP("SearchKL", "Change"), QT_TRANSLATE_NOOP("SearchKL", "Cancel"),
                   QT_TRANSLATE_NOOP("SearchKL", "Name list"), QT_TRANSLATE_NOOP("SearchKL", "Copy"),
                   QT_TRANSLATE_NOOP("SearchKL", "Checkin"), QT_TRANSLATE_NOOP("SearchKL", "Checkout"),
                   QT_TRANSLATE_NOOP("SearchKL", "Add table"), QT_TRANSLATE_NOOP("SearchKL", "Transfer"),
                   QT_TRANSLATE_NOOP("SearchKL", "Transfer to invoice"),
                   QT_TRANSLATE_NOOP("SearchKL", "Open reservation list"), QT_TRANSLATE_NOOP("SearchKL", "Close"),
                   QT_TRANSLATE_NOOP("SearchKL", "Add hall"), QT_TRANSLATE_NOOP("SearchKL", "Invoice"),
                   QT_TRANSLATE_NOOP("SearchKL", "Group")});
}

} // namespace

void TSearchRAH::Reload()
{
    LoadReloadedArrays();
}

namespace SearchKL {

void TUnitController::Initialization()
{
    // The first connector opens a bracket that neither text closes: criteria a and b give "AND (a
    // OR b", and the closing bracket has to come from whoever joins them.
    SetLiterals(SearchConnectors, {u"AND (", u"OR "});
    SetLiterals(SearchSlideGroupCaptions, {u"[None]", u"ABC", u"123", u"M1", u"M2"});
    SetLiterals(SearchSlideDirectionCaptions, {u"[None]", u"ABC <- 123", u"ABC -> 123", u"ABC <-> 123"});
    LoadReloadedArrays();
    TRessourceHandlerList::Shared()->Add(new TSearchRAH);
}

void TUnitController::Finalization()
{
    EmptyEntries(SearchConnectors);
    EmptyEntries(SearchSlideGroupCaptions);
    EmptyEntries(SearchSlideDirectionCaptions);
    EmptyEntries(SearchActionCaptions);
}

} // namespace SearchKL
