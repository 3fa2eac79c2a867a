#include "common/center_form.h"

#include "common/geometry.h"

#include <QWidget>

namespace common {

void CenterForm(QWidget& form, const ScreenInfo& screen) {
  const double tpp = TwipsPerPixel(screen.logicalDpi);
  const QSizeF screenTwips(PixelsToTwips(screen.size.width(), tpp), PixelsToTwips(screen.size.height(), tpp));
  const QSize outer = form.frameGeometry().size();
  const QSizeF formTwips(PixelsToTwips(outer.width(), tpp), PixelsToTwips(outer.height(), tpp));
  const QPointF at = CenterPosition(screenTwips, formTwips);
  form.move(TwipsToPixels(at.x(), tpp), TwipsToPixels(at.y(), tpp));
}

}  // namespace common
