// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_files/text_files.h"

#include "common/box_text.h"
#include "platform/platform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>
#include <memory>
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

// Runs `work` on a thread of its own while the window keeps painting and its
// timer keeps ticking. User input waits until the work is done, so nothing
// the user does can meet a half-finished command.
template <class Work>
auto OffGuiThread(Work work) {
  decltype(work()) result{};
  QEventLoop loop;
  std::unique_ptr<QThread> worker(QThread::create([&] { result = work(); }));
  QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  worker->start();
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // The loop also ends when the program is quitting; the result is still awaited.
  worker->wait();
  return result;
}

// Puts `text` into the box at `position`, or in place of everything, as one
// undo step. A large text goes in a piece at a time with the window painting
// in between, so that a long file does not freeze it; user input waits.
void InsertInPieces(QPlainTextEdit& box, int position, const QString& text, bool replaceAll) {
  constexpr qsizetype kPiece = qsizetype{1} << 20;
  const qsizetype size = text.size();
  int at = position;
  qsizetype from = 0;
  do {
    qsizetype to = std::min(size, from + kPiece);
    // Not between CR and LF, which would make two line breaks, nor inside a
    // surrogate pair.
    while (to < size && to > from + 1 && ((text[to - 1] == u'\r' && text[to] == u'\n') || text[to - 1].isHighSurrogate()))
      --to;
    QTextCursor cursor(box.document());
    if (from == 0) {
      cursor.beginEditBlock();
      if (replaceAll) cursor.select(QTextCursor::Document);
      else cursor.setPosition(at);
    } else {
      // A position, not the cursor of the piece before: should the tick
      // append a clipping meanwhile, it stays after the file's text.
      cursor.joinPreviousEditBlock();
      cursor.setPosition(at);
    }
    cursor.insertText(from == 0 && to == size ? text : text.mid(from, to - from));
    at = cursor.position();
    cursor.endEditBlock();
    from = to;
    if (from < size) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  } while (from < size);
}

}  // namespace

TextFileCommands::TextFileCommands(QWidget& window, QPlainTextEdit& box, Platform& platform, QObject* tick)
    : window_(window), box_(box), platform_(platform), tick_(tick) {}

QString TextFileCommands::ReadTextFile() {
  Dialog& dialog = platform_.FileDialog();
  dialog.Flags = Dialog::kOpenFlags;
  if (!dialog.ShowOpen(&window_)) return {};
  const QString path = dialog.FileName;
  if (path.isEmpty()) return {};
  text_files::ReadResult read;
  {
    const QSignalBlocker pause(tick_);
    WaitCursor wait;
    read = OffGuiThread([&reader = Reader, path] {
      text_files::ReadResult r = reader(path);
      if (r.text) r.text = box_text::Incoming(*r.text);
      return r;
    });
  }
  if (!read.text) {
    platform_.ShowError(&window_, read.error);
    return {};
  }
  if (read.text->isNull()) return QStringLiteral("");
  return *std::move(read.text);
}

void TextFileCommands::Open() {
  const QString text = ReadTextFile();
  if (text.isNull()) return;  // the box keeps what the user had
  const QSignalBlocker pause(tick_);
  WaitCursor wait;
  // One step in the box's undo history, unlike setPlainText.
  InsertInPieces(box_, 0, text, true);
  // A new text is read from its start.
  QTextCursor caret = box_.textCursor();
  caret.movePosition(QTextCursor::Start);
  box_.setTextCursor(caret);
}

void TextFileCommands::Add() {
  // The selection is read only after the dialog: the tick may have collected
  // a clipping into the box while it was open.
  const QString text = ReadTextFile();
  if (text.isEmpty()) return;
  const QSignalBlocker pause(tick_);
  WaitCursor wait;
  InsertInPieces(box_, box_.textCursor().selectionStart(), text, false);
}

void TextFileCommands::Save() {
  Dialog& dialog = platform_.FileDialog();
  dialog.Flags = Dialog::kSaveFlags;
  if (!dialog.ShowSave(&window_)) return;
  const QString path = dialog.FileName;
  if (path.isEmpty()) return;
  // The text as it is now; line breaks, encoding and writing are done off
  // the GUI thread with the exchange paused, as while a file is read.
  struct Prepared {
    QString text;
    cp932::Encoded encoded;
  };
  Prepared prepared;
  {
    const QSignalBlocker pause(tick_);
    WaitCursor wait;
    // The raw text, not toPlainText(): that one also turns no-break spaces into spaces.
    prepared = OffGuiThread([raw = box_.document()->toRawText()] {
      Prepared p;
      p.text = box_text::Outgoing(raw);
      p.encoded = cp932::Encode(p.text);
      return p;
    });
  }
  const QString& text = prepared.text;
  const cp932::Encoded& encoded = prepared.encoded;
  if (!encoded.unencodable.empty() &&
      !platform_.Confirm(&window_, text_files::UnencodableQuestion(text, encoded.unencodable)))
    return;
  QString error;
  {
    const QSignalBlocker pause(tick_);
    WaitCursor wait;
    error = OffGuiThread([&writer = Writer, &path, &encoded] { return writer(path, encoded.bytes); });
  }
  if (!error.isEmpty()) platform_.ShowError(&window_, error);
}
