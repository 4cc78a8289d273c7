// Undo and redo of a document: each change registers its own inverse; the
// inverses of one user event form one group, undone and redone as a step.
// Undoing a group runs its inverses in reverse order, and the registrations
// made meanwhile become the redo group (and the other way round).
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform::appkit {

class UndoManager {
public:
    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Adds an inverse to the open group. With grouping by event (the default)
    // the first registration opens a group that closes when control returns to
    // the event loop; without an event loop, call endUndoGrouping().
    void registerUndo(std::function<void()> inverse);

    // Names the step of the open group (else of the last closed one).
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

    void beginUndoGrouping();
    void endUndoGrouping();
    void setGroupsByEvent(bool on) { groupsByEvent_ = on; }
    int groupingLevel() const { return level_; }

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    // While disabled, registrations are dropped (counted, so calls nest).
    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration()
    {
        if (disabled_ > 0)
            --disabled_;
    }

    void removeAllActions();

    // Inverses held for undo, the open group included (diagnostics, tests).
    int undoActionCount() const;
    int undoGroupCount() const;
    int redoGroupCount() const { return static_cast<int>(redo_.size()); }

private:
    struct Group {
        std::vector<std::function<void()>> actions;
        QString name;
    };
    void closeGroup();
    std::vector<Group>& targetStack();
    void runGroup(std::vector<Group>& from, bool undoing);

    std::vector<Group> undo_, redo_;
    Group open_;
    int level_ = 0;
    bool eventGroup_ = false;
    bool groupsByEvent_ = true;
    bool undoing_ = false, redoing_ = false;
    int disabled_ = 0;
    int generation_ = 0; // ends a pending event group after removeAllActions
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace platform::appkit
