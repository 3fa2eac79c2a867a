// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/wayland/wayland_clipboard_reader.h"

#include "clipboard/wayland/data_control_client.h"

namespace wayland {

WaylandClipboardReader::WaylandClipboardReader(DataControlClient& client, QObject* parent)
    : ClipboardReader(parent), client_(client) {
  // The client reads on its own thread; the texts come here queued, in order.
  connect(&client_, &DataControlClient::TextCopied, this, &WaylandClipboardReader::copied, Qt::QueuedConnection);
}

bool WaylandClipboardReader::IsAvailable() const { return client_.IsRunning(); }

void WaylandClipboardReader::Start() {
  if (started_) return;
  started_ = true;
  client_.SetReading(true);
}

void WaylandClipboardReader::StartSince(std::chrono::steady_clock::time_point since) {
  if (started_) return;
  started_ = true;
  client_.ReadSince(since);
}

void WaylandClipboardReader::Stop() {
  if (!started_) return;
  started_ = false;
  client_.SetReading(false);
}

void WaylandClipboardReader::copied(const QString& text) {
  // Reads already under way when the watch stopped end here.
  if (started_) emit TextChanged(text);
}

}  // namespace wayland
