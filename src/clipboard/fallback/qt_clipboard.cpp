// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/fallback/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include <utility>

namespace clipboard {

QtClipboard::QtClipboard(QString watchUnavailable, QObject* parent)
    : DesktopClipboard(parent), watchUnavailable_(std::move(watchUnavailable)) {}

bool QtClipboard::Write(const QString& text) {
  // Qt does not tell here whether the write took.
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
  return true;
}

std::optional<QString> QtClipboard::Read() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }

void QtClipboard::LetGo(bool kept) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The box's selection (PRIMARY) is let go rather than handed to a
  // clipboard manager, which could hold up the exit for seconds. On Wayland
  // it would go with the program anyway; letting go frees what it held.
  if (clipboard->ownsSelection()) clipboard->clear(QClipboard::Selection);
  // What is left for a clipboard manager (where no keeper took it): the box
  // leaves its context menu's copy as data rendered only when asked for,
  // which needs the text engine, and a manager asking during shutdown would
  // abort the program. The same text as plain text stays available without it.
  for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
    const bool owned = mode == QClipboard::Clipboard ? !kept && clipboard->ownsClipboard() : clipboard->ownsSelection();
    if (owned) clipboard->setText(clipboard->text(mode), mode);
  }
}

}  // namespace clipboard
