// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/session.h"

namespace platform {

QByteArray ChooseQpaPlatform(const QByteArray& qtQpaPlatform, const QByteArray& waylandDisplay,
                             const QByteArray& display) {
  if (!qtQpaPlatform.isEmpty()) return {};
  if (!waylandDisplay.isEmpty()) return display.isEmpty() ? QByteArrayLiteral("wayland") : QByteArrayLiteral("wayland;xcb");
  if (!display.isEmpty()) return QByteArrayLiteral("xcb");
  return {};
}

}  // namespace platform
