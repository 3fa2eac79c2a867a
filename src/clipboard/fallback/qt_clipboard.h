// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clipboard as Qt's QClipboard gives it, with no reader for the watch:
// on Wayland without data control (the watch cannot work there, and says
// why) and on any other Qt platform, such as offscreen, where the watch looks
// at the clipboard on each tick. The X11 and Wayland clipboards build on it.

#include "clipboard/desktop_clipboard.h"

namespace clipboard {

class QtClipboard : public DesktopClipboard {
  Q_OBJECT

 public:
  // `watchUnavailable`: why the watch cannot work here; empty where reading
  // the clipboard on each tick serves it.
  explicit QtClipboard(QString watchUnavailable = {}, QObject* parent = nullptr);
  bool Write(const QString& text) override;
  ClipboardReader& Watch() override { return noReader_; }
  std::optional<QString> Read() override;
  QString WatchUnavailable() override { return watchUnavailable_; }
  void Keep() override { LetGo(false); }

 protected:
  // The last step of Keep: what Qt still owns is left so that the exit
  // cannot be held up; `kept` when a keeper took the clipboard.
  static void LetGo(bool kept);

 private:
  QString watchUnavailable_;
  NoClipboardReader noReader_;
};

}  // namespace clipboard
