// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Column arithmetic of the main window, in twips. Pure: no widget.
//
// The nominal outer width is columns * 90 + 420 (6n + 28 px at 96 dpi with a
// 1 px frame). The window itself is sized by WindowSizer from the real frame
// and text box, which gives the same width there. Widths are computed in 32
// bits: a column count fits qint16, the twips it needs may not.

#include <QtGlobal>

namespace layout {

inline constexpr int kColumnTwips = 90;
inline constexpr int kWindowOverheadTwips = 330 + 90;
inline constexpr int kMinColumns = 10;
inline constexpr int kMaxColumns = 32767;  // Columns is a 16-bit count
inline constexpr int kMinHeightTwips = 1200;
inline constexpr int kPanel1MarginTwips = 1330;
inline constexpr int kPanel2WidthTwips = 430;
inline constexpr int kPanel3WidthTwips = 500;

// Columns that fit an outer width: round(W - 420) half to even, / 90, toward
// zero; raised to 10 and capped at kMaxColumns.
qint16 ColumnsForWidth(double outerWidthTwips);

// A requested count raised to 10 and capped at kMaxColumns.
qint16 ClampColumns(int requested);

// Outer width in twips that holds `columns` columns.
int WidthForColumns(int columns);

// Status-bar panel 1 follows the window; never negative.
int Panel1Width(double outerWidthTwips);

// Text box height for an outer height. The margins are this toolkit's own:
// title bar, frame and menu bar above, the status bar below when shown.
double TextBoxHeight(double outerHeightTwips, double chromeTwips, double statusBarTwips, bool showStatus);

// Column count for a function key: F1 -> 10 ... F16 -> 160; 0 for any other key number.
int ColumnsForFunctionKey(int functionKeyNumber);

}  // namespace layout
