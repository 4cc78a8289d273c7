#pragma once

#include "NQSketch/DocumentModel/VELM4Graphic.h"

#include <QTextEdit>
#include <QWidget>

// Where a text is typed into: the canvas's part of it, for tests that edit
// a text without the whole window.
struct EditingView : VELM4GraphicHost {
    QWidget widget;
    VELM4Graphic* editing = nullptr;
    QTextEdit* editor = nullptr;
    VELM4Graphic* editingGraphic() const override { return editing; }
    QTextEdit* editorView() const override { return editor; }
    void setEditingGraphic(VELM4Graphic* g, QTextEdit* e) override
    {
        editing = g;
        editor = e;
    }
    QWidget* hostWidget() override { return &widget; }
};
