// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window/layout.h"

#include <algorithm>
#include <cmath>

namespace layout {

// The request is clamped before it is narrowed to qint16.
qint16 ClampColumns(int requested) {
  return static_cast<qint16>(std::clamp(requested, kMinColumns, kMaxColumns));
}

// Rounds to whole twips, then subtracts the margin; a window narrower than the margin gives 0.
int Panel1Width(double outerWidthTwips) {
  return std::max(0, static_cast<int>(std::lround(outerWidthTwips)) - kPanel1MarginTwips);
}

// F1 to F16 give 10 to 160 columns (F6: 60); any other number gives 0.
int ColumnsForFunctionKey(int functionKeyNumber) {
  return functionKeyNumber >= 1 && functionKeyNumber <= 16 ? functionKeyNumber * 10 : 0;
}

}  // namespace layout
