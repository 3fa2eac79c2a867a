// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_transfer/next_line_on_paste.h"

#include "platform/platform.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

bool NextLineOnPaste::PasteSeen(bool armed) {
  // Requests are taken while disarmed too, so a polling manager is known
  // before it matters.
  for (const ClipboardRequest& request : platform_.TakeClipboardRequests())
    detector_.Requested(request.receivedMs, request.requestor, line_transfer::IsTextTarget(request.target), armed);
  return detector_.Due(platform_.NowMs(), armed);
}

void NextLineOnPaste::Wrote() { detector_.Wrote(platform_.NowMs()); }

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
