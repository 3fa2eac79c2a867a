// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The watch on Wayland: the data-control client's reads of other programs'
// copies, handed on while the watch is armed.

#include "platform/clipboard_reader.h"

#include <chrono>

namespace wayland {

class DataControlClient;

class WaylandClipboardReader : public ClipboardReader {
  Q_OBJECT

 public:
  // `client` outlives the reader; unavailable unless it is running.
  explicit WaylandClipboardReader(DataControlClient& client, QObject* parent = nullptr);

  bool IsAvailable() const override;
  QString UnavailableReason() const override;
  void Start() override;
  void StartSince(std::chrono::steady_clock::time_point since) override;
  void Stop() override { started_ = false; }
  bool IsStarted() const override { return started_; }

 private:
  void copied(const QString& text);

  DataControlClient& client_;
  bool started_ = false;
  // The latest copy another program made, and when it reached this thread.
  QString latest_;
  std::chrono::steady_clock::time_point latestAt_{};
  bool haveLatest_ = false;
};

}  // namespace wayland
