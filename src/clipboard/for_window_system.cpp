// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/for_window_system.h"

#include "clipboard/fallback/qt_clipboard.h"
#include "clipboard/wayland/data_control_client.h"
#include "clipboard/wayland/wayland_clipboard.h"
#include "clipboard/x11/x11_clipboard.h"

#include <QGuiApplication>

namespace clipboard {

// Chooses by Qt's platform name, so it only means something once the QApplication exists; any name
// other than "xcb" or "wayland" gets Qt's own clipboard.
std::unique_ptr<DesktopClipboard> ForWindowSystem() {
  const QString windowSystem = QGuiApplication::platformName();
  if (windowSystem == QLatin1String("xcb")) return std::make_unique<X11Clipboard>();
  if (windowSystem == QLatin1String("wayland")) {
    auto client = std::make_unique<wayland::DataControlClient>();
    // A started client moves into the Wayland clipboard; when Start fails the client stays here,
    // so its Reason can still be read below.
    if (client->Start()) return std::make_unique<wayland::WaylandClipboard>(std::move(client));
    // Qt's clipboard, which sees the clipboard only while the window has the focus.
    const QString why = client->Reason();
    // An empty Reason falls back to the connection-lost wording, so the watch always has words for
    // why it cannot work.
    return std::make_unique<QtClipboard>(why.isEmpty() ? wayland::DataControlClient::ConnectionLost() : why);
  }
  return std::make_unique<QtClipboard>();
}

}  // namespace clipboard
