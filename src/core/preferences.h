#pragma once

#include "core/error.h"

// The console's own settings kept in the configuration file beside the registry.
namespace stakeboard {

// Whether the window sends desktop notifications: on unless the file says "desktop_notify: false". Takes the
// registry lock itself.
bool DesktopNotifyOn();

// Sets the switch and saves the file (the save queue's kind of work: call it off the GUI thread). The rest
// of the file is written as it was loaded. Takes the registry lock itself; fails with the save's error.
Status SetDesktopNotify(bool on);

}  // namespace stakeboard
