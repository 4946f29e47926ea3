#include "platform/core/Component.h"

#include <gtest/gtest.h>

#include <QRegularExpression>


namespace {

// Records the order in which components are destroyed and the notifications it receives.
class TProbe : public TComponent
{
    ORVANTA_CLASS(TProbe)
public:
    TProbe(TComponent *owner, const QString &name, QStringList *log) : TComponent(owner), m_log(log)
    {
        SetName(name);
    }
    ~TProbe() override { m_log->append("free " + Name()); }

protected:
    void Notification(TComponent *component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        if (operation == TOperation::opRemove)
            m_log->append(Name() + " told " + component->Name());
    }

private:
    QStringList *m_log;
};

} // namespace

TEST(ComponentTest, OwnerFreesItsComponentsLastFirst)
{
    QStringList log;
    auto *owner = new TComponent;
    new TProbe(owner, "First", &log);
    auto *second = new TProbe(owner, "Second", &log);
    new TProbe(second, "Grandchild", &log);
    new TProbe(owner, "Third", &log);
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(second->ComponentIndex(), 1);
    log.clear();
    delete owner;
    // A component's own destructor runs before it frees what it owns.
    EXPECT_EQ(log.filter(QRegularExpression("^free ")),
              (QStringList{"free Third", "free Second", "free Grandchild", "free First"}));

}

TEST(ComponentTest, NamesAreUniqueWithoutRegardToCaseAndFoundSo)
{
    TComponent owner;
    auto *pool = new TComponent(&owner);
    pool->SetName("TPool_Singleton");
    EXPECT_EQ(owner.FindComponent("tpool_singleton"), pool);
    EXPECT_EQ(owner.FindComponent("Other"), nullptr);
    EXPECT_EQ(owner.FindComponent(""), nullptr);

    auto *other = new TComponent(&owner);
    try {
        other->SetName("TPOOL_SINGLETON");
        FAIL() << "no exception";
    } catch (const EComponentError &e) {
        EXPECT_EQ(e.Message(), "A component named TPOOL_SINGLETON already exists");
    }
    EXPECT_THROW(other->SetName("1abc"), EComponentError);
    EXPECT_THROW(other->SetName("a.b"), EComponentError);
    pool->SetName("tpool_SINGLETON"); // a component may change the case of its own name
    EXPECT_EQ(pool->Name(), "tpool_SINGLETON");

    // Taking over a component checks its name against the new owner's.
    TComponent elsewhere;
    auto *clash = new TComponent(&elsewhere);
    clash->SetName("TPool_Singleton");
    EXPECT_THROW(owner.InsertComponent(clash), EComponentError);
}

TEST(ComponentTest, RemovedComponentsAreNotFreedByTheirFormerOwner)
{
    auto *owner = new TComponent;
    auto *child = new TComponent(owner);
    owner->RemoveComponent(child);
    EXPECT_EQ(child->Owner(), nullptr);
    delete owner;
    TComponent adopter;
    adopter.InsertComponent(child); // freed by its new owner
    EXPECT_EQ(adopter.Components(0), child);
    EXPECT_THROW(adopter.Components(1), EListError);
}

TEST(ComponentTest, FreeNotificationTellsBeforeTheOtherIsGone)
{
    QStringList log;
    TProbe watcher(nullptr, "Watcher", &log);
    auto *watched = new TProbe(nullptr, "Watched", &log);
    watcher.FreeNotification(watched);
    delete watched;
    EXPECT_EQ(log, (QStringList{"free Watched", "Watcher told Watched"}));
    log.clear();
    {
        TProbe other(nullptr, "Other", &log);
        watcher.FreeNotification(&other);
        watcher.RemoveFreeNotification(&other);
    }
    EXPECT_EQ(log, QStringList{"free Other"});

    // The owner hears that a component leaves; its other components do not.
    log.clear();
    {
        TProbe owner(nullptr, "Owner", &log);
        new TProbe(&owner, "A", &log);
        delete new TProbe(&owner, "B", &log);
        EXPECT_EQ(log, (QStringList{"free B", "Owner told B"}));
    }
}
