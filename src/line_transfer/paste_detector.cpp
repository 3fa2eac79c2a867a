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
  lastWrite_ = now;
  wrote_ = true;
}

void PasteDetector::Requested(qint64 now, quint32 requestor, bool text, bool armed) {
  if (!text) return;
  // Forget clients that stopped reading, so the table stays small.
  std::erase_if(readers_, [now](const auto& entry) { return now - entry.second.lastRead > kPollGapMs; });
  auto [it, fresh] = readers_.try_emplace(requestor, Reader{now, false});
  Reader& reader = it->second;
  if (!fresh && now - reader.lastRead >= kPasteMs) {
    // Another read within kPollGapMs (older readers were just forgotten).
    reader.polling = true;
    reader.lastRead = now;
  }
  if (reader.polling) return;
  if (wrote_ && now - lastWrite_ < kManagerReadMs) return;
  if (!armed || pending_) return;  // a pending paste takes in the requests that follow it
  pending_ = true;
  pasteStart_ = now;
}

bool PasteDetector::Due(qint64 now, bool armed) {
  if (!pending_) return false;
  if (!armed) {
    pending_ = false;
    return false;
  }
  if (now - pasteStart_ < kPasteMs) return false;
  pending_ = false;
  return true;
}

}  // namespace line_transfer
