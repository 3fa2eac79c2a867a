// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Moving on to the next line each time another program pastes the line the
// program put on the clipboard, so lines can be pasted one after another
// without coming back to the window.

#include "line_transfer/paste_detector.h"

class Platform;
class QPlainTextEdit;

class NextLineOnPaste {
 public:
  explicit NextLineOnPaste(Platform& platform) : platform_(platform) {}

  // Takes the clipboard requests since the last check; true when another
  // program's paste has just completed and the option is on.
  bool PasteSeen(bool option, bool active);
  // When a paste seen so far is over, unless more requests come first (on
  // the platform's clock); none while no paste is pending.
  std::optional<qint64> NextLook() const { return detector_.NextLook(); }
  // The program's text went on the clipboard.
  void Wrote();
  // The caret to the start of the line after the caret line; false, and the
  // caret left alone, on the last line.
  static bool MoveToNextLine(QPlainTextEdit& box);

 private:
  Platform& platform_;
  line_transfer::PasteDetector detector_;
};
