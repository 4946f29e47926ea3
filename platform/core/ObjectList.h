#pragma once

#include "platform/core/Exception.h"
#include "platform/core/Object.h"

#include <algorithm>
#include <functional>
#include <vector>

enum class TListNotification { lnAdded, lnExtracted, lnDeleted };

// An ordered list of objects that frees them when OwnsObjects is set (the default): on Delete,
// Remove, Clear, when an item is replaced, and with the list. Extract takes an item out
// without freeing it. Index errors raise EListError "List index out of bounds (%d)".
// TObjectList holds TObject; TObjectListOf<T> the same for one class, so that items need no
// cast.
template <class T>
class TObjectListOf : public TObject
{
    ORVANTA_CLASS(TObjectList)
public:
    explicit TObjectListOf(bool ownsObjects = true) : m_ownsObjects(ownsObjects) {}
    TObjectListOf(const TObjectListOf &) = delete;
    TObjectListOf &operator=(const TObjectListOf &) = delete;
    ~TObjectListOf() override { Clear(); }

    int Count() const { return static_cast<int>(m_items.size()); }
    T *Items(int index) const
    {
        CheckIndex(index);
        return m_items[index];
    }
    T *operator[](int index) const { return Items(index); }
    // Replaces the item at Index, freeing the old one when the list owns its objects.
    void SetItems(int index, T *item)
    {
        CheckIndex(index);
        T *old = m_items[index];
        if (old == item)
            return;
        m_items[index] = item;
        if (old)
            Notify(old, TListNotification::lnDeleted);
        if (item)
            Notify(item, TListNotification::lnAdded);
    }
    T *First() const { return Items(0); }
    T *Last() const { return Items(Count() - 1); }

    int Add(T *item)
    {
        m_items.push_back(item);
        if (item)
            Notify(item, TListNotification::lnAdded);
        return Count() - 1;
    }
    // Index may be Count (append).
    void Insert(int index, T *item)
    {
        if (index < 0 || index > Count())
            IndexError(index);
        m_items.insert(m_items.begin() + index, item);
        if (item)
            Notify(item, TListNotification::lnAdded);
    }
    void Delete(int index)
    {
        CheckIndex(index);
        T *item = m_items[index];
        m_items.erase(m_items.begin() + index);
        if (item)
            Notify(item, TListNotification::lnDeleted);
    }
    // Deletes the first occurrence of Item; returns its former index, -1 when absent.
    int Remove(T *item)
    {
        const int index = IndexOf(item);
        if (index >= 0)
            Delete(index);
        return index;
    }
    // Takes the first occurrence of Item out without freeing it; returns it, null when absent.
    T *Extract(T *item)
    {
        const int index = IndexOf(item);
        if (index < 0)
            return nullptr;
        m_items.erase(m_items.begin() + index);
        Notify(item, TListNotification::lnExtracted);
        return item;
    }
    // Deletes every item, the last first.
    void Clear()
    {
        while (!m_items.empty())
            Delete(Count() - 1);
    }
    int IndexOf(const T *item) const
    {
        const auto it = std::find(m_items.begin(), m_items.end(), item);
        return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
    }
    bool Contains(const T *item) const { return IndexOf(item) >= 0; }
    void Exchange(int index1, int index2)
    {
        CheckIndex(index1);
        CheckIndex(index2);
        std::swap(m_items[index1], m_items[index2]);
    }
    void Move(int curIndex, int newIndex)
    {
        CheckIndex(curIndex);
        CheckIndex(newIndex);
        T *item = m_items[curIndex];
        m_items.erase(m_items.begin() + curIndex);
        m_items.insert(m_items.begin() + newIndex, item);
    }
    // Stable sort; Compare(a, b) < 0 means a comes first.
    void Sort(const std::function<int(const T *a, const T *b)> &compare)
    {
        std::stable_sort(m_items.begin(), m_items.end(),
                         [&](const T *a, const T *b) { return compare(a, b) < 0; });
    }

    bool OwnsObjects() const { return m_ownsObjects; }
    void SetOwnsObjects(bool ownsObjects) { m_ownsObjects = ownsObjects; }

    typename std::vector<T *>::const_iterator begin() const { return m_items.begin(); }
    typename std::vector<T *>::const_iterator end() const { return m_items.end(); }

protected:
    // Called after an item joined the list or left it; frees a deleted item when the list owns
    // its objects. An override calls the base.
    virtual void Notify(T *item, TListNotification action)
    {
        if (action == TListNotification::lnDeleted && m_ownsObjects)
            delete item;
    }

private:
    void CheckIndex(int index) const
    {
        if (index < 0 || index >= Count())
            IndexError(index);
    }
    [[noreturn]] static void IndexError(int index)
    {
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    }

    std::vector<T *> m_items;
    bool m_ownsObjects;
};

using TObjectList = TObjectListOf<TObject>;
