#pragma once
// On X11 a clipboard's content goes with the process that owns it. Before
// the program ends it hands its clipboard text to taltrove-keeper, a small
// process of its own that owns the clipboard from then on and ends as soon
// as another client takes it.

#include <QByteArray>
#include <QString>

#include <chrono>

namespace platform {

// The keeper next to this program's binary, else the installed one; empty
// when there is neither.
QString ClipboardKeeperPath();

// Starts the keeper at `path` with `utf8` as its text and waits at most
// `deadline` for it to own the clipboard. True when it does; the keeper runs
// on its own from then on and the caller may end at once.
bool StartClipboardKeeper(const QString& path, const QByteArray& utf8, std::chrono::milliseconds deadline);

}  // namespace platform
