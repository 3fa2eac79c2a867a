// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text the clipboard receives for the caret line.

#include <QString>
#include <QStringView>

namespace line_transfer {

// The logical line holding the caret (from after the last LF before `caret`
// up to the first CR after it, or the end), folded into rows of at most
// `columns` columns when `fold` is set, then CR LF when `addBreak` is set.
// `caret` counts code units before the caret. Rows break with CR LF as soon
// as they are full; a wide character or a surrogate pair that would start in
// the last column starts the next row instead.
QString FoldCaretLine(QStringView text, qsizetype caret, int columns, bool fold, bool addBreak);

}  // namespace line_transfer
