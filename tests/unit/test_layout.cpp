// SPDX-License-Identifier: GPL-3.0-or-later
// Column arithmetic and centring, as plain functions.

#include "common/geometry.h"
#include "main_window/layout.h"

#include <QtTest>

class TestLayout : public QObject {
  Q_OBJECT

 private slots:
  void clampColumns();
  void panel1Width_data();
  void panel1Width();
  void centerPosition_data();
  void centerPosition();
  void twipsFollowTheLogicalDpi_data();
  void twipsFollowTheLogicalDpi();
};

// The two bounds are 10 and 32767, the largest signed 16-bit value: 5 is raised to 10 and 40000 is
// cut to 32767.
void TestLayout::clampColumns() {
  QCOMPARE(layout::ClampColumns(5), 10);
  QCOMPARE(layout::ClampColumns(40000), 32767);
}

// The rows fit width = outer − 1330 twips, floored at zero: 5820 − 1330 = 4490, while 1320 would
// give −10 and so gives 0, and 1330 gives exactly 0.
void TestLayout::panel1Width_data() {
  QTest::addColumn<double>("outerWidthTwips");
  QTest::addColumn<int>("width");
  QTest::newRow("60 columns") << 5820.0 << 4490;
  QTest::newRow("10 columns would be -10") << 1320.0 << 0;
  QTest::newRow("exactly the margin") << 1330.0 << 0;
}

void TestLayout::panel1Width() {
  QFETCH(double, outerWidthTwips);
  QFETCH(int, width);
  QCOMPARE(layout::Panel1Width(outerWidthTwips), width);
}

void TestLayout::centerPosition_data() {
  QTest::addColumn<QSizeF>("screen");
  QTest::addColumn<QSizeF>("form");
  QTest::addColumn<QPointF>("at");
  // Each coordinate is (screen − form) / 2: (19200 − 5400) / 2 = 6900 and (14400 − 2400) / 2 =
  // 6000; a form wider than the screen gives a negative x.
  QTest::newRow("19200 wide screen, 5400 wide window") << QSizeF(19200, 14400) << QSizeF(5400, 2400) << QPointF(6900, 6000);
  // (19200 − 5235) / 2 keeps its half as 6982.5, so the result is not truncated to a whole twip.
  QTest::newRow("real division, not integer") << QSizeF(19200, 14400) << QSizeF(5235, 2175) << QPointF(6982.5, 6112.5);
  QTest::newRow("window larger than the screen") << QSizeF(1000, 1000) << QSizeF(3000, 1000) << QPointF(-1000, 0);
}

void TestLayout::centerPosition() {
  QFETCH(QSizeF, screen);
  QFETCH(QSizeF, form);
  QFETCH(QPointF, at);
  QCOMPARE(common::CenterPosition(screen, form), at);
}

void TestLayout::twipsFollowTheLogicalDpi_data() {
  QTest::addColumn<double>("dpi");
  QTest::addColumn<int>("columnPixels10");  // ten columns, in pixels
  // Each row is 1440 / dpi twips a pixel; ten columns come to 900 twips, and 900 / 15 = 60 px at
  // 96 dpi, 900 / 7.5 = 120 px at 192 dpi.
  QTest::newRow("96 dpi: 15 twips a pixel") << 96.0 << 60;
  QTest::newRow("144 dpi: 10 twips a pixel") << 144.0 << 90;
  QTest::newRow("192 dpi: 7.5 twips a pixel") << 192.0 << 120;
}

void TestLayout::twipsFollowTheLogicalDpi() {
  QFETCH(double, dpi);
  QFETCH(int, columnPixels10);
  const double tpp = common::TwipsPerPixel(dpi);
  QCOMPARE(common::TwipsToPixels(10 * layout::kColumnTwips, tpp), columnPixels10);
  QCOMPARE(common::PixelsToTwips(columnPixels10, tpp), 900.0);
}

// Runs without a QApplication, so these plain functions are tested with no display at all.
QTEST_APPLESS_MAIN(TestLayout)
#include "test_layout.moc"
