/*
 * Keeps undo and redo stacks of groups, each a list of closures that reverse edits. An inverse
 * registered outside a group either becomes a step itself or opens an event group, which a
 * zero-delay timer or the next undo closes. Undoing runs the newest group backwards and gathers
 * what its closures register into one group on the redo stack; redoing does the same the other
 * way. A byte total covers both stacks and the open group, so code that stores an action must call
 * add, and code that drops one must call release.
 */
#include "platform/appkit/UndoManager.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace platform::appkit {

UndoManager::UndoManager() = default;

UndoManager::~UndoManager() = default;

std::vector<UndoManager::Group>& UndoManager::targetStack()
{
    return undoing_ ? redo_ : undo_;
}

void UndoManager::registerUndo(std::function<void()> inverse)
{
    registerUndo(std::move(inverse), kActionBytes);
}

void UndoManager::registerUndo(std::function<void()> inverse, std::size_t bytes, std::shared_ptr<const void> shared,
                               std::size_t sharedBytes)
{
    if (disabled_ > 0 || !inverse)
        return;
    Action action{std::move(inverse), bytes, std::move(shared)};
    if (level_ == 0) {
        if (!groupsByEvent_ || undoing_ || redoing_) {
            // Outside a group an inverse is a step of its own.
            Group g;
            add(action, sharedBytes);
            g.actions.push_back(std::move(action));
            if (!undoing_ && !redoing_) {
                release(redo_);
                redo_.clear();
            }
            pushGroup(std::move(g));
            return;
        }
        beginUndoGrouping();
        eventGroup_ = true;
        // Without an application no timer is set, and the group stays open until undo or
        // endUndoGrouping closes it.
        if (QCoreApplication::instance()) {
            // A pending close must not touch a destroyed manager.
            std::weak_ptr<bool> alive = alive_;
            // removeAllActions raises the generation, so a timer set before it cannot close a
            // group opened after it.
            const int generation = generation_;
            QTimer::singleShot(0, [this, alive, generation] {
                if (alive.expired())
                    return;
                if (eventGroup_ && generation == generation_) {
                    eventGroup_ = false;
                    while (level_ > 0)
                        endUndoGrouping();
                }
            });
        }
    }
    add(action, sharedBytes);
    open_.actions.push_back(std::move(action));
}

// A shared block counts once, with its first holder. Two actions of 100 bytes sharing a block of
// 5000 bring the total to 5100, then 5200; releasing one gives 5100, releasing both 0.
void UndoManager::add(Action& a, std::size_t sharedBytes)
{
    bytes_ += a.bytes;
    if (a.shared) {
        Shared& s = shared_[a.shared.get()];
        if (s.steps++ == 0) {
            s.bytes = sharedBytes;
            bytes_ += sharedBytes;
        }
    }
}

void UndoManager::release(Group& g)
{
    for (Action& a : g.actions) {
        bytes_ -= a.bytes;
        if (a.shared) {
            auto it = shared_.find(a.shared.get());
            if (it != shared_.end() && --it->second.steps == 0) {
                bytes_ -= it->second.bytes;
                shared_.erase(it);
            }
        }
    }
}

void UndoManager::release(std::vector<Group>& groups)
{
    for (Group& g : groups)
        release(g);
}

void UndoManager::pushGroup(Group g)
{
    targetStack().push_back(std::move(g));
    trim();
}

void UndoManager::setBytesLimit(std::size_t limit)
{
    limit_ = limit;
    trim();
}

void UndoManager::trim()
{
    if (limit_ == 0)
        return;
    // The oldest undo steps first, then the farthest redo steps.
    const auto drop = [this](std::vector<Group>& from) {
        std::size_t n = 0;
        // The last entry, the next step to undo or redo, stays even above the limit. With limit
        // 100 and undo steps of 80, 60 and 30 bytes, 170 in all, only the 80 goes and 90 remain.
        while (bytes_ > limit_ && n + 1 < from.size())
            release(from[n++]);
        from.erase(from.begin(), from.begin() + std::ptrdiff_t(n));
    };
    drop(undo_);
    drop(redo_);
}

void UndoManager::setActionName(const QString& name)
{
    if (level_ > 0)
        open_.name = name;
    else if (!undo_.empty())
        undo_.back().name = name;
}

QString UndoManager::undoActionName() const
{
    if (level_ > 0 && !open_.actions.empty())
        return open_.name;
    return undo_.empty() ? QString() : undo_.back().name;
}

QString UndoManager::redoActionName() const
{
    return redo_.empty() ? QString() : redo_.back().name;
}

void UndoManager::beginUndoGrouping()
{
    if (level_++ == 0)
        open_ = Group{};
}

void UndoManager::endUndoGrouping()
{
    if (level_ == 0)
        return;
    if (--level_ == 0)
        closeGroup();
}

void UndoManager::closeGroup()
{
    // An empty group makes no step and leaves the redo stack as it was.
    if (open_.actions.empty())
        return;
    if (!undoing_ && !redoing_) {
        release(redo_);
        redo_.clear();
    }
    pushGroup(std::move(open_));
    open_ = Group{};
}

bool UndoManager::canUndo() const
{
    return !undo_.empty() || (level_ > 0 && !open_.actions.empty());
}

bool UndoManager::canRedo() const
{
    return !redo_.empty();
}

void UndoManager::runGroup(std::vector<Group>& from, bool undoing)
{
    if (from.empty())
        return;
    Group g = std::move(from.back());
    from.pop_back();
    (undoing ? undoing_ : redoing_) = true;
    const int savedLevel = level_;
    const bool savedEvent = eventGroup_;
    // A group the caller still has open is set aside, so the inverses registered during the run do
    // not mix with it.
    Group savedOpen = std::move(open_);
    level_ = 0;
    eventGroup_ = false;
    beginUndoGrouping();
    // Later edits build on earlier ones, so the inverses run newest first.
    for (auto it = g.actions.rbegin(); it != g.actions.rend(); ++it)
        it->run();
    // Must come before endUndoGrouping, whose trim would otherwise count these bytes too and could
    // drop steps needlessly.
    release(g); // run: what it held is no longer counted
    open_.name = g.name;
    endUndoGrouping();
    open_ = std::move(savedOpen);
    level_ = savedLevel;
    eventGroup_ = savedEvent;
    (undoing ? undoing_ : redoing_) = false;
}

void UndoManager::undo()
{
    // An event group still open is closed first, so it is the one undone.
    if (level_ > 0 && eventGroup_) {
        eventGroup_ = false;
        while (level_ > 0)
            endUndoGrouping();
    }
    runGroup(undo_, true);
}

void UndoManager::redo()
{
    runGroup(redo_, false);
}

void UndoManager::removeAllActions()
{
    release(undo_);
    release(redo_);
    release(open_);
    undo_.clear();
    redo_.clear();
    open_ = Group{};
    // An endUndoGrouping still to come for a group that was open finds level 0 and does nothing.
    level_ = 0;
    eventGroup_ = false;
    ++generation_;
}

int UndoManager::undoActionCount() const
{
    int n = level_ > 0 ? static_cast<int>(open_.actions.size()) : 0;
    for (const Group& g : undo_)
        n += static_cast<int>(g.actions.size());
    return n;
}

int UndoManager::undoGroupCount() const
{
    return static_cast<int>(undo_.size()) + (level_ > 0 && !open_.actions.empty() ? 1 : 0);
}

} // namespace platform::appkit
