// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/for_window_system.h"
#include "common/appearance.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "platform/session.h"
#include "clipboard/wayland/compositor_globals.h"
#include "version.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  const QByteArray userQpa = qgetenv("QT_QPA_PLATFORM");
  const QByteArray waylandDisplay = qgetenv("WAYLAND_DISPLAY");
  auto compositor = platform::WaylandClipboard::NotAsked;
  if (platform::NeedsCompositorLook(userQpa, waylandDisplay)) {
    const auto globals = wayland::CompositorGlobals(waylandDisplay, std::chrono::milliseconds(500));
    compositor = globals ? platform::ClipboardFromGlobals(*globals) : platform::WaylandClipboard::Unreachable;
  }
  const QByteArray qpa = platform::ChooseQpaPlatform(userQpa, waylandDisplay, qgetenv("DISPLAY"), compositor);
  if (!qpa.isEmpty()) qputenv("QT_QPA_PLATFORM", qpa);
  QApplication app(argc, argv);
  // Qt takes the X11 window class from the application name and the Wayland
  // app id from the desktop file name; both must name taltrove.desktop so the
  // desktop shows the menu entry's icon and groups the window under it.
  QApplication::setApplicationName(QStringLiteral("taltrove"));
  QGuiApplication::setDesktopFileName(QStringLiteral("taltrove"));
  QApplication::setApplicationVersion(QString::fromLatin1(version::kString));
  common::SetUpApplication();

  QtPlatform platform(clipboard::ForWindowSystem());
  MainForm form(platform);
  form.show();
  return QApplication::exec();
}
