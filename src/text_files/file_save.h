// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Saving bytes over a file so that a crash or power cut at any moment leaves
// the whole old text or the whole new one, and the file stays the user's file.
//
// An existing file with one link, whose owner and group we can give to a new
// file, in a folder we can write, is replaced: the bytes go to a temporary
// file beside it that takes its mode, owner, group, ACL and other extended
// attributes, which is synced and renamed over it, and the folder is synced.
// Any other existing file (hard links, another owner, a folder we cannot
// write, a name that cannot be renamed over) is rewritten in place, after a
// synced copy of its old bytes is made beside it or, where its folder takes no
// new file, in the user's state folder; the copy is removed after a good save.
// A symbolic link is followed: its target is saved and the link stays.

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace text_files {

enum class SaveMethod { NewFile, Replace, InPlace };

struct SaveOutcome {
  QString error;  // ready for the user; empty after a good save
  SaveMethod method = SaveMethod::NewFile;
  QString copy;   // the copy of the old bytes that a failed save left, if any
};

SaveOutcome SaveFile(const QString& path, QByteArrayView bytes);

// The folder for copies when a file's own folder takes none:
// $XDG_STATE_HOME/taltrove, or ~/.local/state/taltrove.
QString StateFolder();

// Where a save stands, for tests that stop or disturb it there. `done` counts
// the bytes written so far at the writing points.
enum class SavePoint { TempWriting, TempSynced, Renamed, CopyWriting, CopySynced, Rewriting, Rewritten };
void SetSaveProbe(std::function<void(SavePoint point, qint64 done)> probe);

}  // namespace text_files
