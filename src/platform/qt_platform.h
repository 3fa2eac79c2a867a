// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop as Qt gives it: the system clipboard, the active window, the
// primary screen, Qt's file dialog and message boxes.

#include "platform/platform.h"

#include <QPointer>

#include <memory>

class QFileDialog;
class X11ClipboardProbe;
class X11RequestWatch;
namespace wayland {
class DataControlClient;
}

class QtDialog : public Dialog {
 public:
  QtDialog();
  ~QtDialog() override;
  bool ShowOpen(QWidget* parent) override;
  bool ShowSave(QWidget* parent) override;

 private:
  QFileDialog& Prepare(QWidget* parent);
  // One object for every use, as it remembers the folder. It is a child of
  // the window it last served and goes with it.
  QPointer<QFileDialog> dialog_;
};

class QtPlatform : public Platform {
 public:
  QtPlatform();
  ~QtPlatform() override;
  std::optional<QString> ReadClipboard() override;
  ClipboardReader& ClipboardWatch() override;
  bool WriteClipboard(const QString& text) override;
  QString WatchUnavailable() override;
  bool IsActiveWindow(const QWidget* window) override;
  ScreenInfo PrimaryScreen() override;
  Dialog& FileDialog() override { return dialog_; }
  void ShowError(QWidget* parent, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& text) override;
  std::vector<ClipboardRequest> TakeClipboardRequests() override;
  void NotifyClipboardRequests(std::function<void()> recorded) override;
  void KeepClipboard() override;

 private:
  // On Wayland a regular client sees the clipboard only while it has the
  // keyboard focus; this client of the data-control protocol sees and sets it
  // at any time. Null elsewhere, and where the compositor offers neither protocol.
  wayland::DataControlClient* DataControl();
  void recorded() const;

  std::unique_ptr<X11ClipboardProbe> probe_;
  std::unique_ptr<X11RequestWatch> requestWatch_;
  bool requestWatchTried_ = false;
  std::vector<ClipboardRequest> waylandRequests_;  // pastes of our text seen through data control
  std::function<void()> requestRecorded_;
  bool probeTried_ = false;
  std::unique_ptr<wayland::DataControlClient> dataControl_;
  bool dataControlTried_ = false;
  QString dataControlReason_;
  std::optional<QString> selection_;  // the text on the clipboard, as last seen or set
  // Declared after the client it may refer to, so it goes first.
  std::unique_ptr<ClipboardReader> reader_;
  QtDialog dialog_;
};
