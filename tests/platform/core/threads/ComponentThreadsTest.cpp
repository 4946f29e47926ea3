#include "platform/core/Component.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Components are created and freed on worker threads (queries and states live there), so
// the owner's child list must stay consistent under concurrent insertion and removal.
TEST(ComponentThreadsTest, ComponentsComeAndGoOnSeveralThreads)
{
    TComponent owner;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&owner, t] {
            for (int i = 0; i < 200; ++i) {
                auto *component = new TComponent(&owner);
                component->SetName(QStringLiteral("C%1_%2").arg(t).arg(i));
                EXPECT_EQ(owner.FindComponent(component->Name()), component);
                if (i % 2)
                    delete component;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(owner.ComponentCount(), 400);
}
