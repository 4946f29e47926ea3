/*
 * Tests collections that own typed items, and object lists that may or may not own their entries.
 * The recording collection logs each notification with the item's ID and counts updates, which
 * makes the order of events and the grouping by BeginUpdate and EndUpdate visible. For the lists,
 * a counter of live objects shows who frees what.
 */
#include "platform/core/Collection.h"
#include "platform/core/ObjectList.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

class TNamedItem : public TCollectionItem
{
    ORVANTA_CLASS(TNamedItem)
public:
    using TCollectionItem::TCollectionItem;
    QString name;
};

// Records its notifications, as a collection with a current entry would.
class TRecordingCollection : public TCollection
{
    ORVANTA_CLASS(TRecordingCollection)
public:
    TRecordingCollection() : TCollection(ItemClass<TNamedItem>()) {}
    QStringList events;
    int updates = 0;

protected:
    void Notify(TCollectionItem *item, TCollectionNotification action) override
    {
        // Indexed by the numeric value of the action, so the order of the names must match the
        // enumeration.
        static const char *names[] = {"added", "extracting", "deleting"};
        events.append(QStringLiteral("%1 %2").arg(names[int(action)]).arg(item->ID()));
    }
    void Update(TCollectionItem *) override { ++updates; }
};

// Counts up when built and down when freed; the counter must outlive the objects, as they hold a
// reference to it.
struct Counted : TObject
{
    explicit Counted(int &live) : live(live) { ++live; }
    ~Counted() override { --live; }
    int &live;
};

} // namespace

TEST(CollectionTest, ItemsGetARunningIdThatIsNeverReused)
{
    TRecordingCollection collection;
    auto *first = static_cast<TNamedItem *>(collection.Add());
    collection.Add();
    new TNamedItem(&collection); // constructing with a collection adds it too
    EXPECT_EQ(collection.Count(), 3);
    EXPECT_EQ(collection.Items(2)->ID(), 2);
    collection.Delete(1);
    auto *fourth = collection.Add();
    // IDs start at 0 and 1 has been deleted, yet the new item gets 3. Its index is 2, since
    // indexes close up and IDs do not.
    EXPECT_EQ(fourth->ID(), 3);
    EXPECT_EQ(fourth->Index(), 2);
    EXPECT_EQ(collection.FindItemID(0), first);
    EXPECT_EQ(collection.FindItemID(1), nullptr);
    EXPECT_EQ(first->ClassName(), "TNamedItem");
    EXPECT_EQ(collection.events,
              (QStringList{"added 0", "added 1", "added 2", "deleting 1", "extracting 1", "added 3"}));
}

TEST(CollectionTest, IndexErrorsAndMoves)
{
    TRecordingCollection collection;
    for (int i = 0; i < 3; ++i)
        static_cast<TNamedItem *>(collection.Add())->name = QString::number(i);
    try {
        collection.Items(3);
        FAIL() << "no exception";
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (3)");
    }
    EXPECT_THROW(collection.Delete(-1), EListError);
    EXPECT_THROW(collection.Items(0)->SetIndex(7), EListError);

    // Moving the last item to the front turns 0, 1, 2 into 2, 0, 1; the unnamed item then goes in
    // at index 1.
    collection.Items(2)->SetIndex(0);
    TCollectionItem *inserted = collection.Insert(1);
    EXPECT_EQ(inserted->Index(), 1);
    QStringList names;
    for (int i = 0; i < collection.Count(); ++i)
        names.append(static_cast<TNamedItem *>(collection.Items(i))->name);
    EXPECT_EQ(names, (QStringList{"2", "", "0", "1"}));
}

TEST(CollectionTest, UpdateRunsOnceAfterANestedUpdate)
{
    TRecordingCollection collection;
    collection.Add();
    EXPECT_EQ(collection.updates, 1);
    collection.BeginUpdate();
    collection.BeginUpdate();
    collection.Add();
    collection.Clear();
    collection.EndUpdate();
    // The inner EndUpdate reports nothing. The outer one reports once for both the Add and the
    // Clear.
    EXPECT_EQ(collection.updates, 1);
    collection.EndUpdate();
    EXPECT_EQ(collection.updates, 2);
    EXPECT_EQ(collection.Count(), 0);
}

TEST(CollectionTest, ItemsChangeCollectionsAndLeaveWhenFreed)
{
    TRecordingCollection a;
    TRecordingCollection b;
    TCollectionItem *item = a.Add();
    item->SetCollection(&b);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(item->Collection(), &b);
    // Freeing an item directly also takes it out of the collection it moved to.
    delete item;
    EXPECT_EQ(b.Count(), 0);
    // A collection built without an item class does not know what to create.
    EXPECT_THROW(TCollection().Add(), EInvalidOperation);
}

TEST(ObjectListTest, OwningListFreesAndExtractDoesNot)
{
    int live = 0;
    auto *kept = new Counted(live);
    {
        TObjectListOf<Counted> list;
        list.Add(new Counted(live));
        list.Add(kept);
        list.Insert(0, new Counted(live));
        EXPECT_EQ(list.Count(), 3);
        EXPECT_EQ(list.Extract(kept), kept);
        list.Delete(0);
        // Of three objects, Delete freed one and Extract freed none, so one is left in the list
        // and one outside.
        EXPECT_EQ(live, 2);
        try {
            list.Items(1);
            FAIL() << "no exception";
        } catch (const EListError &e) {
            EXPECT_EQ(e.Message(), "List index out of bounds (1)");
        }
    }
    EXPECT_EQ(live, 1);
    {
        // With false the list does not own its entries, so kept survives it and is freed by hand.
        TObjectList list(false);
        list.Add(kept);
    }
    EXPECT_EQ(live, 1);
    delete kept;
}
