/*
 * Tracks which forms are being built and delays work until they are done. Each mark counts one
 * level on its form in a shared map, and AtEnd queues handlers in that form's entry. The last mark
 * to end removes the entry and runs the queue, while Forget can still withdraw handlers that wait
 * in it.
 */
#include "platform/ui/FormCreation.h"

#include <QWidget>

#include <deque>
#include <exception>
#include <map>
#include <utility>
#include <vector>

namespace {

using THandlers = std::deque<std::pair<const void *, std::function<void()>>>;

struct TCreation
{
    int Depth = 0;
    THandlers Handlers;
};

// The forms that carry a mark.
std::map<const QWidget *, TCreation> &Creations()
{
    static std::map<const QWidget *, TCreation> creations;
    return creations;
}

// The handlers of marks that are ending, still to run; Forget reaches them too.
std::vector<THandlers *> &Ending()
{
    static std::vector<THandlers *> ending;
    return ending;
}

void ForgetIn(THandlers &AHandlers, const void *AKey)
{
    std::erase_if(AHandlers, [AKey](const auto &handler) { return handler.first == AKey; });
}

} // namespace

TFormCreationMark::TFormCreationMark(QWidget *AForm)
    : m_form(AForm)
    , m_uncaught(std::uncaught_exceptions())
{
    ++Creations()[m_form].Depth;
}

TFormCreationMark::~TFormCreationMark()
{
    auto &creations = Creations();
    const auto found = creations.find(m_form);
    if (found == creations.end() || --found->second.Depth > 0)
        return;
    // The entry goes before any handler runs, so inside a handler IsCreating is already false and
    // a further AtEnd on this form runs at once.
    THandlers handlers = std::move(found->second.Handlers);
    creations.erase(found);
    // Compared with the count at construction, so a form built while another exception is already
    // unwinding still runs its handlers.
    if (std::uncaught_exceptions() > m_uncaught)
        return;
    // Makes the local queue reachable for Forget, as a handler may destroy the owner of a later
    // one.
    Ending().push_back(&handlers);
    struct TPop
    {
        ~TPop() { Ending().pop_back(); }
    } pop;
    while (!handlers.empty())
    {
        // Taken out of the queue before the call, because the handler may itself call Forget,
        // which erases from this queue.
        const std::function<void()> handler = std::move(handlers.front().second);
        handlers.pop_front();
        handler();
    }
}

bool TFormCreationMark::IsCreating(const QWidget *AForm)
{
    return AForm && Creations().count(AForm) > 0;
}

QWidget *TFormCreationMark::OwningForm(const QWidget *AControl)
{
    if (!AControl)
        return nullptr;
    QWidget *form = AControl->window();
    return form == AControl ? nullptr : form;
}

bool TFormCreationMark::IsOwningFormCreating(const QWidget *AControl)
{
    return IsCreating(OwningForm(AControl));
}

void TFormCreationMark::AtEnd(QWidget *AForm, const void *AKey, std::function<void()> AHandler)
{
    const auto found = Creations().find(AForm);
    if (found == Creations().end())
    {
        AHandler();
        return;
    }
    found->second.Handlers.emplace_back(AKey, std::move(AHandler));
}

void TFormCreationMark::Forget(const void *AKey)
{
    for (auto &[form, creation] : Creations())
        ForgetIn(creation.Handlers, AKey);
    for (THandlers *handlers : Ending())
        ForgetIn(*handlers, AKey);
}
