// SPDX-License-Identifier: GPL-3.0-or-later
// The 100 ms exchange between the text box and the clipboard.

#include "common/box_insertion.h"
#include "common/box_text.h"
#include "line_transfer/fold_caret_line.h"
#include "line_transfer/line_transfer.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace {

// Equal texts that share storage compare in constant time; the tick relies on it.
bool SameText(const QString& a, const QString& b) {
  return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// A selection of many megabytes, taken from the document's whole text (a
// fraction of the cost of the cursor's selectedText) on a worker thread while
// the window paints. Nothing changes the document meanwhile: user input
// waits and the exchange is held.
QString LargeSelection(const QTextDocument& document, int start, int end, BusyHold& hold) {
  const BusyHold::Scope busy(&hold);
  return box_insertion::OffGuiThread([&document, start, end] {
    QString text = document.toRawText();
    text.truncate(end);
    text.remove(0, start);
    return box_text::Outgoing(text);
  });
}

// The text the clipboard receives, as the box holds it: lines joined by CR LF.
QString CurrentOut(const QTextCursor& cursor, int columns, bool fold, bool addBreak, BusyHold& hold) {
  if (cursor.hasSelection()) {
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    if (end - start >= box_insertion::kLarge) return LargeSelection(*cursor.document(), start, end, hold);
    return box_text::Outgoing(cursor.selectedText());
  }
  // The box keeps each line as one block, so the caret line is the caret's
  // block and the whole text is never built.
  return line_transfer::FoldCaretLine(cursor.block().text(), cursor.positionInBlock(), columns, fold, addBreak);
}

}  // namespace

LineTransfer::LineTransfer(Platform& platform, const QWidget* window)
    : platform_(platform), window_(window), nextLine_(platform) {}

void LineTransfer::Attach(QPlainTextEdit* tx) {
  tx_ = tx;
  connect(tx_->document(), &QTextDocument::contentsChange, this, [this] { ++edits_; });
}

void LineTransfer::SetOptions(const Options& options) {
  options_ = options;
  emit OptionsChanged();
}

void LineTransfer::SetColumns(int columns) {
  Options options = options_;
  options.Columns = columns;
  SetOptions(options);
}

void LineTransfer::SendLine() {
  const Options options = options_;
  const QTextCursor cursor = tx_->textCursor();
  SendCache& cache = sendCache_;
  if (cache.edits != edits_ || cache.position != cursor.position() || cache.anchor != cursor.anchor() ||
      cache.columns != options.Columns || cache.fold != options.Fold || cache.addBreak != options.AddBreak) {
    cache.out = CurrentOut(cursor, options.Columns, options.Fold, options.AddBreak, hold_);
    cache.edits = edits_;
    cache.position = cursor.position();
    cache.anchor = cursor.anchor();
    cache.columns = options.Columns;
    cache.fold = options.Fold;
    cache.addBreak = options.AddBreak;
  }
  const QString& out = cache.out;
  if (SameText(out, LastText)) return;
  emit Sent(out);
  if (!platform_.Clipboard().Write(out)) return;  // LastText keeps its value: the next tick tries again
  LastText = out;
  nextLine_.Wrote();
}

bool LineTransfer::Tick() {
  if (hold_.Held()) return false;
  const Options options = options_;
  const bool active = platform_.IsActiveWindow(window_);
  if (active) lastActive_ = std::chrono::steady_clock::now();
  pasteCheck(options.NextOnPaste, active);
  // The reader is there before the window is left, so it knows what changed since.
  if (options.Watch && !reader_) connectReader();
  if (WasActive || active) {
    disarm();  // what others copy while the window is in use is not collected later
    arrived_.clear();
    SendLine();
    WasActive = active;
    if (!active && options.Watch) arm();
    return true;
  }
  if (!options.Watch) {
    disarm();
    arrived_.clear();
    return true;
  }
  arm();
  if (reader_) {
    // Taken in at the tick, so they wait while the tick does (a file going into the box).
    const QStringList arrived = std::exchange(arrived_, {});
    for (const QString& clip : arrived) collect(clip);
    return true;
  }
  // No reader on this desktop: look at the clipboard on each tick.
  const std::optional<QString> clip = platform_.Clipboard().Read();
  if (clip) collect(*clip);
  return true;
}

void LineTransfer::PasteCheck() { pasteCheck(options_.NextOnPaste, platform_.IsActiveWindow(window_)); }

std::optional<qint64> LineTransfer::PasteLookIn() {
  const std::optional<qint64> at = nextLine_.NextLook();
  if (!at) return std::nullopt;
  return std::max<qint64>(0, *at - platform_.Clipboard().NowMs());
}

void LineTransfer::pasteCheck(bool option, bool active) {
  // Another program pasted the line: the next one goes out at once.
  if (nextLine_.PasteSeen(option, active) && NextLineOnPaste::MoveToNextLine(*tx_)) SendLine();
}

bool LineTransfer::connectReader() {
  if (readerTried_) return reader_ != nullptr;
  readerTried_ = true;
  ClipboardReader& reader = platform_.Clipboard().Watch();
  if (!reader.IsAvailable()) return false;
  reader_ = &reader;
  connect(reader_, &ClipboardReader::TextChanged, this, &LineTransfer::received);
  return true;
}

void LineTransfer::arm() {
  if (connectReader()) reader_->StartSince(lastActive_);
}

void LineTransfer::disarm() {
  if (reader_) reader_->Stop();
}

void LineTransfer::received(const QString& clip) {
  // The window came back before the tick noticed (or the watch was turned
  // off): the text is not the watch's.
  if (!options_.Watch || platform_.IsActiveWindow(window_)) {
    disarm();
    arrived_.clear();
    return;
  }
  arrived_.append(clip);
}

void LineTransfer::collect(const QString& clip) {
  if (SameText(clip, LastText)) return;
  LastText = clip;
  appendCollected(clip);
}

void LineTransfer::appendCollected(const QString& clip) {
  // An append at the end, one undo step; the document is not rebuilt.
  QTextDocument& document = *tx_->document();
  box_insertion::Inserter plain;
  box_insertion::Inserter& insertion = Insertion ? *Insertion : plain;
  const QString why = insertion.Insert(document, document.characterCount() - 1, 0, clip, QStringLiteral("\r\n"));
  if (!why.isEmpty()) emit Refused(why);
}
