/*
 * Keeps an ordered list of items and the link from each item back to its collection in step.
 * Joining and leaving go through InsertItem and RemoveItem, also when an item's constructor,
 * destructor or SetCollection starts it. The collection deletes the items it still holds when it
 * is cleared or destroyed. Changes end in Changed, which calls Update only while no BeginUpdate is
 * open.
 */
#include "platform/core/Collection.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TCollectionItem

TCollectionItem::TCollectionItem(TCollection *collection)
{
    // Notify runs from here before any derived constructor, so it sees only the base part of the
    // item.
    if (collection)
        collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem()
{
    if (m_collection)
        m_collection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection *collection)
{
    if (collection == m_collection)
        return;
    if (m_collection)
        m_collection->RemoveItem(this);
    // The item joins at the end and gets a new ID from the new collection.
    if (collection)
        collection->InsertItem(this);
}

int TCollectionItem::Index() const { return m_collection ? m_collection->IndexOf(this) : -1; }

void TCollectionItem::SetIndex(int index)
{
    if (m_collection)
        m_collection->MoveItem(this, index);
}

QString TCollectionItem::DisplayName() const { return ClassName(); }

// ---------------------------------------------------------------------------------------------
// TCollection

TCollection::TCollection(TCollectionItemClass itemClass) : m_itemClass(std::move(itemClass)) {}

TCollection::~TCollection()
{
    // Clear raises this to 2 and brings it back to 1, so it does not reach 0.
    m_updateCount = 1; // no Update calls while the collection goes
    Clear();
}

TCollectionItem *TCollection::Add()
{
    if (!m_itemClass)
        throw EInvalidOperation(QStringLiteral("%1 has no item class").arg(ClassName()));
    TCollectionItem *item = m_itemClass(this);
    // Covers an item class function that creates the item without passing the collection on.
    if (item->Collection() != this)
        item->SetCollection(this);
    return item;
}

TCollectionItem *TCollection::Insert(int index)
{
    // Checked before Add, so a bad index creates no item; Count() itself is allowed and appends.
    if (index < 0 || index > Count())
        IndexError(index);
    TCollectionItem *item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index)
{
    TCollectionItem *item = Items(index);
    // Sent while the item is still whole; the cnExtracting that follows comes from its base
    // destructor.
    Notify(item, TCollectionNotification::cnDeleting);
    delete item;
}

void TCollection::Clear()
{
    if (m_items.empty())
        return;
    BeginUpdate();
    // Each item's destructor takes it off the list through RemoveItem, which is what ends this
    // loop.
    while (!m_items.empty())
        delete m_items.back();
    EndUpdate();
}

TCollectionItem *TCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        IndexError(index);
    return m_items[index];
}

TCollectionItem *TCollection::FindItemID(int id) const
{
    const auto it = std::find_if(m_items.begin(), m_items.end(),
                                 [id](const TCollectionItem *item) { return item->ID() == id; });
    return it == m_items.end() ? nullptr : *it;
}

int TCollection::IndexOf(const TCollectionItem *item) const
{
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

void TCollection::BeginUpdate() { ++m_updateCount; }

void TCollection::EndUpdate()
{
    // An unmatched EndUpdate is ignored, so the count cannot go below 0.
    if (m_updateCount == 0)
        return;
    if (--m_updateCount == 0)
        Changed();
}

void TCollection::Notify(TCollectionItem *, TCollectionNotification) {}

void TCollection::Update(TCollectionItem *) {}

void TCollection::Changed()
{
    if (m_updateCount == 0)
        Update(nullptr);
}

void TCollection::IndexError(int index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TCollection::InsertItem(TCollectionItem *item)
{
    m_items.push_back(item);
    item->m_collection = this;
    item->m_id = m_nextId++;
    Notify(item, TCollectionNotification::cnAdded);
    Changed();
}

void TCollection::RemoveItem(TCollectionItem *item)
{
    // Told before the removal, so the item still has its index and collection.
    Notify(item, TCollectionNotification::cnExtracting);
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it != m_items.end())
        m_items.erase(it);
    item->m_collection = nullptr;
    Changed();
}

void TCollection::MoveItem(TCollectionItem *item, int index)
{
    const int current = IndexOf(item);
    if (current < 0 || current == index)
        return;
    if (index < 0 || index >= Count())
        IndexError(index);
    // The index is the position after the move: in A B C D, moving A to 2 leaves B C D, then gives
    // B C A D.
    m_items.erase(m_items.begin() + current);
    m_items.insert(m_items.begin() + index, item);
    Changed();
}
