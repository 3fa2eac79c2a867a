// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text box `Tx`: a plain-text editor whose every line break is a real
// line, so what it shows is what the clipboard and files receive.

#include <QPlainTextEdit>
#include <QString>

#include <optional>

namespace clipboard {
class DesktopClipboard;
}

namespace box_insertion {
class Inserter;
}

class TextBox : public QPlainTextEdit {
  Q_OBJECT

 public:
  using QPlainTextEdit::QPlainTextEdit;

  // How large pastes and drops go in; without one, the editor's own way.
  box_insertion::Inserter* Insertion = nullptr;
  // Reads another program's text for a paste away from the window's thread
  // where it can; without one (or where it can't), the toolkit reads it.
  clipboard::DesktopClipboard* Clipboard = nullptr;

 signals:
  // A paste or drop did not go in; `why` says so in words for the user.
  void Refused(const QString& why);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Paste and drop.
  void insertFromMimeData(const QMimeData* source) override;

 private:
  std::optional<QString> readPaste(clipboard::DesktopClipboard& reader);
  void insertPasted(const QString& text);
};
