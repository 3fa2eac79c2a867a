// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_transfer/paste_detector.h"

#include <algorithm>

namespace line_transfer {

void PasteDetector::Wrote(qint64 now) {
  lastWrite_ = now;
  wrote_ = true;
}

void PasteDetector::Seen(qint64 now, bool active) {
  if (!active) return;
  everActive_ = true;
  lastActive_ = now;
}

void PasteDetector::start(const PasteRequest& request, bool proven) {
  pending_ = true;
  proven_ = proven;
  pasteClient_ = request.client;
  pasteLast_ = request.at;
  pasteOver_ = proven && request.client != request.activeClient ? request.at + kPasteMs : 0;
}

void PasteDetector::Requested(const PasteRequest& request, bool option) {
  const qint64 now = request.at;
  // Whatever else the pasting client asks for while its paste is pending
  // belongs to that paste.
  if (pending_ && request.client == pasteClient_) {
    pasteLast_ = now;
    return;
  }
  const bool sinceWrite = wrote_ && now - lastWrite_ >= 0;
  // The program in front is one process, whatever X connection it asks on
  // (a spreadsheet reads the clipboard on another connection than its
  // window's). Not its children: a manager or a script started from a
  // terminal in front is another program. Where either process is unknown,
  // the connection tells.
  const bool inFront = request.process != 0 && request.activeProcess != 0
                           ? request.process == request.activeProcess
                           : request.client != 0 && request.client == request.activeClient;
  if (inFront) {
    // The program in front pastes: every text read of its own is a paste,
    // however soon after its last one, unless it only mirrors our write.
    if (!request.text) return;
    if (sinceWrite && now - lastWrite_ < kMirrorReadMs) return;
    if (option && !pending_) start(request, true);
    return;
  }
  if (!request.text) return;  // a target list alone says nothing about polling
  const bool managerRead = sinceWrite && now - lastWrite_ < kManagerReadMs;
  // Where nobody is named, every reader shares one entry, and a manager's
  // copy right after a change must not make the next paste look like a poll.
  if (request.client == 0 && managerRead) return;
  // Forget clients that stopped reading, so the table stays small.
  std::erase_if(readers_, [now](const auto& entry) { return now - entry.second.lastRead > kPollGapMs; });
  // Requests are taken while disarmed too, so a polling manager is known
  // before it matters.
  auto [it, fresh] = readers_.try_emplace(request.client, Reader{now, false});
  Reader& reader = it->second;
  if (!fresh && now - reader.lastRead >= kPasteMs) {
    // Another read within kPollGapMs (older readers were just forgotten). A
    // named client behind reading again that soon polls. Unnamed readers may
    // be someone pasting quickly, who gets a new line each time: only reading
    // the same text again is polling.
    const bool changed = wrote_ && lastWrite_ > reader.lastRead;
    if (request.client != 0 || !changed) reader.polling = true;
    reader.lastRead = now;
  }
  if (reader.polling) return;
  if (managerRead) return;
  const bool away = !everActive_ || now > lastActive_;
  if (!option || !away || pending_) return;  // a pending paste takes in the requests that follow it
  start(request, false);
}

bool PasteDetector::Due(qint64 now, bool option, bool active) {
  if (!pending_) return false;
  // A paste proven to come from another program in front has happened even
  // if the window is back by now; one we only guess at is dropped then.
  if (!option || (active && !proven_)) {
    pending_ = false;
    return false;
  }
  if (now - pasteLast_ < kQuietMs || now < pasteOver_) return false;
  pending_ = false;
  return true;
}

std::optional<qint64> PasteDetector::NextLook() const {
  if (!pending_) return std::nullopt;
  return std::max(pasteLast_ + kQuietMs, pasteOver_);
}

}  // namespace line_transfer
