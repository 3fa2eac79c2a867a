// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one place that asks which window system the program runs on, and the
// desktop clipboard that goes with it.

#include "clipboard/desktop_clipboard.h"

#include <memory>

namespace clipboard {

// The clipboard of the window system Qt runs on: X11's, Wayland's data
// control, else Qt's own. Called once, after the QApplication is made.
std::unique_ptr<DesktopClipboard> ForWindowSystem();

}  // namespace clipboard
