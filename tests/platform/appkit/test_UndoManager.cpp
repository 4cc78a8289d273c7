#include "platform/appkit/UndoManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <vector>

using platform::appkit::UndoManager;

namespace {

// A value whose setter registers its inverse, as the drawing's setters do.
struct Value {
    UndoManager& um;
    int v = 0;
    void set(int n)
    {
        const int old = v;
        um.registerUndo([this, old] { set(old); });
        v = n;
    }
};

} // namespace

TEST(UndoManager, GroupUndoesInReverseOrderAndRedoRegistersTheOtherWay)
{
    UndoManager um;
    Value a{um}, b{um};
    um.beginUndoGrouping();
    a.set(1);
    b.set(2);
    a.set(3);
    um.setActionName("Move");
    um.endUndoGrouping();
    EXPECT_EQ(um.undoActionName(), "Move");
    EXPECT_EQ(um.undoActionCount(), 3);

    um.undo();
    EXPECT_EQ(a.v, 0);
    EXPECT_EQ(b.v, 0);
    EXPECT_FALSE(um.canUndo());
    ASSERT_TRUE(um.canRedo());
    EXPECT_EQ(um.redoActionName(), "Move");

    um.redo();
    EXPECT_EQ(a.v, 3);
    EXPECT_EQ(b.v, 2);
    EXPECT_EQ(um.undoActionName(), "Move");
    um.undo();
    EXPECT_EQ(a.v, 0);
}

TEST(UndoManager, NewChangeDropsRedoAndRemoveAllActionsEmptiesBoth)
{
    UndoManager um;
    um.setGroupsByEvent(false);
    Value a{um};
    a.set(1);
    a.set(2);
    EXPECT_EQ(um.undoGroupCount(), 2);
    um.undo();
    EXPECT_EQ(a.v, 1);
    EXPECT_TRUE(um.canRedo());
    a.set(5);
    EXPECT_FALSE(um.canRedo());
    um.removeAllActions();
    EXPECT_FALSE(um.canUndo());
    EXPECT_FALSE(um.canRedo());
    EXPECT_EQ(um.undoActionCount(), 0);
}

TEST(UndoManager, OneGroupPerEventClosedWhenTheEventLoopRuns)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    QCoreApplication app(argc, argv);
    UndoManager um;
    Value a{um};
    a.set(1);
    a.set(2);
    EXPECT_EQ(um.groupingLevel(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(um.groupingLevel(), 0);
    a.set(3);
    QCoreApplication::processEvents();
    EXPECT_EQ(um.undoGroupCount(), 2);
    um.undo();
    EXPECT_EQ(a.v, 2);
    um.undo();
    EXPECT_EQ(a.v, 0);

    // A manager gone before its event ends is left alone.
    {
        UndoManager gone;
        Value b{gone};
        b.set(1);
    }
    QCoreApplication::processEvents();
}

TEST(UndoManager, DisabledRegistrationIsDropped)
{
    UndoManager um;
    Value a{um};
    um.disableUndoRegistration();
    a.set(4);
    um.enableUndoRegistration();
    EXPECT_FALSE(um.canUndo());
}

namespace {

// A move of a shared list of places by an offset, whose undo registers the
// opposite move keeping the same list, as the drawing's nudges do.
struct Places {
    UndoManager& um;
    std::shared_ptr<std::vector<int>> at;
    static constexpr std::size_t kStepBytes = 40;
    std::size_t listBytes() const { return at->capacity() * sizeof(int); }
    void moveBy(int by)
    {
        for (int& x : *at)
            x += by;
        um.registerUndo([this, by] { moveBy(-by); }, kStepBytes, at, listBytes());
    }
};

} // namespace

TEST(UndoManager, BytesHeldCountASharedPayloadOnceAndGoWithTheirSteps)
{
    UndoManager um;
    um.setGroupsByEvent(false);
    Places p{um, std::make_shared<std::vector<int>>(1000, 0)};
    const std::size_t list = p.listBytes();
    for (int i = 0; i < 300; ++i)
        p.moveBy(1);
    EXPECT_EQ(um.bytesHeld(), list + 300 * Places::kStepBytes);
    // Undone steps become redo steps holding the same.
    for (int i = 0; i < 250; ++i)
        um.undo();
    EXPECT_EQ((*p.at)[0], 50);
    EXPECT_EQ(um.bytesHeld(), list + 300 * Places::kStepBytes);
    // A new change drops the redo steps and what only they held.
    Value v{um};
    v.set(1);
    EXPECT_EQ(um.bytesHeld(), list + 50 * Places::kStepBytes + UndoManager::kActionBytes);
    while (um.canUndo())
        um.undo();
    EXPECT_EQ((*p.at)[0], 0);
    EXPECT_EQ(v.v, 0);
    um.removeAllActions();
    EXPECT_EQ(um.bytesHeld(), 0u);
}

TEST(UndoManager, PastItsLimitTheOldestStepsGoAndTheNewestStays)
{
    UndoManager um;
    um.setGroupsByEvent(false);
    Value a{um};
    for (int i = 1; i <= 10; ++i)
        a.set(i);
    um.setBytesLimit(4 * UndoManager::kActionBytes);
    EXPECT_EQ(um.undoGroupCount(), 4);
    EXPECT_LE(um.bytesHeld(), um.bytesLimit());
    while (um.canUndo())
        um.undo();
    EXPECT_EQ(a.v, 6); // the four newest steps undone, the older ones gone
    EXPECT_EQ(um.redoGroupCount(), 4);
    while (um.canRedo())
        um.redo();
    EXPECT_EQ(a.v, 10);

    // A step bigger than the limit stays while it is the newest, in a group
    // as alone.
    Places p{um, std::make_shared<std::vector<int>>(1000, 0)};
    um.beginUndoGrouping();
    a.set(11);
    p.moveBy(2);
    um.endUndoGrouping();
    EXPECT_EQ(um.undoGroupCount(), 1);
    um.undo();
    EXPECT_EQ(a.v, 10);
    EXPECT_EQ((*p.at)[0], 0);
    EXPECT_EQ(um.redoGroupCount(), 1);
    um.redo();
    EXPECT_EQ((*p.at)[0], 2);
    EXPECT_EQ(a.v, 11);
}
