// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells pastes of the program's clipboard text from the other requests that
// reach the clipboard's owner: target lists, a clipboard manager taking its
// copy, and the several requests one paste may make.

#include <QByteArrayView>
#include <QtGlobal>

#include <map>

namespace line_transfer {

// Text requests this soon after a write are a clipboard manager taking its
// copy (event-driven managers read within a few ms of a change).
inline constexpr qint64 kManagerReadMs = 150;
// Requests this soon after the first text request of a paste belong to it
// (a program asks for the target list and one or more text forms at once).
inline constexpr qint64 kPasteMs = 200;
// A client whose reads follow each other at most this far apart polls the
// clipboard (polling managers read every 500 ms, changed or not); pastes a
// second or more apart never look like that.
inline constexpr qint64 kPollGapMs = 800;

// True for targets that carry the text itself, not a list or a timestamp.
bool IsTextTarget(QByteArrayView target);

// Times are milliseconds on one monotonic clock. The caller ticks it every
// 100 ms; `armed` says whether a paste should count now (the option on and
// the window inactive).
class PasteDetector {
 public:
  // The program put its text on the clipboard.
  void Wrote(qint64 now);
  // `requestor` asked for the clipboard while the program owned it.
  void Requested(qint64 now, quint32 requestor, bool text, bool armed);
  // True once for each paste, when its requests are over.
  bool Due(qint64 now, bool armed);

 private:
  struct Reader {
    qint64 lastRead = 0;  // start of its last separate read
    bool polling = false;
  };
  std::map<quint32, Reader> readers_;
  qint64 lastWrite_ = 0;
  bool wrote_ = false;
  bool pending_ = false;
  qint64 pasteStart_ = 0;
};

}  // namespace line_transfer
