/*
 * Checks that a NotificationCenter calls observers of a posted name in the order they were added,
 * and that observers can be dropped by token, by owner or in the middle of a post. Each test
 * builds its own center and lets the callbacks change captured locals, so the final text or count
 * shows who ran.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

using platform::foundation::NotificationCenter;

TEST(NotificationCenter, DeliversInOrderAndOnlyToItsName)
{
    NotificationCenter c;
    std::string log;
    c.addObserver("a", [&] { log += "1"; });
    c.addObserver("b", [&] { log += "x"; });
    c.addObserver("a", [&] { log += "2"; });
    c.postNotificationName("a");
    EXPECT_EQ(log, "12");
}

TEST(NotificationCenter, ObserverMayRemoveItselfAndOthersWhileCalled)
{
    NotificationCenter c;
    int first = 0, second = 0;
    // Declared before the first callback, which captures it by reference; it holds the real token
    // by the time of the post.
    int t2 = 0;
    int t1 = c.addObserver("n", [&] {
        ++first;
        c.removeObserver(t2); // the later observer must not run any more
    });
    t2 = c.addObserver("n", [&] { ++second; });
    c.postNotificationName("n");
    c.removeObserver(t1);
    c.postNotificationName("n");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(c.observerCount("n"), 0);
}

TEST(NotificationCenter, RemovesAllObserversOfAnOwner)
{
    NotificationCenter c;
    int owner, calls = 0;
    c.addObserver("a", [&] { ++calls; }, &owner);
    c.addObserver("b", [&] { ++calls; }, &owner);
    // Adds 10 rather than 1, so a total of 10 can only mean that neither owned observer ran.
    c.addObserver("a", [&] { calls += 10; });
    c.removeObserversOf(&owner);
    c.postNotificationName("a");
    c.postNotificationName("b");
    EXPECT_EQ(calls, 10);
}

TEST(NotificationCenter, AnObserverOfOneSenderHearsOnlyItsPosts)
{
    NotificationCenter c;
    int a, b;
    std::string log;
    c.addObserver("n", [&] { log += "A"; }, nullptr, &a);
    c.addObserver("n", [&] { log += "B"; }, nullptr, &b);
    c.addObserver("n", [&] { log += "*"; });
    c.postNotificationName("n", &a);
    c.postNotificationName("n", &b);
    c.postNotificationName("n"); // no sender: only the observers of any sender
    EXPECT_EQ(log, "A*B**");
}
