// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/geometry.h"

#include <cmath>

namespace common {

// Rounds to the nearest pixel with halves away from zero: 22.5 twips at 15 twips per pixel is 1.5,
// giving 2.
int TwipsToPixels(double twips, double twipsPerPixel) {
  return static_cast<int>(std::lround(twips / twipsPerPixel));
}

double PixelsToTwips(double pixels, double twipsPerPixel) { return pixels * twipsPerPixel; }

QPointF CenterPosition(QSizeF screen, QSizeF form) {
  return {(screen.width() - form.width()) / 2.0, (screen.height() - form.height()) / 2.0};
}

}  // namespace common
