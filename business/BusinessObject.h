#pragma once

// The pattern every business object follows. A business object T<Name>FX derives from the
// generated base object of its table (a TExtQuery bound to the table's definition, owning the
// column accessor Properties()) and offers, as its table needs:
//
// - class functions on a temporary instance (TTemporaryInstance): create, write the criterion
//   through Properties(), open, read, free, also when the query raises;
// - named selections: instance methods that set the select text, condition lines and order
//   before the query is opened;
// - operations on the open result (locate, list keys); they never reopen;
// - shared instances, of three kinds:
//     nexus-owned  a component of the nexus named "<class>_Shared" or a fixed name
//                  (NexusShared); freed with the nexus at shutdown;
//     unit-held    an owning global of the unit (UnitShared), freed by the unit's
//                  TUnitController::Finalization;
//     pooled       registered in the component pool under a pool name, owned by the pool
//                  component, and remembered in a global of the unit while it lives
//                  (PooledShared with a TComponentRef); freed with the pool;
// - overrides of the query's virtual operations (new-row defaults in ClientUpdate, code 20).
//
// Callers never free a shared instance, and they share its cursor.
//
// A business object constructs as T(AOwner, AState): no owner and no state for a temporary
// instance, which then runs on the shared default state.
//
// Units with shared instances or other unit globals declare, in a namespace named after the
// unit, a TUnitController (framework/UnitController.h) whose Initialization empties the globals
// and whose Finalization frees the unit-held instances; business/Units.cpp appends it to
// RegisterBusinessUnits, after the framework's units.

#include "framework/BaseX.h"
#include "framework/Context.h"
#include "framework/PoolableComponent.h"
#include "framework/SystemClassComponent.h"

#include "platform/core/Component.h"

#include <QString>

#include <functional>
#include <memory>

// A unit global that refers to a component it does not own and empties itself when that
// component is freed, so that it is never read afterwards. It holds the pooled shared
// instances, whose owner (the pool component) may be freed at any time. The unit's
// Finalization clears it (Clear). Main thread only.
template<class T>
class TComponentRef
{
public:
    TComponentRef() = default;
    ~TComponentRef() { Clear(); }
    TComponentRef(const TComponentRef &) = delete;
    TComponentRef &operator=(const TComponentRef &) = delete;

    // The component, or null when none was set or it has been freed.
    T *Get() const { return FComponent; }
    explicit operator bool() const { return FComponent != nullptr; }

    void Set(T *AComponent)
    {
        if (AComponent == FComponent)
            return;
        Clear();
        if (!AComponent)
            return;
        FLink = std::make_unique<TLink>(this);
        FLink->FreeNotification(AComponent);
        FComponent = AComponent;
    }
    // Forgets the component (which is not freed).
    void Clear()
    {
        FComponent = nullptr;
        FLink.reset();
    }

private:
    // Hears that the component is being freed.
    class TLink : public TComponent
    {
    public:
        explicit TLink(TComponentRef *ARef) : FRef(ARef) {}

    protected:
        void Notification(TComponent *AComponent, TOperation AOperation) override
        {
            TComponent::Notification(AComponent, AOperation);
            if (AOperation == TOperation::opRemove && AComponent == FRef->FComponent)
                FRef->FComponent = nullptr;
        }

    private:
        TComponentRef *FRef;
    };

    T *FComponent = nullptr;
    std::unique_ptr<TLink> FLink;
};

// A business object made for one class function: no owner, on the default state (or the one
// given). It is freed when the guard goes, on every path, so an exception of the query
// reaches the caller unchanged and leaves nothing behind:
//
//     QString TCountryFX::CountryName(int32_t aCountryNumber)
//     {
//         TTemporaryInstance<TCountryFX> query;
//         query->Properties()->SetCountryNumber(aCountryNumber);
//         query->Open();
//         return query->Properties()->CountryName();
//     }
template<class T>
class TTemporaryInstance
{
public:
    explicit TTemporaryInstance(TXState AState = {}) : FInstance(std::make_unique<T>(nullptr, AState)) {}
    TTemporaryInstance(const TTemporaryInstance &) = delete;
    TTemporaryInstance &operator=(const TTemporaryInstance &) = delete;

