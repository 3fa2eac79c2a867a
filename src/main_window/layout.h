// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Column counts and status-bar arithmetic of the main window, in twips.
// Pure: no widget. The window's width for a column count comes from
// WindowSizer, which measures the real frame and text box.

#include <QtGlobal>

namespace layout {

inline constexpr int kColumnTwips = 90;
inline constexpr int kMinColumns = 10;
inline constexpr int kMaxColumns = 32767;  // Columns is a 16-bit count
inline constexpr int kMinHeightTwips = 1200;
inline constexpr int kPanel1MarginTwips = 1330;
inline constexpr int kPanel2WidthTwips = 430;
inline constexpr int kPanel3WidthTwips = 500;

// A requested count raised to 10 and capped at kMaxColumns.
qint16 ClampColumns(int requested);

// Status-bar panel 1 follows the window; never negative.
int Panel1Width(double outerWidthTwips);

// Column count for a function key: F1 -> 10 ... F16 -> 160; 0 for any other key number.
int ColumnsForFunctionKey(int functionKeyNumber);

}  // namespace layout
