// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for tests under a full desktop's compositor (scripts/gnomesession.sh,
// scripts/kdesession.sh): wl-clipboard and the X11 window list.

#include "x11_session.h"  // e2e::Run

#include <QRegularExpression>

namespace e2e::desktop {

// wl-paste may wait for a source that never writes: never without a limit.
inline QByteArray WlPaste() {
  return Run(QStringLiteral("timeout"), {QStringLiteral("3"), QStringLiteral("wl-paste"), QStringLiteral("--no-newline")});
}

// wl-copy stays behind as the offer's owner until another copy replaces it.
inline void WlCopy(const QString& text) {
  Run(QStringLiteral("timeout"), {QStringLiteral("5"), QStringLiteral("wl-copy"), QStringLiteral("--"), text});
}

// The X11 top-level window of `pid` in the window manager's client list, or
// empty. By process, not by name: the toolkit's hidden helper windows carry
// the program's name too.
inline QString ClientWindowOf(qint64 pid) {
  const QByteArray list = Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")});
  static const QRegularExpression id(QStringLiteral("0x[0-9a-f]+"));
  for (auto it = id.globalMatch(QString::fromLatin1(list)); it.hasNext();) {
    const QString window = it.next().captured();
    const QByteArray owner = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_PID")});
    if (owner.trimmed().endsWith(" " + QByteArray::number(pid))) return window;
  }
  return {};
}

}  // namespace e2e::desktop
