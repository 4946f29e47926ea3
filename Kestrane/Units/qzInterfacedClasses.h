#pragma once

// Reference-counting interposers over the platform's data module, form and frame (the form
// and frame are in Kestrane/Units/ui/qzInterfacedClasses.h). The launcher's data modules,
// forms and frames derive from them, so that they can be handed out as interfaces.
//
// The counting rules, alike in all three:
// - an object created with an owner (a component owner, or a parent widget for the form and
//   frame) does no counting: add-reference and release answer -1, and the owner frees it;
// - an object without owner starts with a count of 1, and the step after construction
//   (AfterConstruction, which Create runs) lowers it by one, so that references taken and
//   dropped inside constructors cannot free it; release at 0 destroys it;
// - destroying an object without owner while references remain is refused: Free raises
//   Exception "Invalid pointer operation" and leaves the object alive. The destructor is only
//   reached through the last release, through Free, or through the owner.

#include "platform/core/DataModule.h"
#include "platform/core/Exception.h"
#include "platform/core/Interface.h"

#include <atomic>
#include <climits>
#include <utility>

namespace qzInterfacedClasses {

// The count and the owner flag the three interposers share.
class TInterfacedCount
{
public:
    explicit TInterfacedCount(bool AOwnedByComponent) : FOwnedByComponent(AOwnedByComponent) {}

    int RefCount() const { return FRefCount.load(); }
    bool OwnedByComponent() const { return FOwnedByComponent; }

    // The step after construction.
    void AfterConstruction() { --FRefCount; }
    int AddRef() { return FOwnedByComponent ? -1 : ++FRefCount; }
    // The count after the step; ADestroy is set when the object must destroy itself.
    int Release(bool &ADestroy)
    {
        ADestroy = false;
        if (FOwnedByComponent)
            return -1;
        const int count = --FRefCount;
        if (count == 0) {
            // References taken and dropped while the object is being destroyed must not
            // destroy it a second time.
            FRefCount.store(Destroying);
            ADestroy = true;
        }
        return count;
    }
    // Raises "Invalid pointer operation" when an object without owner still has references;
    // else marks the object as being destroyed.
    void BeforeDestruction();

private:
    static constexpr int Destroying = INT_MIN / 2;

    std::atomic<int> FRefCount{1};
    bool FOwnedByComponent;
};

// Creates an interposer-derived object and runs the step after construction.
template <class T, class... Args>
T *Create(Args &&...AArgs)
{
    T *object = new T(std::forward<Args>(AArgs)...);
    object->AfterConstruction();
    return object;
}

class TDataModule : public ::TDataModule, public virtual IInterface
{
    ORVANTA_CLASS(TDataModule)
public:
    explicit TDataModule(TComponent *AOwner = nullptr) : ::TDataModule(AOwner), FCount(AOwner != nullptr) {}

    int _AddRef() override { return FCount.AddRef(); }
    int _Release() override
    {
        bool destroy = false;
        const int count = FCount.Release(destroy);
        if (destroy) {
            BeforeDestruction();
            delete this;
        }
        return count;
    }
    void AfterConstruction() { FCount.AfterConstruction(); }
    // Destroys the object; refused while an object without owner has references.
    void Free()
    {
        FCount.BeforeDestruction();
        BeforeDestruction();
        delete this;
    }
    int RefCount() const { return FCount.RefCount(); }
    bool OwnedByComponent() const { return FCount.OwnedByComponent(); }

protected:
    ~TDataModule() override = default;
    // Runs before the object is destroyed by its last release or by Free, while it is
    // still whole: the place for work that calls overridden operations.
    virtual void BeforeDestruction() {}

private:
    TInterfacedCount FCount;
};

} // namespace qzInterfacedClasses
