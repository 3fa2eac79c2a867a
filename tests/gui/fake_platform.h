// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scripted desktop for driving MainForm without a window system; it is its
// own clipboard too.

#include "platform/platform.h"

#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

class FakeDialog : public Dialog {
 public:
  // Each show pops the next answer: a file name, or an empty string for Cancel.
  QStringList answers;
  std::function<void()> whileOpen;  // runs as if during the modal dialog
  int shown = 0;

  bool ShowOpen(QWidget*) override { return Show(); }
  bool ShowSave(QWidget*) override { return Show(); }

 private:
  bool Show() {
    ++shown;
    if (whileOpen) whileOpen();
    if (answers.isEmpty()) return false;
    const QString answer = answers.takeFirst();
    if (answer.isEmpty()) return false;
    FileName = answer;
    return true;
  }
};

// A scripted watch: the test says when another program's text has been read.
// Unavailable unless the test makes it available, so the tick polls instead.
class FakeClipboardReader : public ClipboardReader {
 public:
  bool available = false;
  bool started = false;
  int starts = 0;
  std::chrono::steady_clock::time_point since{};  // of the last StartSince
  bool IsAvailable() const override { return available; }
  void Start() override {
    if (!started) ++starts;
    started = true;
  }
  void StartSince(std::chrono::steady_clock::time_point from) override {
    if (!started) since = from;
    Start();
  }
  void Stop() override { started = false; }
  // A read of another program's text finished; reported only while started.
  void Finish(const QString& text) {
    if (started) emit TextChanged(text);
  }
};

class FakePlatform : public Platform, public clipboard::DesktopClipboard {
 public:
  QString clipboard;
  bool clipboardReadable = true;
  bool refuseWrites = false;
  int reads = 0;
  QStringList writes;
  bool active = true;
  ScreenInfo screen{QSize(1280, 1024), 96.0};
  FakeDialog dialog;
  FakeClipboardReader reader;
  QStringList errors;
  QStringList questions;
  bool confirmAnswer = true;
  std::vector<clipboard::PasteRequest> requests;  // handed out, and emptied, at the next take
  qint64 now = 0;
  QStringList kept;  // the clipboard at each Keep

  clipboard::DesktopClipboard& Clipboard() override { return *this; }
  std::optional<QString> Read() override {
    ++reads;
    if (!clipboardReadable) return std::nullopt;
    return clipboard;
  }
  ClipboardReader& Watch() override { return reader; }
  bool Write(const QString& text) override {
    if (refuseWrites) return false;
    writes.append(text);
    clipboard = text;
    return true;
  }
  bool IsActiveWindow(const QWidget*) override { return active; }
  ScreenInfo PrimaryScreen() override { return screen; }
  Dialog& FileDialog() override { return dialog; }
  void ShowError(QWidget*, const QString& text) override { errors.append(text); }
  bool Confirm(QWidget*, const QString& text) override {
    questions.append(text);
    return confirmAnswer;
  }
  std::vector<clipboard::PasteRequest> TakeRequests() override { return std::exchange(requests, {}); }
  // What the form asked to be told of each request; the test calls it as a request arrives.
  std::function<void()> requestRecorded;
  void NotifyRequests(std::function<void()> recorded) override { requestRecorded = std::move(recorded); }
  qint64 NowMs() override { return now; }
  // Set to a reason to play a desktop where the watch cannot work.
  QString watchUnavailable;
  QString WatchUnavailable() override { return watchUnavailable; }
  void Keep() override { kept.append(clipboard); }
};
