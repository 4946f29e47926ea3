#pragma once

#include "platform/core/Exception.h"
#include "platform/core/Object.h"

#include <QString>

#include <cstdint>
#include <vector>

class TComponent;

enum class TOperation { opInsert, opRemove };

// A component: an object with an owner, a name and the components it owns.
//
// - Ownership: a component created with an owner joins the end of the owner's components; the
//   owner frees its components, the last first, when it is destroyed. A component destroyed
//   earlier leaves its owner's list.
// - Name: empty or an identifier (letters, digits, "_", not starting with a digit; else
//   EComponentError "'%s' is not a valid component name"), unique without regard to case among
//   the owner's components (else EComponentError "A component named %s already exists").
//   FindComponent looks a name up without regard to case.
// - Notification: the owner is told Notification(AComponent, opInsert/opRemove) when a component
//   joins or leaves it; a component that asked FreeNotification of another is told opRemove
//   while that other one is being destroyed. Unlike the original, the owner does not pass the
//   news on to all its other components: siblings are created and freed on different threads,
//   and one cannot safely call into a sibling that another thread is destroying. A component
//   that must know when another goes asks FreeNotification.
// - Threads: components are created and freed on worker threads too; the owned lists, names and
//   free-notification lists are guarded by one process-wide lock, so that creating, naming,
//   finding and freeing components of one owner from several threads is safe. Notifications
//   run outside the lock.
//
// Not a QObject: components are owned across threads, which Qt's thread affinity forbids.
class TComponent : public TObject
{
    ORVANTA_CLASS(TComponent)
public:
    explicit TComponent(TComponent *owner = nullptr);
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;
    ~TComponent() override;

    TComponent *Owner() const { return m_owner; }
    QString Name() const;
    virtual void SetName(const QString &name);
    intptr_t Tag() const { return m_tag; }
    void SetTag(intptr_t tag) { m_tag = tag; }

    int ComponentCount() const;
    // The owned component at Index; raises EListError "List index out of bounds (%d)".
    TComponent *Components(int index) const;
    // The position of this component among its owner's components; -1 without owner.
    int ComponentIndex() const;
    // The owned component named Name (without regard to case); null when none or Name is empty.
    TComponent *FindComponent(const QString &name) const;
    // A copy of the owned components, in order.
    std::vector<TComponent *> ComponentList() const;

    // Takes Component over from its current owner (checking its name against ours).
    void InsertComponent(TComponent *component);
    // Gives Component up: it has no owner afterwards and the caller frees it.
    void RemoveComponent(TComponent *component);
    // Frees every owned component, the last first.
    void DestroyComponents();

    // Asks to be told (Notification with opRemove) before Component is destroyed; mutual.
    void FreeNotification(TComponent *component);
    void RemoveFreeNotification(TComponent *component);
    // Points Reference at Component and moves the free notification from the component it
    // pointed at to the new one: the setter of a reference to another component, which
    // Notification then clears on opRemove.
    template <typename T>
    void ReplaceReference(T *&reference, T *component)
    {
        if (reference == component)
            return;
        if (reference)
            RemoveFreeNotification(reference);
        reference = component;
        if (reference)
            FreeNotification(reference);
    }

    // True from the start of destruction on.
    bool Destroying() const { return m_destroying; }

    // Raises EComponentError "A component named %s already exists" when a component of ours
    // other than Component (which is being renamed from CurName, or joins us) is named NewName.
    virtual void ValidateRename(TComponent *component, const QString &curName, const QString &newName) const;

    // True for an identifier: a letter or "_", then letters, digits or "_" (ASCII).
    static bool IsValidIdent(const QString &name);

protected:
    // Told that Component joined (opInsert) or leaves (opRemove) this component's owned list,
    // or, for opRemove, that a component it asked FreeNotification of is being destroyed. An
    // override calls the base.
    virtual void Notification(TComponent *component, TOperation operation);

private:
    void Insert(TComponent *component);
    void Remove(TComponent *component);
    void RemoveFreeNotifications();

    TComponent *m_owner = nullptr;
    QString m_name;
    intptr_t m_tag = 0;
    bool m_destroying = false;
    std::vector<TComponent *> m_components;
    std::vector<TComponent *> m_freeNotifies;
};
