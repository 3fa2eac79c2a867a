// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text box holds lines, and nothing else that looks like a line break.
// Text entering it (paste, the watch, files) and text leaving it (clipboard,
// files) pass through here, so every path agrees on what is a new line.

#include <QString>

namespace box_text {

// For the box: a line or paragraph separator (U+2028, U+2029) becomes a line
// break of the box; the box's own frame marks (U+FDD0, U+FDD1), which it would
// otherwise turn into line breaks, become U+FFFD and stay inside their line.
// CR LF, CR and LF are left as they are: the box reads each as a line break.
QString Incoming(const QString& text);

// From the box: its line breaks (U+2029, and U+2028 should one be there)
// become CR LF; everything else is unchanged.
QString Outgoing(const QString& text);

}  // namespace box_text
