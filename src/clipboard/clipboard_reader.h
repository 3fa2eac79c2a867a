// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The watch's reader: learns of other programs' clipboard texts from the
// window system and reads them away from the window's thread, so that no other
// program can make the window wait; while stopped it transfers no text at all.
// One reader per window system (X11, Wayland); tests script one of their own.
// All methods and signals belong to the GUI thread.

#include <QObject>
#include <QString>

#include <chrono>

class ClipboardReader : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~ClipboardReader() override = default;

  // True when this reader can learn of clipboard changes on this desktop.
  virtual bool IsAvailable() const = 0;

  // Arms the reader: each later change of the clipboard by another program is
  // read once and handed over by TextChanged. What the clipboard held before
  // the call is not reported. Cheap; called again while armed does nothing.
  virtual void Start() = 0;
  // Like Start, and besides reports the clipboard's current text when another
  // program changed it after `since` (while the reader existed). The watch
  // arms a moment after the window was left; what was copied in that moment
  // belongs to the watch too.
  virtual void StartSince(std::chrono::steady_clock::time_point since) {
    (void)since;
    Start();
  }
  // Disarms: no TextChanged is emitted after this returns, also for reads
  // already under way. Cheap; the connection may stay open.
  virtual void Stop() = 0;

 signals:
  // A text another program put on the clipboard, read whole, in the order of
  // the changes; "" for a clipboard that holds no text. Never a failed,
  // timed-out or partial read, never a text marked secret, never the program's
  // own text. Emitted only while started.
  void TextChanged(const QString& text);
};

// The reader of a desktop where clipboard changes cannot be learnt of.
class NoClipboardReader : public ClipboardReader {
 public:
  using ClipboardReader::ClipboardReader;
  bool IsAvailable() const override { return false; }
  void Start() override {}
  void Stop() override {}
};
