#pragma once

#include "platform/core/Exception.h"
#include "platform/core/Object.h"

#include <QString>

#include <functional>
#include <vector>

class TCollection;

// An item of a collection. Constructing an item with a collection adds it at the end of that
// collection, which then owns it; destroying an item takes it out of its collection. Each item
// gets the collection's next running ID (0, 1, 2 ... per collection, never reused).
class TCollectionItem : public TObject
{
    ORVANTA_CLASS(TCollectionItem)
public:
    explicit TCollectionItem(TCollection *collection);
    TCollectionItem(const TCollectionItem &) = delete;
    TCollectionItem &operator=(const TCollectionItem &) = delete;
    ~TCollectionItem() override;

    TCollection *Collection() const { return m_collection; }
    // Moves the item to another collection (null: to none; the caller then owns it).
    void SetCollection(TCollection *collection);
    int ID() const { return m_id; }
    // Position in the collection; -1 without one.
    int Index() const;
    // Moves the item to position Index of its collection.
    void SetIndex(int index);
    // The class name by default.
    virtual QString DisplayName() const;

private:
    friend class TCollection;
    TCollection *m_collection = nullptr;
    int m_id = 0;
};

// Makes a new item in a collection: the original's item class. ItemClass<T>() makes a T.
using TCollectionItemClass = std::function<TCollectionItem *(TCollection *collection)>;

// An owning, ordered collection of items of one item class. Index errors raise EListError
// "List index out of bounds (%d)". Not thread-safe: its user locks it where needed.
class TCollection : public TObject
{
    ORVANTA_CLASS(TCollection)
public:
    explicit TCollection(TCollectionItemClass itemClass = {});
    TCollection(const TCollection &) = delete;
    TCollection &operator=(const TCollection &) = delete;
    // Frees the items, the last first.
    ~TCollection() override;

    template <class T>
    static TCollectionItemClass ItemClass()
    {
        return [](TCollection *collection) -> TCollectionItem * { return new T(collection); };
    }

    // A new item of the item class at the end; raises EInvalidOperation when the collection has
    // no item class.
    TCollectionItem *Add();
    // A new item of the item class at Index (0 .. Count).
    TCollectionItem *Insert(int index);
    // Frees the item at Index.
    void Delete(int index);
    // Frees every item.
    void Clear();
    int Count() const { return static_cast<int>(m_items.size()); }
    TCollectionItem *Items(int index) const;
    TCollectionItem *operator[](int index) const { return Items(index); }
    // The item with that ID; null when none.
    TCollectionItem *FindItemID(int id) const;
    // The index of Item; -1 when it is not an item of this collection.
    int IndexOf(const TCollectionItem *item) const;

    // Nested updates: Update(nullptr) runs once, at the EndUpdate that closes the outermost
    // BeginUpdate.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    // The factory that Add and Insert use.
    const TCollectionItemClass &ItemFactory() const { return m_itemClass; }

protected:
    enum class TCollectionNotification { cnAdded, cnExtracting, cnDeleting };
    // Called when an item joins the collection (it is at the end already) and before it leaves.
    // cnAdded comes from the TCollectionItem constructor, before a derived item's own members
    // exist: an override may use only what TCollectionItem offers.
    virtual void Notify(TCollectionItem *item, TCollectionNotification action);
    // Called after a change of Item (null: of the whole collection), outside BeginUpdate.
    virtual void Update(TCollectionItem *item);
    void Changed();

    [[noreturn]] static void IndexError(int index);

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem *item);
    void RemoveItem(TCollectionItem *item);
    void MoveItem(TCollectionItem *item, int index);

    std::vector<TCollectionItem *> m_items;
    TCollectionItemClass m_itemClass;
    int m_nextId = 0;
    int m_updateCount = 0;
};
