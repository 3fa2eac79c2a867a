// The 100 ms exchange between the text box and the clipboard.

#include "common/box_text.h"
#include "line_transfer/fold_caret_line.h"
#include "main_window/main_form.h"
#include "main_window/status_panel.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Equal texts that share storage compare in constant time; the tick relies on it.
bool SameText(const QString& a, const QString& b) {
  return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// The text the clipboard receives, as the box holds it: lines joined by CR LF.
QString CurrentOut(const QTextCursor& cursor, int columns, bool fold, bool addBreak) {
  if (cursor.hasSelection()) {
    return box_text::Outgoing(cursor.selectedText());
  }
  // The box keeps each line as one block, so the caret line is the caret's
  // block and the whole text is never built.
  return line_transfer::FoldCaretLine(cursor.block().text(), cursor.positionInBlock(), columns, fold, addBreak);
}

}  // namespace

void MainForm::SendLine() {
  const QTextCursor cursor = Tx->textCursor();
  SendCache& cache = sendCache_;
  if (cache.edits != edits_ || cache.position != cursor.position() || cache.anchor != cursor.anchor() ||
      cache.columns != Columns || cache.fold != Fold || cache.addBreak != AddBreak) {
    cache.out = CurrentOut(cursor, Columns, Fold, AddBreak);
    cache.edits = edits_;
    cache.position = cursor.position();
    cache.anchor = cursor.anchor();
    cache.columns = Columns;
    cache.fold = Fold;
    cache.addBreak = AddBreak;
  }
  const QString& out = cache.out;
  if (SameText(out, LastText)) return;
  Panels[0]->setText(out);
  if (!platform_.WriteClipboard(out)) return;  // LastText keeps its value: the next tick tries again
  LastText = out;
}

void MainForm::Timer_Timer() {
  const bool active = platform_.IsActiveWindow(this);
  if (WasActive || active) {
    SendLine();
    WasActive = active;
    return;
  }
  if (!Watch) return;
  const std::optional<QString> clip = platform_.ReadClipboard();
  if (!clip || SameText(*clip, LastText)) return;
  LastText = *clip;
  appendCollected(*clip);
}

void MainForm::appendCollected(const QString& clip) {
  // An append at the end, one undo step; the document is not rebuilt.
  QTextCursor cursor(Tx->document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  cursor.insertText(QStringLiteral("\r\n") + box_text::Incoming(clip));
  cursor.endEditBlock();
}
