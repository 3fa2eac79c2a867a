// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clipboard on Wayland through data control: set, watched and kept at
// any time, whether or not a window of ours has the keyboard focus (a regular
// Wayland client sees the clipboard only while it has). Other programs'
// texts are read only for the watch.

#include "clipboard/fallback/qt_clipboard.h"

#include <memory>

namespace wayland {

class DataControlClient;
class WaylandClipboardReader;

class WaylandClipboard : public clipboard::QtClipboard {
  Q_OBJECT

 public:
  // `client` has started.
  explicit WaylandClipboard(std::unique_ptr<DataControlClient> client, QObject* parent = nullptr);
  ~WaylandClipboard() override;
  bool Write(const QString& text) override;
  ClipboardReader& Watch() override;
  // Nothing to read by polling: the watch always has its reader here.
  std::optional<QString> Read() override { return std::nullopt; }
  QString WatchUnavailable() override;
  std::vector<clipboard::PasteRequest> TakeRequests() override;
  void NotifyRequests(std::function<void()> recorded) override { recorded_ = std::move(recorded); }
  void Keep() override;

 private:
  std::unique_ptr<DataControlClient> client_;
  // Declared after the client it refers to, so it goes first.
  std::unique_ptr<WaylandClipboardReader> reader_;
  bool requestsTaken_ = false;
  std::vector<clipboard::PasteRequest> requests_;
  std::function<void()> recorded_;
};

}  // namespace wayland
