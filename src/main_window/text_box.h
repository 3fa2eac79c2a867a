// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text box `Tx`: a plain-text editor whose every line break is a real
// line, so what it shows is what the clipboard and files receive.

#include <QPlainTextEdit>

class TextBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  using QPlainTextEdit::QPlainTextEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Paste and drop.
  void insertFromMimeData(const QMimeData* source) override;
};
