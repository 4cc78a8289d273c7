#include "platform/appkit/UndoManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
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
