// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/session.h"

namespace platform {

// Names are matched exactly, and either manager is enough. An empty list, or one with neither
// manager, gives FocusOnly; NotAsked and Unreachable never come from here.
WaylandClipboard ClipboardFromGlobals(const QList<QByteArray>& interfaces) {
  for (const QByteArray& name : interfaces) {
    if (name == "ext_data_control_manager_v1" || name == "zwlr_data_control_manager_v1") {
      return WaylandClipboard::DataControl;
    }
  }
  return WaylandClipboard::FocusOnly;
}

bool NeedsCompositorLook(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay) {
  return qtQpaPlatform.isEmpty() && !waylandDisplay.isEmpty();
}

QByteArray ChooseQpaPlatform(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay,
                             const QByteArray& display, WaylandClipboard compositor) {
  // An empty result tells the caller to leave QT_QPA_PLATFORM as it is.
  if (!qtQpaPlatform.isEmpty()) return {};
  if (!waylandDisplay.isEmpty()) {
    if (display.isEmpty()) return QByteArrayLiteral("wayland");
    // Both displays set and only the core protocol offered puts X11 first. Any other result,
    // Unreachable included, keeps Wayland first.
    if (compositor == WaylandClipboard::FocusOnly) return QByteArrayLiteral("xcb;wayland");
    return QByteArrayLiteral("wayland;xcb");
  }
  if (!display.isEmpty()) return QByteArrayLiteral("xcb");
  return {};
}

}  // namespace platform
