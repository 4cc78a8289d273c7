// The Brain Note tool palette: a floating panel whose selected tool decides
// what a press on a canvas makes (row 0, the arrow, selects).
#pragma once

#include <QPointer>
#include <QString>

class QButtonGroup;
class QWidget;

namespace studio {

inline constexpr const char* kSelectedToolDidChange = "VELM4SelectedToolDidChange";

class VELM4ToolPaletteController {
public:
    static VELM4ToolPaletteController& sharedVELM4ToolPaletteController();

    // The panel, made on first use (frame remembered as "ToolPalette").
    QWidget* window();
    void showWindow();

    // Graphic class of the selected row: "" (arrow), "VELM4Rectangle",
    // "VELM4Circle", "VELM4Line", "VELM4TextArea"; other rows make nothing.
    QString currentGraphicClass() const;
    static QString graphicClassOfRow(int row);
    int selectedRow() const { return row_; }
    void selectRow(int row);
    void selectArrowTool();

private:
    VELM4ToolPaletteController() = default;
    void selectToolAction();
    QPointer<QWidget> window_;
    QButtonGroup* group_ = nullptr;
    int row_ = 0;
};

} // namespace studio
