#pragma once

#include "framework/BaseMX.h"
#include "framework/BaseX_Query.h"
#include "framework/Poolable.h"
#include "framework/SystemClassComponent.h"

#include <QString>

#include <mutex>
#include <type_traits>

// Turns a value of a generic parameter type into the object it is.
class TXE5Fix
{
public:
    TXE5Fix() = delete;

    // The object; raises Exception "TXE5Fix.GetObject - expecting object" for a value that
    // is not a pointer to an object.
    template<class T>
    static TObject *GetObject(T AValue)
    {
        if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<T>>>)
            return AValue;
        else
            throw Exception(QStringLiteral("TXE5Fix.GetObject - expecting object"));
    }
};

// A registered component of the component pool. The component belongs to the pool
// component or to whoever created it, never to the item.
class TComponentItem : public TPoolableItem
{
    ORVANTA_CLASS(TComponentItem)
public:
    TComponentItem(TPoolableCollection *Collection, std::unique_ptr<TPoolMeta> APoolMeta, TComponent *AComponent);

    TComponent *Component() const { return FComponent; }

private:
    TComponent *FComponent;
};

// The pool of ready-made queries (TBaseQuery) and services (TBaseMX), registered under a
// name per database state, so a business object class can keep one shared, already opened
// instance per state ("TCountryFX.Shared"). Two registrations match only for the same name,
// class, server and state object. At most 50 registrations. Thread-safe.
class TComponentCollection : public TPoolableCollection
{
    ORVANTA_CLASS(TComponentCollection)
public:
    static constexpr int ComponentCapacity = 50;

    explicit TComponentCollection(TPool *APool);

    // The component of class T registered under the name for the state; null when none is
    // free (the caller then creates it, owned by the pool component, and registers it with
    // Put). A singleton is handed out without being held. Raises EOrvantaException
    // "TComponentCollection.Get: Currently only TBaseMX and TBaseQuery or any derived classes
    // supported!" for other classes, and the pool's capacity error when full.
    template<class T>
    T *Get(const QString &AInstanceName, bool ASingleton, TXState AState)
    {
        if constexpr (!IsSupported<T>())
            Unsupported(QStringLiteral("Get"));
        else
            return dynamic_cast<T *>(GetComponent(AInstanceName, T::StaticClassName(), ASingleton, AState));
    }

    // Registers the component under the name for its own state (in use, unless a
    // singleton). Raises the unsupported-class error (method "Put") for other classes.
    template<class T>
    void Put(const QString &AInstanceName, T AComponent, bool ASingleton, bool AShared)
    {
        TObject *object = TXE5Fix::GetObject(AComponent);
        if (auto *query = dynamic_cast<TBaseQuery *>(object))
            PutComponent(AInstanceName, query, query->State(), ASingleton, AShared);
        else if (auto *service = dynamic_cast<TBaseMX *>(object))
            PutComponent(AInstanceName, service, service->State(), ASingleton, AShared);
        else
            Unsupported(QStringLiteral("Put"));
    }

    // Frees the last registration of the component for the next request; a component never
    // registered is ignored.
    void Drop(TComponent *AComponent);

private:
    template<class T>
    static constexpr bool IsSupported()
    {
        return std::is_base_of_v<TBaseQuery, T> || std::is_base_of_v<TBaseMX, T>;
    }
    [[noreturn]] void Unsupported(const QString &AMethod) const;

    // The meta of a registration or request: a singleton (shared as asked) or a range meta.
    static std::unique_ptr<TPoolMeta> BuildMeta(const QString &AInstanceName, const QString &AClassName, TXState AState,
                                                bool ASingleton, bool AShared);
    TComponent *GetComponent(const QString &AInstanceName, const QString &AClassName, bool ASingleton,
                             TXState AState);
    void PutComponent(const QString &AInstanceName, TComponent *AComponent, TXState AState, bool ASingleton,
                      bool AShared);

    std::recursive_mutex FMutex;
};

// The pool's component collection, created on first use.
TComponentCollection *GetComponentCollection();
