// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keeper's launcher, shared by the X11 and Wayland clipboards. A
// clipboard's content goes with the process that owns it, on X11 and on
// Wayland alike. Before the program ends it hands its clipboard text to
// taltrove-keeper, a small process of its own that owns the clipboard from
// then on and ends as soon as another program takes it.

#include <QByteArray>
#include <QString>

#include <chrono>

namespace clipboard {

// The keeper next to this program's binary, else the installed one; empty
// when there is neither.
QString ClipboardKeeperPath();

enum class KeeperSession { X11, Wayland };

// The keeper owns the clipboard within a few milliseconds; longer means it is stuck.
inline constexpr std::chrono::milliseconds kKeeperDeadline{1000};

// Starts the keeper at `path` with `utf8` as its text and waits at most
// `deadline` for it to own the clipboard of `session`. True when it does;
// the keeper runs on its own from then on and the caller may end at once.
bool StartClipboardKeeper(const QString& path, const QByteArray& utf8, std::chrono::milliseconds deadline,
                          KeeperSession session = KeeperSession::X11);

}  // namespace clipboard
