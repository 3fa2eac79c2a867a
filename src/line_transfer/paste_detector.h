// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells pastes of the program's clipboard text from the other requests that
// reach the clipboard's owner: target lists, a clipboard manager taking its
// copy, a program that mirrors every change, and the several requests one
// paste may make.

#include "clipboard/paste_request.h"

#include <QtGlobal>

#include <map>
#include <optional>

namespace line_transfer {

// Text requests this soon after a write, from a program that is not the
// active window's, are a clipboard manager taking its copy (event-driven
// managers read within a few ms of a change).
inline constexpr qint64 kManagerReadMs = 150;
// Text requests this soon after a write from the program of the active window
// mirror the change: a remote-desktop viewer or a virtual machine window reads
// 1–14 ms after it, over 30 ms on a loaded machine. A paste by key comes 40 ms
// or more after a write, and pastes 0.3 s apart about 200 ms after the write
// that followed the one before.
inline constexpr qint64 kMirrorReadMs = 100;
// A paste's requests are over once its client has been quiet this long
// (every program measured made all of one paste's requests within 40 ms).
inline constexpr qint64 kQuietMs = 70;
// Requests this soon after a client's last separate read belong to that
// read (a program asks for the target list and one or more text forms). A
// program in front that asks on another connection than its window's has a
// clipboard thread of its own, which steps through a paste in rounds (Calc
// 7.4 reads the text twice, 100–150 ms apart, and pastes the second answer):
// its paste is over no sooner than this after it began.
inline constexpr qint64 kPasteMs = 200;
// A client that is not the active window's and whose text reads follow each
// other at most this far apart polls the clipboard (polling managers read
// every 500 ms, changed or not). Where the reader is not named (client 0, as
// Wayland's data control gives it), someone pasting quickly gets a new line
// each time, so only reading the same text again this soon polls.
inline constexpr qint64 kPollGapMs = 800;

using clipboard::PasteRequest;

// Times are milliseconds on one monotonic clock. The caller checks when
// requests have come, at its regular tick and at NextLook, and tells at each
// check whether the option is on and the program's window is active.
class PasteDetector {
 public:
  // The program put its text on the clipboard.
  void Wrote(qint64 now);
  // The window's state at a check, before that check's requests.
  void Seen(qint64 now, bool active);
  // Another client asked for the clipboard while the program owned it.
  void Requested(const PasteRequest& request, bool option);
  // True once for each paste, when its requests are over.
  bool Due(qint64 now, bool option, bool active);
  // When the pending paste is over if no request of its own comes first: the
  // first time Due can say so. None while no paste is pending.
  std::optional<qint64> NextLook() const;

 private:
  struct Reader {
    qint64 lastRead = 0;  // start of its last separate read
    bool polling = false;
  };
  void start(const PasteRequest& request, bool proven);
  std::map<quint32, Reader> readers_;
  qint64 lastWrite_ = 0;
  bool wrote_ = false;
  bool everActive_ = false;
  qint64 lastActive_ = 0;  // the last check that found the window active
  bool pending_ = false;
  bool proven_ = false;    // by the program of the active window, so never ours
  quint32 pasteClient_ = 0;
  qint64 pasteLast_ = 0;   // the pending paste's latest request
  qint64 pasteOver_ = 0;   // no sooner than this, however quiet its client
};

}  // namespace line_transfer
