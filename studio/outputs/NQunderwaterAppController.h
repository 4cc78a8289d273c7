// The movement-command window's controller (nib "NQunderwater"): the
// underwater scene, the movement output's options for the chosen channel
// pair, and two rows of direction buttons. The window-less shared instance
// serves the worker thread and the scene's keys; each opened window has its
// own instance over the same process-wide options.
#pragma once

#include "platform/appkit/Nib.h"
#include "platform/appkit/Window.h"
#include "studio/outputs/MovementCommands.h"

#include <QPointer>

#include <array>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QTimer;

namespace platform::appkit {
class GLView;
}

namespace studio {

// Registers "NQunderwaterAppController" with the nib loader.
void registerUnderwaterControllerNibClass();

class NQunderwaterAppController : public platform::appkit::WindowControllerBase, public platform::appkit::NibObject {
public:
    explicit NQunderwaterAppController(QObject* parent = nullptr);
    ~NQunderwaterAppController() override;

    static NQunderwaterAppController& sharedNQunderwaterAppController();

    void nibConnections(platform::appkit::NibConnections& c) override;
    void awakeFromNib() override;
    void windowWillClose(QWidget* window) override;

    // The start-up values, applied once per process unless restored from a
    // settings file; then the controls show the current pair through their
    // setters, which send the text of every switch that is on.
    void initSL();
    void timerUpdate();

    // The worker's tick.
    void needupdateSerialOutNotification();

    // Setters (k = the current pair).
    void setSerialOutputON(int v);
    void setpopupSerialOutputTiming(int i);
    void setReturnChar(int v);
    void setNewLineChar(int v);
    void setOptionOutputSendBS(int n, int v);
    void sendBSStr(int n, const QString& text);
    void sendBSInt(int n, const QString& text);
    void setpopupBSCondition(int n, int c);
    void setOptionOutputElse(int n, int v);
    void setpopupBrainChannel(int k);
    void setSetAllOutputOFFSetup(int);

    int getSerialOutputTiming() const;
    int getReturnChar() const;
    int getNewLineChar() const;
    int getOptionOutputSendBS(int n) const;
    int getpopupBSCondition(int n) const;
    int getOptionOutputElse(int n) const;
    int getSerialOutputON() const;

    // The direction buttons: the operation goes to the command thread.
    void button(Movement m, int v, int row);
    // A key of the scene: its direction pressed on the shared controller.
    void pressFromKey(Movement m) { button(m, 1, kNoRow); }

private:
    void refreshControls();
    void showPair();
    void switchButtonOff(int row, Movement b);

    platform::appkit::GLView* _glView = nullptr;  // a child of the window, gone with it
    QTimer* timer = nullptr;
    QWidget* Window = nullptr;
    QAbstractButton* setSerialOutputONBox = nullptr;
    QComboBox* popupSerialOutputTiming = nullptr;
    QComboBox* popupBrainChannel = nullptr;
    QAbstractButton* setReturnCharBox = nullptr;
    QAbstractButton* setNewLineCharBox = nullptr;
    std::array<QAbstractButton*, 9> sendBoxes{};
    std::array<QLineEdit*, 9> strFields{}, intFields{};
    std::array<QComboBox*, 9> conditionPopups{};
    std::array<QAbstractButton*, 9> elseBoxes{};
    // [row][Front, Left, Right, Back, Fly, Stop]
    QAbstractButton* directionButtons[2][6] = {};
};

} // namespace studio
