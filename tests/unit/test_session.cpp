// SPDX-License-Identifier: GPL-3.0-or-later
// Which window-system plugin the program starts with.

#include "platform/session.h"

#include <QtTest>

class TestSession : public QObject {
  Q_OBJECT

 private slots:
  void choosesThePlugin_data() {
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("Wayland session with XWayland") << QByteArray() << QByteArray("wayland-0") << QByteArray(":0")
                                                   << QByteArray("wayland;xcb");
    QTest::newRow("Wayland session without XWayland") << QByteArray() << QByteArray("/run/user/1000/wayland-1")
                                                      << QByteArray() << QByteArray("wayland");
    QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray("xcb");
    QTest::newRow("the user's xcb wins over Wayland") << QByteArray("xcb") << QByteArray("wayland-0") << QByteArray(":0")
                                                      << QByteArray();
    QTest::newRow("the user's offscreen wins") << QByteArray("offscreen") << QByteArray() << QByteArray(":0")
                                               << QByteArray();
    QTest::newRow("no display: Qt decides") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
  }
  void choosesThePlugin() {
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, x11);
    QFETCH(QByteArray, chosen);
    QCOMPARE(platform::ChooseQpaPlatform(qpa, wayland, x11), chosen);
  }
};

QTEST_APPLESS_MAIN(TestSession)
#include "test_session.moc"
