/*
 * Keeps the tree of owned components and tells those concerned when one joins, leaves or dies.
 * Inserting and removing change the child's m_owner and the owner's m_components together, under
 * one process-wide lock that these functions do not hold while they call Notification.
 * Free-notification links are stored on both sides, so either component can break the link when it
 * goes. A dying component tells its linked components, frees what it owns and then leaves its own
 * owner.
 */
#include "platform/core/Component.h"

#include "platform/core/StrUtils.h"

#include <algorithm>
#include <mutex>

namespace {

// One lock for every component's owned list, free-notification list and name: components of
// one tree are reached from several threads, and one lock cannot be taken in the wrong order.
std::recursive_mutex &ComponentLock()
{
    // Recursive because locked functions call each other: SetName holds it through ValidateRename
    // and FindComponent, which lock again.
    static std::recursive_mutex lock;
    return lock;
}

using Guard = std::lock_guard<std::recursive_mutex>;

void Erase(std::vector<TComponent *> &list, const TComponent *component)
{
    const auto it = std::find(list.begin(), list.end(), component);
    if (it != list.end())
        list.erase(it);
}

bool IsIdentStart(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }

} // namespace

TComponent::TComponent(TComponent *owner)
{
    // The owner is told opInsert from here, while only the TComponent part exists, so its
    // Notification must not use the new component as its derived type.
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // The order matters: linked components are told while this one is still in its owner's list,
    // then the children go, then the owner lets go of it. Derived destructors have already run, so
    // virtual calls on this object now reach TComponent's own versions.
    m_destroying = true;
    RemoveFreeNotifications();
    DestroyComponents();
    if (TComponent *owner = Owner())
        owner->RemoveComponent(this);
}

QString TComponent::Name() const
{
    Guard guard(ComponentLock());
    return m_name;
}

void TComponent::SetName(const QString &name)
{
    Guard guard(ComponentLock());
    if (m_name == name)
        return;
    // Both checks come before the assignment, so a refused name leaves the old one in place. An
    // empty name passes.
    if (!name.isEmpty() && !IsValidIdent(name))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(name));
    if (m_owner)
        m_owner->ValidateRename(this, m_name, name);
    else
        ValidateRename(nullptr, m_name, name);
    m_name = name;
}

bool TComponent::IsValidIdent(const QString &name)
{
    if (name.isEmpty() || !IsIdentStart(name.front()))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](QChar c) { return IsIdentStart(c) || (c >= u'0' && c <= u'9'); });
}

void TComponent::ValidateRename(TComponent *component, const QString &curName, const QString &newName) const
{
    Guard guard(ComponentLock());
    // A change of case only, such as "edit1" to "Edit1", needs no search.
    if (component && !SameText(curName, newName)) {
        const TComponent *existing = FindComponent(newName);
        if (existing && existing != component)
            throw EComponentError(QStringLiteral("A component named %1 already exists").arg(newName));
    }
}

int TComponent::ComponentCount() const
{
    Guard guard(ComponentLock());
    return static_cast<int>(m_components.size());
}

TComponent *TComponent::Components(int index) const
{
    Guard guard(ComponentLock());
    if (index < 0 || index >= static_cast<int>(m_components.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_components[index];
}

int TComponent::ComponentIndex() const
{
    Guard guard(ComponentLock());
    if (!m_owner)
        return -1;
    const auto &siblings = m_owner->m_components;
    const auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

TComponent *TComponent::FindComponent(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    Guard guard(ComponentLock());
    for (TComponent *component : m_components)
        if (SameText(component->m_name, name))
            return component;
    return nullptr;
}

std::vector<TComponent *> TComponent::ComponentList() const
{
    Guard guard(ComponentLock());
    return m_components;
}

void TComponent::InsertComponent(TComponent *component)
{
    TComponent *previous = nullptr;
    {
        // Checked, taken from the previous owner and added in one step, so that a clash leaves
        // the component where it was.
        Guard guard(ComponentLock());
        previous = component->m_owner;
        if (previous == this)
            return;
        // The empty current name makes a non-empty name count as new, so it is looked up among our
        // components; an unnamed component skips the search.
        ValidateRename(component, QString(), component->m_name);
        if (previous)
            previous->Remove(component);
        Insert(component);
    }
    if (previous)
        previous->Notification(component, TOperation::opRemove);
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent *component)
{
    // Told while the component is still in the list; the list changes afterwards.
    Notification(component, TOperation::opRemove);
    Guard guard(ComponentLock());
    Remove(component);
}

void TComponent::DestroyComponents()
{
    while (true) {
        TComponent *last = nullptr;
        {
            Guard guard(ComponentLock());
            if (m_components.empty())
                return;
            // Fetched anew on each pass, since the deletion shortens the list, and deleted without
            // the lock, since destructors send notifications.
            last = m_components.back();
        }
        // Its destructor leaves our list through RemoveComponent.
        delete last;
    }
}

void TComponent::FreeNotification(TComponent *component)
{
    if (!component || component == this)
        return;
    Guard guard(ComponentLock());
    // No entry is doubled on either side, so one Erase per side is enough to end the link.
    if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component) == m_freeNotifies.end())
        m_freeNotifies.push_back(component);
    if (std::find(component->m_freeNotifies.begin(), component->m_freeNotifies.end(), this)
        == component->m_freeNotifies.end())
        component->m_freeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent *component)
{
    if (!component)
        return;
    Guard guard(ComponentLock());
    Erase(m_freeNotifies, component);
    Erase(component->m_freeNotifies, this);
}

void TComponent::Notification(TComponent *component, TOperation operation)
{
    // Leaving an owner also ends a free notification between the two components.
    if (operation == TOperation::opRemove && component)
        RemoveFreeNotification(component);
}

void TComponent::Insert(TComponent *component)
{
    m_components.push_back(component);
    component->m_owner = this;
}

void TComponent::Remove(TComponent *component)
{
    Erase(m_components, component);
    component->m_owner = nullptr;
}

void TComponent::RemoveFreeNotifications()
{
    while (true) {
        TComponent *other = nullptr;
        {
            Guard guard(ComponentLock());
            if (m_freeNotifies.empty())
                return;
            // Unlinked on both sides before the call, so the list shrinks on each pass and the
            // base Notification finds nothing left to erase.
            other = m_freeNotifies.back();
            m_freeNotifies.pop_back();
            Erase(other->m_freeNotifies, this);
        }
        other->Notification(this, TOperation::opRemove);
    }
}
