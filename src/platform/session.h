// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which of Qt's window-system plugins the program starts with.

#include <QByteArray>

namespace platform {

// The value for QT_QPA_PLATFORM given the session's variables, or an empty
// value to leave Qt's own choice. A value the user set always wins; a Wayland
// session runs natively, with X11 (XWayland) as the fallback should Qt's
// Wayland plugin be missing.
QByteArray ChooseQpaPlatform(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay,
                             const QByteArray& display);

}  // namespace platform
