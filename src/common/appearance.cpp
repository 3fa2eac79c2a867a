#include "common/appearance.h"

#include <QStringList>

namespace common {

QFont TextBoxFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")});
  font.setPointSize(9);
  font.setStyleHint(QFont::TypeWriter);
  return font;
}

QFont TitleFont() {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
  font.setPointSize(12);
  font.setBold(true);
  return font;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 256}) icon.addFile(QStringLiteral(":/taltrove-%1.png").arg(size), QSize(size, size));
  icon.addFile(QStringLiteral(":/taltrove.svg"));
  return icon;
}

}  // namespace common
