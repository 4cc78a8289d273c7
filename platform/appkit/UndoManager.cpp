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
    if (disabled_ > 0 || !inverse)
        return;
    if (level_ == 0) {
        if (!groupsByEvent_ || undoing_ || redoing_) {
            // Outside a group an inverse is a step of its own.
            Group g;
            g.actions.push_back(std::move(inverse));
            if (!undoing_ && !redoing_)
                redo_.clear();
            targetStack().push_back(std::move(g));
            return;
        }
        beginUndoGrouping();
        eventGroup_ = true;
        if (QCoreApplication::instance()) {
            // A pending close must not touch a destroyed manager.
            std::weak_ptr<bool> alive = alive_;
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
    open_.actions.push_back(std::move(inverse));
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
    if (open_.actions.empty())
        return;
    if (!undoing_ && !redoing_)
        redo_.clear();
    targetStack().push_back(std::move(open_));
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
    Group savedOpen = std::move(open_);
    level_ = 0;
    eventGroup_ = false;
    beginUndoGrouping();
    for (auto it = g.actions.rbegin(); it != g.actions.rend(); ++it)
        (*it)();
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
    undo_.clear();
    redo_.clear();
    open_ = Group{};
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
