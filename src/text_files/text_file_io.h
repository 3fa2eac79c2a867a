// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file reading and writing of code page 932 text. Failures come back as
// Japanese messages ready for the user, naming the file and the reason.

#include "common/cp932.h"
#include "text_files/file_save.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace text_files {

// Larger files are refused: the document counts positions in int and keeps
// replaced text for undo, so a file near that range would overflow it.
inline constexpr qint64 kMaxFileBytes = qint64{512} * 1024 * 1024;

struct ReadResult {
  std::optional<QString> text;  // set when the file was read
  QString error;                // the message otherwise
};

// Reads and decodes a whole normal file. A hidden file counts as missing.
ReadResult ReadWhole(const QString& path);

// The question asked before unencodable characters are written as '?'.
QString UnencodableQuestion(QStringView text, const std::vector<cp932::Unencodable>& unencodable);

// Writes `bytes` as the file's whole content, so that a crash leaves the
// whole old or the whole new text (see file_save.h). Returns the message, or
// an empty string.
QString WriteWhole(const QString& path, QByteArrayView bytes);

}  // namespace text_files
