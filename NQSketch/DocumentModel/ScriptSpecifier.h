// The object specifiers scripts use to name graphics of a Brain Note
// document: by index, by range and relative to another specifier.
#pragma once

#include <memory>

namespace studio {

// The document's element keys.
enum class ElementKey {
    Graphics,
    Rectangles,
    Circles,
    Lines,
    TextAreas,
    Images,
    RawwaveWindows,
    BargraphWindows,
    WaterfallWindows,
    WaterfallBSWindows,
    GraphicWindows, // accepted by the evaluators, names no element list
};

struct ScriptSpecifier {
    enum Kind { Index, Range, Relative };
    enum Position { Before, After };

    Kind kind = Index;
    ElementKey key = ElementKey::Graphics;
    int index = 0;                          // Index
    std::shared_ptr<ScriptSpecifier> start; // Range
    std::shared_ptr<ScriptSpecifier> end;   // Range
    std::shared_ptr<ScriptSpecifier> base;  // Relative
    Position position = After;              // Relative

    static std::shared_ptr<ScriptSpecifier> at(ElementKey k, int i)
    {
        auto s = std::make_shared<ScriptSpecifier>();
        s->key = k;
        s->index = i;
        return s;
    }
    static std::shared_ptr<ScriptSpecifier> range(ElementKey k, std::shared_ptr<ScriptSpecifier> from,
                                                  std::shared_ptr<ScriptSpecifier> to)
    {
        auto s = std::make_shared<ScriptSpecifier>();
        s->kind = Range;
        s->key = k;
        s->start = std::move(from);
        s->end = std::move(to);
        return s;
    }
    static std::shared_ptr<ScriptSpecifier> relative(ElementKey k, Position p, std::shared_ptr<ScriptSpecifier> b)
    {
        auto s = std::make_shared<ScriptSpecifier>();
        s->kind = Relative;
        s->key = k;
        s->position = p;
        s->base = std::move(b);
        return s;
    }
};

} // namespace studio
