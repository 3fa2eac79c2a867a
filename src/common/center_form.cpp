// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/center_form.h"

#include "common/geometry.h"

#include <QWidget>

namespace common {

// Takes the current outer frame, so the title bar and borders count toward the centred size.
void CenterForm(QWidget& form, const ScreenInfo& screen) { CenterForm(form, screen, form.frameGeometry().size()); }

// Works in twips: both sizes are converted at the screen's logical DPI, the centred position is
// found in twips, and only that point is turned back into pixels for move.
void CenterForm(QWidget& form, const ScreenInfo& screen, QSize outer) {
  const double tpp = TwipsPerPixel(screen.logicalDpi);
  const QSizeF screenTwips(PixelsToTwips(screen.size.width(), tpp), PixelsToTwips(screen.size.height(), tpp));
  const QSizeF formTwips(PixelsToTwips(outer.width(), tpp), PixelsToTwips(outer.height(), tpp));
  const QPointF at = CenterPosition(screenTwips, formTwips);
  form.move(TwipsToPixels(at.x(), tpp), TwipsToPixels(at.y(), tpp));
}

}  // namespace common
