// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop as Qt gives it: the active window, the primary screen, Qt's
// file dialog and message boxes; and the clipboard chosen for the window system.

#include "platform/platform.h"

#include <QPointer>

#include <memory>

class QFileDialog;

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
  // With the clipboard of the window system Qt runs on.
  QtPlatform();
  explicit QtPlatform(std::unique_ptr<clipboard::DesktopClipboard> clipboard);
  ~QtPlatform() override;
  clipboard::DesktopClipboard& Clipboard() override { return *clipboard_; }
  bool IsActiveWindow(const QWidget* window) override;
  ScreenInfo PrimaryScreen() override;
  Dialog& FileDialog() override { return dialog_; }
  void ShowError(QWidget* parent, const QString& text) override;
  bool Confirm(QWidget* parent, const QString& text) override;

 private:
  std::unique_ptr<clipboard::DesktopClipboard> clipboard_;
  QtDialog dialog_;
};
