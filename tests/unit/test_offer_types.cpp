// SPDX-License-Identifier: GPL-3.0-or-later
// Which type of another program's clipboard offer the watch reads, and how.

#include "clipboard/wayland/offer_types.h"

#include <QtTest>

class TestOfferTypes : public QObject {
  Q_OBJECT

 private slots:
  // The rows fix the order: a text/plain with a UTF-8 charset in any case or spacing comes first,
  // then UTF8_STRING ahead of bare text/plain, and STRING only when nothing better is offered; the
  // order of the offer plays no part.
  void picksTheBestTextType_data() {
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("UTF-8 text first, whatever the order")
        << QStringList{"STRING", "text/plain", "text/html", "text/plain;charset=utf-8"} << "text/plain;charset=utf-8";
    // The chosen name is returned exactly as it was offered, not normalised, so it can be passed
    // back as is when the data is asked for.
    QTest::newRow("charset in capitals with a space, kept as offered")
        << QStringList{"TEXT", "text/plain; charset=UTF-8"} << "text/plain; charset=UTF-8";
    QTest::newRow("X11's UTF8_STRING over bare text/plain") << QStringList{"text/plain", "UTF8_STRING"} << "UTF8_STRING";
    QTest::newRow("Latin-1 STRING as the last resort") << QStringList{"image/png", "STRING"} << "STRING";
    // A text/plain naming any other charset is skipped, and an empty QString means that no offered
    // type can be read.
    QTest::newRow("another charset is not text we can decode")
        << QStringList{"text/plain;charset=iso-8859-1", "text/html"} << QString();
    QTest::newRow("no text at all") << QStringList{"image/png", "x-kde-passwordManagerHint"} << QString();
    QTest::newRow("nothing offered") << QStringList{} << QString();
  }
  void picksTheBestTextType() {
    QFETCH(QStringList, offered);
    QFETCH(QString, chosen);
    QCOMPARE(wayland::BestTextType(offered), chosen);
  }

  // STRING is decoded as Latin-1 and the other types as UTF-8, so the single byte E9 and the pair
  // C3 A9 both give é; line ends are kept as they come.
  void decodesByType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8") << "text/plain;charset=utf-8" << QByteArray("\xe6\x97\xa5\r\n") << QString::fromUtf8("日\r\n");
    QTest::newRow("bare text/plain as UTF-8") << "text/plain" << QByteArray("\xc3\xa9") << QStringLiteral("é");
    QTest::newRow("STRING as Latin-1") << "STRING" << QByteArray("\xe9") << QStringLiteral("é");
    QTest::newRow("empty") << "UTF8_STRING" << QByteArray() << QString();
  }
  void decodesByType() {
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(wayland::DecodeText(type, bytes), text);
  }

  void ownOffersCarryWhatWeRead() {
    // Whatever we offer, a reader of our own kind must find a text type in it.
    QVERIFY(!wayland::BestTextType(wayland::OwnTextTypes()).isEmpty());
    QCOMPARE(wayland::BestTextType(wayland::OwnTextTypes()), QStringLiteral("text/plain;charset=utf-8"));
  }
};

// Runs without a QApplication; choosing and decoding types needs no display.
QTEST_APPLESS_MAIN(TestOfferTypes)
#include "test_offer_types.moc"
