// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_transfer/next_line_on_paste.h"

#include "platform/platform.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

bool NextLineOnPaste::PasteSeen(bool option, bool active) {
  const qint64 now = platform_.Clipboard().NowMs();
  detector_.Seen(now, active);
  // Taken while the window is active or the option off too, so a polling
  // manager is known before it matters.
  for (const clipboard::PasteRequest& request : platform_.Clipboard().TakeRequests()) detector_.Requested(request, option);
  return detector_.Due(now, option, active);
}

void NextLineOnPaste::Wrote() { detector_.Wrote(platform_.Clipboard().NowMs()); }

bool NextLineOnPaste::MoveToNextLine(QPlainTextEdit& box) {
  // One block per line of the text: the next line break, not the next row
  // on screen.
  QTextCursor cursor = box.textCursor();
  const QTextBlock next = cursor.block().next();
  if (!next.isValid()) return false;
  cursor.setPosition(next.position());
  box.setTextCursor(cursor);
  return true;
}
