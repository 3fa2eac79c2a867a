// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The watch's reader on Wayland: has the data-control client read other
// programs' copies while the watch is armed, and hands them on.

#include "clipboard/clipboard_reader.h"

#include <chrono>

namespace wayland {

class DataControlClient;

class WaylandClipboardReader : public ClipboardReader {
  Q_OBJECT

 public:
  // `client` outlives the reader; unavailable unless it is running.
  explicit WaylandClipboardReader(DataControlClient& client, QObject* parent = nullptr);

  bool IsAvailable() const override;
  void Start() override;
  void StartSince(std::chrono::steady_clock::time_point since) override;
  void Stop() override;

 private:
  void copied(const QString& text);

  DataControlClient& client_;
  bool started_ = false;
};

}  // namespace wayland
