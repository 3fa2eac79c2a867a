// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One look at a Wayland compositor's globals, on a connection of its own that
// is closed again before the application object exists.

#include <QByteArray>
#include <QList>

#include <chrono>
#include <optional>

namespace wayland {

// The interface names the compositor at `display` (a name in XDG_RUNTIME_DIR
// or an absolute path) lists, or nothing when it cannot be reached or does not
// answer within `deadline`.
std::optional<QList<QByteArray>> CompositorGlobals(const QByteArray& display, std::chrono::milliseconds deadline);

}  // namespace wayland
