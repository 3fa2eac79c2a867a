// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wayland_clipboard_reader.h"

#include "platform/wayland/data_control_client.h"

namespace wayland {

WaylandClipboardReader::WaylandClipboardReader(DataControlClient& client, QObject* parent)
    : ClipboardReader(parent), client_(client) {
  // The client reads on its own thread; the texts come here queued, in order.
  connect(&client_, &DataControlClient::TextCopied, this, &WaylandClipboardReader::copied, Qt::QueuedConnection);
}

bool WaylandClipboardReader::IsAvailable() const { return client_.IsRunning(); }

QString WaylandClipboardReader::UnavailableReason() const { return IsAvailable() ? QString() : client_.Reason(); }

void WaylandClipboardReader::Start() { started_ = true; }

// Only a start from the stopped state replays anything. The latest copy is emitted only if it
// arrived strictly after `since`. Start() never replays.
void WaylandClipboardReader::StartSince(std::chrono::steady_clock::time_point since) {
  if (started_) return;
  started_ = true;
  if (haveLatest_ && latestAt_ > since) emit TextChanged(latest_);
}

// Every copy is recorded, even while stopped, so that a later StartSince can hand it on.
void WaylandClipboardReader::copied(const QString& text) {
  latest_ = text;
  latestAt_ = std::chrono::steady_clock::now();
  haveLatest_ = true;
  if (started_) emit TextChanged(text);
}

}  // namespace wayland
