// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Twips (1/1440 inch) against the toolkit's device-independent pixels, and
// the centring arithmetic. Pure: no widget.

#include <QPointF>
#include <QSize>
#include <QSizeF>

// The primary screen as the layout needs it.
struct ScreenInfo {
  QSize size;                 // whole area, device-independent pixels
  double logicalDpi = 96.0;   // decides the twips per pixel
};

namespace common {

inline constexpr double kTwipsPerInch = 1440.0;

// 15 at 96 dpi; follows the screen's logical dpi so high-dpi scaling keeps the rules.
constexpr double TwipsPerPixel(double logicalDpi) { return kTwipsPerInch / logicalDpi; }

int TwipsToPixels(double twips, double twipsPerPixel);
double PixelsToTwips(double pixels, double twipsPerPixel);

// Top-left corner (twips) that puts a window of outer size `form` in the
// middle of a screen of size `screen`; a real division, the window system
// rounds to whole pixels.
QPointF CenterPosition(QSizeF screen, QSizeF form);

}  // namespace common
