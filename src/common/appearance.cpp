// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/appearance.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QStyleFactory>
#include <QTranslator>

namespace common {

QFont TextBoxFont() {
  QFont font;
  // IPAGothic has no Hangul and few ideographs beyond code page 932. Named
  // so that those come from WenQuanYi Micro Hei, whose glyphs are one
  // full-width cell (two columns) wide, and not from whatever else is
  // installed (Noto Sans CJK's Hangul is 11 px where the cell pair is 12).
  font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic"), QStringLiteral("WenQuanYi Micro Hei Mono")});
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
  // Drawn from taltrove.svg; the pixel sizes spare start-up the SVG engine.
  for (int size : {16, 32, 48}) icon.addFile(QStringLiteral(":/taltrove-%1.png").arg(size), QSize(size, size));
  return icon;
}

void SetUpApplication() {
  // The column arithmetic is checked against Fusion's frame and scroll-bar metrics.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setWindowIcon(ProgramIcon());
  // Qt's own texts (file dialog, message boxes, the text box's menu) in Japanese.
  static QTranslator qtTranslator;
  if (qtTranslator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTranslator);
}

}  // namespace common
