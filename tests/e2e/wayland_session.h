// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers for tests that run inside scripts/waysession.sh: a real headless
// sway, with wl-clipboard, wtype and swaymsg on the other side.

#include "x11_session.h"  // e2e::Run: any program, with the event loop running

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

namespace e2e::wl {

inline QByteArray Paste() { return Run(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")}); }

inline void Copy(const QString& text) { Run(QStringLiteral("wl-copy"), {QStringLiteral("--"), text}); }

// wtype's first key is lost unless it waits a little after adding its keyboard.
inline void Type(const QString& text) {
  Run(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("300"), text});
}
inline void Key(const QString& key) {
  Run(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("300"), QStringLiteral("-k"), key});
}
// A sequence in wtype's own terms, on one keyboard: each wtype adds a keyboard
// of its own, and a menu opened from one is closed when that keyboard goes.
inline void Wtype(const QStringList& args) {
  Run(QStringLiteral("wtype"), QStringList{QStringLiteral("-s"), QStringLiteral("300")} + args);
}

// The first window in sway's tree that `match` accepts; empty when none does.
inline QJsonObject SwayNode(const std::function<bool(const QJsonObject&)>& match) {
  const QJsonDocument tree =
      QJsonDocument::fromJson(Run(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")}));
  QList<QJsonObject> todo{tree.object()};
  while (!todo.isEmpty()) {
    const QJsonObject node = todo.takeLast();
    if (match(node)) return node;
    for (const char* key : {"nodes", "floating_nodes"})
      for (const QJsonValue& child : node.value(QLatin1String(key)).toArray()) todo << child.toObject();
  }
  return {};
}

inline QJsonObject SwayWindowOf(qint64 pid) {
  return SwayNode([&](const QJsonObject& n) { return n.value(QStringLiteral("pid")).toInteger() == pid; });
}

// A few pixels of a window's first menu title as the compositor shows them
// (grim); they change when its menu opens. Empty when the window is not there.
inline QByteArray MenuTitlePixels(qint64 pid) {
  const QJsonObject node = SwayWindowOf(pid);
  if (node.isEmpty()) return {};
  const QJsonObject frame = node.value(QStringLiteral("rect")).toObject();
  const QJsonObject inside = node.value(QStringLiteral("window_rect")).toObject();
  const int x = frame.value(QStringLiteral("x")).toInt() + inside.value(QStringLiteral("x")).toInt();
  const int y = frame.value(QStringLiteral("y")).toInt() + inside.value(QStringLiteral("y")).toInt();
  return Run(QStringLiteral("grim"),
             {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-g"),
              QStringLiteral("%1,%2 24x10").arg(x + 4).arg(y + 4), QStringLiteral("-")});
}

}  // namespace e2e::wl
