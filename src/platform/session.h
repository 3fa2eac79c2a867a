// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which of Qt's window-system plugins the program starts with.

#include <QByteArray>
#include <QList>

namespace platform {

// What a look at the Wayland compositor's globals found.
enum class WaylandClipboard {
  NotAsked,      // no Wayland session, or the user chose the plugin
  Unreachable,   // the compositor did not answer in time
  DataControl,   // a data-control manager is offered: watch and sends work natively
  FocusOnly,     // only the core protocol: the clipboard only while focused
};

// Whether the compositor's globals include a data-control manager we can use.
WaylandClipboard ClipboardFromGlobals(const QList<QByteArray>& interfaces);

// Whether the compositor has to be asked at all before choosing.
bool NeedsCompositorLook(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay);

// The value for QT_QPA_PLATFORM given the session's variables and what the
// compositor offers, or an empty value to leave Qt's own choice. A value the
// user set always wins. In a Wayland session the program runs natively where
// the compositor offers data control or no X server is reachable; otherwise
// through XWayland, where the X11 clipboard works without focus. The other
// plugin follows as the fallback should the first one fail to load.
QByteArray ChooseQpaPlatform(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay,
                             const QByteArray& display, WaylandClipboard compositor);

}  // namespace platform
