// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_transfer/paste_detector.h"

namespace line_transfer {

bool IsTextTarget(QByteArrayView target) {
  for (const char* name : {"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT", "text/plain"}) {
    if (target == QByteArrayView(name)) return true;
  }
  return target.startsWith("text/plain;");
}

void PasteDetector::Wrote(qint64 now) {
  // A client that did not copy the write before is no mirror any more.
  if (wrote_) std::erase_if(mirrors_, [this](const auto& entry) { return entry.second.copied != lastWrite_; });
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
}

bool PasteDetector::takeCopy(quint32 client, qint64 now, qint64 window) {
  if (!wrote_ || now < lastWrite_) return false;
  auto it = mirrors_.find(client);
  const bool first = it == mirrors_.end() || it->second.copied != lastWrite_;
  if (now - lastWrite_ < window) {
    if (first) {
      const int prompt = it == mirrors_.end() ? 1 : it->second.prompt + 1;
      mirrors_.insert_or_assign(client, Mirror{lastWrite_, prompt});
    }
    return true;
  }
  // A client that copied the writes before at once is late with this one
  // (a loaded machine): its first read is still its copy, not a paste. Once
  // only, until it is prompt again, so a mirror that went away costs one paste
  // at most. Not where nobody is named: someone who read our text right after
  // the last changes (to check it) may paste next.
  if (client == 0 || !first || it->second.prompt < kMirrorStreak) return false;
  it->second = Mirror{lastWrite_, 1};
  return true;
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
  if (request.client != 0 && request.client == request.activeClient) {
    // The program in front pastes: every text read of its own is a paste,
    // however soon after its last one, unless it only mirrors our write.
    if (!request.text) return;
    if (takeCopy(request.client, now, kMirrorReadMs)) return;
    if (option && !pending_) start(request, true);
    return;
  }
  if (!request.text) return;  // a target list alone says nothing about polling
  const bool managerRead = sinceWrite && now - lastWrite_ < kManagerReadMs;
  // A late copy is neither a paste nor a poll; nor, where nobody is named and
  // every reader shares one entry, is a manager's copy right after a change.
  if (takeCopy(request.client, now, kManagerReadMs) && (!managerRead || request.client == 0)) return;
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
  if (now - pasteLast_ < kQuietMs) return false;
  pending_ = false;
  return true;
}

}  // namespace line_transfer