    T *operator->() const { return FInstance.get(); }
    T &operator*() const { return *FInstance; }
    T *Get() const { return FInstance.get(); }

private:
    std::unique_ptr<T> FInstance;
};

// The shared instance a preparation step sets up before it is opened (a named selection,
// sort numbers); may be empty.
template<class T>
using TSharedPrepare = std::function<void(T &AInstance)>;

namespace BusinessObject {

// Opens the client data set of a freshly made shared instance; the instance is freed when
// that raises, so no unopened instance is ever handed out.
template<class T>
T *OpenNew(std::unique_ptr<T> AInstance, const TSharedPrepare<T> &APrepare)
{
    if (APrepare)
        APrepare(*AInstance);
    AInstance->Client()->Open();
    return AInstance.release();
}

} // namespace BusinessObject

// A nexus-owned shared instance: the component named AName under AOwner (the nexus unless a
// test gives its own owner); when there is none, a new T owned by AOwner, named AName,
// prepared and with its client data set opened. An instance found is returned as it is.
// Raises EOrvantaException "<T>.Shared: The component <AName> is no <T>." when another kind
// of component has the name.
template<class T>
T *NexusShared(const QString &AName, const TSharedPrepare<T> &APrepare = {}, TComponent *AOwner = nullptr)
{
    TComponent *owner = AOwner ? AOwner : GetNexus();
    if (TComponent *found = owner->FindComponent(AName)) {
        if (T *instance = dynamic_cast<T *>(found))
            return instance;
        throw EOrvantaException(T::StaticClassName(), QStringLiteral("Shared"),
                                QStringLiteral("The component %1 is no %2.").arg(AName, T::StaticClassName()));
    }
    auto instance = std::make_unique<T>(owner, TXState());
    instance->SetName(AName);
    return BusinessObject::OpenNew(std::move(instance), APrepare);
}

// The usual name of a nexus-owned shared instance: the class name followed by "_Shared".
template<class T>
QString NexusSharedName()
{
    return T::StaticClassName() + QStringLiteral("_Shared");
}

// A unit-held shared instance: the unit global, or when it is empty a new T without owner,
// prepared and with its client data set opened, stored in the global. The unit's
// TUnitController::Finalization frees it (AGlobal.reset()).
template<class T>
T *UnitShared(std::unique_ptr<T> &AGlobal, const TSharedPrepare<T> &APrepare = {})
{
    if (!AGlobal)
        AGlobal.reset(BusinessObject::OpenNew(std::make_unique<T>(nullptr, TXState()), APrepare));
    return AGlobal.get();
}

// A pooled shared instance on the current default state:
// 1. the instance of the unit global when its state is the default state;
// 2. when the global holds one on another state, a free instance registered in the
//    component pool under APoolName for the default state (no lookup when the global is
//    empty);
// 3. otherwise a new T owned by the pool component on the default state, prepared, opened
//    and registered under APoolName as an unshared singleton, free for the next request.
// An instance found whose client data set is closed is opened. The global then refers to it.
//
// The pool keeps one default state while it lives; a new default state comes with a new pool,
// which has freed the old pool's instances, and the global emptied itself then.
template<class T>
T *PooledShared(TComponentRef<T> &AGlobal, const QString &APoolName, const TSharedPrepare<T> &APrepare = {})
{
    TXState state = TXState::GetDefaultState();
    T *instance = nullptr;
    if (T *held = AGlobal.Get()) {
        if (held->State() == state)
            instance = held;
        else
            instance = GetComponentCollection()->Get<T>(APoolName, true, state);
    }
    if (instance) {
        if (!instance->Client()->Active())
            instance->Client()->Open();
    } else {
        // Opened before it is registered: a failure leaves nothing in the pool.
        TComponentCollection *collection = GetComponentCollection();
        std::unique_ptr<T> created(BusinessObject::OpenNew(std::make_unique<T>(GetPool(), state), APrepare));
        collection->Put(APoolName, created.get(), true, false);
        instance = created.release();
    }
    AGlobal.Set(instance);
    return instance;
}
