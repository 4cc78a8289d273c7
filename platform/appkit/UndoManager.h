// Undo and redo of a document: each change registers its own inverse; the
// inverses of one user event form one group, undone and redone as a step.
// Undoing a group runs its inverses in reverse order, and the registrations
// made meanwhile become the redo group (and the other way round).
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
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
    // The same, telling what the inverse holds: its own bytes, and a payload
    // it shares with other steps (counted once however many keep it).
    void registerUndo(std::function<void()> inverse, std::size_t bytes, std::shared_ptr<const void> shared = {},
                      std::size_t sharedBytes = 0);
    // What an inverse registered without its size is taken to hold.
    static constexpr std::size_t kActionBytes = 96;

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
    // Bytes held by the undo and redo steps, by what their registrations told.
    std::size_t bytesHeld() const { return bytes_; }
    // Past this many bytes held the oldest steps go (the newest undo and
    // redo steps stay whatever they hold); 0: no limit.
    void setBytesLimit(std::size_t limit);
    std::size_t bytesLimit() const { return limit_; }

private:
    struct Action {
        std::function<void()> run;
        std::size_t bytes = 0;
        std::shared_ptr<const void> shared;
    };
    struct Group {
        std::vector<Action> actions;
        QString name;
    };
    void closeGroup();
    void add(Action& a, std::size_t sharedBytes);
    void release(Group& g);
    void release(std::vector<Group>& groups);
    void pushGroup(Group g);
    void trim();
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
    std::size_t bytes_ = 0, limit_ = 0;
    struct Shared {
        int steps = 0;
        std::size_t bytes = 0;
    };
    std::unordered_map<const void*, Shared> shared_;
};

} // namespace platform::appkit
