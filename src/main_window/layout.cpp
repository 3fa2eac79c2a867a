// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window/layout.h"

#include <algorithm>
#include <cmath>

namespace layout {

qint16 ClampColumns(int requested) {
  return static_cast<qint16>(std::clamp(requested, kMinColumns, kMaxColumns));
}

qint16 ColumnsForWidth(double outerWidthTwips) {
  // nearbyint honours the default rounding mode: halves to even.
  const double inner = std::nearbyint(outerWidthTwips - kWindowOverheadTwips);
  const double columns = std::trunc(inner / kColumnTwips);
  if (!(columns >= kMinColumns)) return kMinColumns;  // also catches NaN
  return ClampColumns(columns >= kMaxColumns ? kMaxColumns : static_cast<int>(columns));
}

int WidthForColumns(int columns) { return columns * kColumnTwips + kWindowOverheadTwips; }

int Panel1Width(double outerWidthTwips) {
  return std::max(0, static_cast<int>(std::lround(outerWidthTwips)) - kPanel1MarginTwips);
}

double TextBoxHeight(double outerHeightTwips, double chromeTwips, double statusBarTwips, bool showStatus) {
  return std::max(0.0, outerHeightTwips - chromeTwips - (showStatus ? statusBarTwips : 0.0));
}

int ColumnsForFunctionKey(int functionKeyNumber) {
  return functionKeyNumber >= 1 && functionKeyNumber <= 16 ? functionKeyNumber * 10 : 0;
}

}  // namespace layout
