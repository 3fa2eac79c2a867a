// Open, add and save of code page 932 text files.

#include "main_window/main_form.h"
#include "text_files/text_file_io.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

namespace {

// Reading, converting and laying out a large file takes a moment.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// A null string when nothing was read (cancelled, or failed and already
// reported); an empty file gives an empty but non-null string.
QString MainForm::ReadTextFile() {
  Dialog& dialog = platform_.FileDialog();
  dialog.Flags = Dialog::kOpenFlags;
  if (!dialog.ShowOpen(this)) return {};
  const QString path = dialog.FileName;
  if (path.isEmpty()) return {};
  text_files::ReadResult read;
  {
    WaitCursor wait;
    read = text_files::ReadWhole(path);
  }
  if (!read.text) {
    platform_.ShowError(this, read.error);
    return {};
  }
  if (read.text->isNull()) return QStringLiteral("");
  return *std::move(read.text);
}

void MainForm::mnFO_Click() {
  const QString text = ReadTextFile();
  if (text.isNull()) return;  // the box keeps what the user had
  WaitCursor wait;
  replaceText(text);
  // A new text is read from its start.
  QTextCursor caret = Tx->textCursor();
  caret.movePosition(QTextCursor::Start);
  Tx->setTextCursor(caret);
}

void MainForm::mnFA_Click() {
  // The selection is read only after the dialog: the tick may have collected
  // a clipping into the box while it was open.
  const QString text = ReadTextFile();
  if (text.isEmpty()) return;
  WaitCursor wait;
  QTextCursor cursor(Tx->document());
  cursor.setPosition(Tx->textCursor().selectionStart());
  cursor.beginEditBlock();
  cursor.insertText(text);
  cursor.endEditBlock();
}

void MainForm::mnFS_Click() {
  Dialog& dialog = platform_.FileDialog();
  dialog.Flags = Dialog::kSaveFlags;
  if (!dialog.ShowSave(this)) return;
  const QString path = dialog.FileName;
  if (path.isEmpty()) return;
  QString text;
  cp932::Encoded encoded;
  {
    WaitCursor wait;
    text = text_files::DocumentText(*Tx->document());
    encoded = cp932::Encode(text);
  }
  if (!encoded.unencodable.empty() &&
      !platform_.Confirm(this, text_files::UnencodableQuestion(text, encoded.unencodable)))
    return;
  QString error;
  {
    WaitCursor wait;
    error = text_files::WriteWhole(path, encoded.bytes);
  }
  if (!error.isEmpty()) platform_.ShowError(this, error);
}
