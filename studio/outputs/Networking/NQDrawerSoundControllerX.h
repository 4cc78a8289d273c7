// The phone-link window's drawers: the sound windows' drawer manager, plus
// the phone's request to toggle the left drawer ("needtoggleDrawerNotification",
// the control command 5), observed while the window is loaded.
#pragma once

#include "studio/mediastate/NQDrawerSoundController.h"

class QWidget;

namespace studio {

class NQDrawerSoundControllerX : public NQDrawerSoundController {
public:
    explicit NQDrawerSoundControllerX(QWidget* parent = nullptr);
    ~NQDrawerSoundControllerX() override;

    void needtoggleDrawer();
};

} // namespace studio
