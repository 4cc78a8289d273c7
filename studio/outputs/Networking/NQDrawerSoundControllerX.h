// The phone-link window's drawers: the sound windows' drawer manager, plus
// the phone's request to toggle the left drawer ("needtoggleDrawerNotification",
// the control command 5), observed while the window is loaded. Its bottom
// and right drawers are only those the nib connects: it makes none itself.
#pragma once

#include "studio/mediastate/NQDrawerSoundController.h"

class QWidget;

namespace studio {

class NQDrawerSoundControllerX : public NQDrawerSoundController {
public:
    explicit NQDrawerSoundControllerX(QWidget* parent = nullptr);
    ~NQDrawerSoundControllerX() override;

    // The bottom and right drawers are the nib's, when it has them.
    void nibConnections(platform::appkit::NibConnections& c) override;

    void needtoggleDrawer();
};

} // namespace studio
