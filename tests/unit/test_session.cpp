// SPDX-License-Identifier: GPL-3.0-or-later
// Which window-system plugin the program starts with.

#include "platform/session.h"

#include <QtTest>

using platform::WaylandClipboard;
// Registers the enum with Qt's meta-type system, which addColumn and QFETCH need to carry it as a
// column.
Q_DECLARE_METATYPE(platform::WaylandClipboard)

class TestSession : public QObject {
  Q_OBJECT

 private slots:
  // The result is a semicolon list of plugins, tried first to last: with data control the native
  // plugin leads, a focus-only compositor puts xcb first when an X display exists, an unreachable
  // compositor still leads with wayland, and xcb is appended only when an X display is set.
  void choosesThePlugin_data() {
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<QByteArray>("x11");
    QTest::addColumn<WaylandClipboard>("compositor");
    QTest::addColumn<QByteArray>("chosen");
    // none stands for an unset variable or an empty result; an empty result leaves the choice to
    // the user's own setting or to Qt.
    const QByteArray none;
    QTest::newRow("data control with XWayland: native") << none << QByteArray("wayland-0") << QByteArray(":0")
                                                        << WaylandClipboard::DataControl << QByteArray("wayland;xcb");
    QTest::newRow("data control without XWayland: native")
        << none << QByteArray("/run/user/1000/wayland-1") << none << WaylandClipboard::DataControl
        << QByteArray("wayland");
    QTest::newRow("focus only with XWayland: X11 first") << none << QByteArray("wayland-0") << QByteArray(":0")
                                                         << WaylandClipboard::FocusOnly << QByteArray("xcb;wayland");
    QTest::newRow("focus only without X server: native with its limits")
        << none << QByteArray("wayland-0") << none << WaylandClipboard::FocusOnly << QByteArray("wayland");
    QTest::newRow("compositor silent with XWayland: native first")
        << none << QByteArray("wayland-0") << QByteArray(":1") << WaylandClipboard::Unreachable
        << QByteArray("wayland;xcb");
    QTest::newRow("X11 session") << none << none << QByteArray(":0") << WaylandClipboard::NotAsked << QByteArray("xcb");
    // In each of these rows the user's plugin is left as it stands, even against a compositor with
    // data control.
    QTest::newRow("the user's xcb wins over data control") << QByteArray("xcb") << QByteArray("wayland-0")
                                                           << QByteArray(":0") << WaylandClipboard::NotAsked << none;
    QTest::newRow("the user's wayland wins on a focus-only compositor")
        << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":0") << WaylandClipboard::FocusOnly << none;
    QTest::newRow("the user's offscreen wins") << QByteArray("offscreen") << none << QByteArray(":0")
                                               << WaylandClipboard::NotAsked << none;
    // With neither display set nothing is chosen.
    QTest::newRow("no display: Qt decides") << none << none << none << WaylandClipboard::NotAsked << none;
  }
  void choosesThePlugin() {
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArray, x11);
    QFETCH(WaylandClipboard, compositor);
    QFETCH(QByteArray, chosen);
    QCOMPARE(platform::ChooseQpaPlatform(qpa, wayland, x11, compositor), chosen);
  }

  // Only a Wayland session without the user's choice pays for the look.
  void asksTheCompositorOnlyWhenItDecides_data() {
    // The rows ask for the look just when a Wayland display is set and no plugin was chosen by the
    // user; an X11 session never needs it.
    QTest::addColumn<QByteArray>("qpa");
    QTest::addColumn<QByteArray>("wayland");
    QTest::addColumn<bool>("asks");
    QTest::newRow("Wayland session") << QByteArray() << QByteArray("wayland-0") << true;
    QTest::newRow("X11 session") << QByteArray() << QByteArray() << false;
    QTest::newRow("the user chose xcb") << QByteArray("xcb") << QByteArray("wayland-0") << false;
    QTest::newRow("the user chose wayland") << QByteArray("wayland") << QByteArray("wayland-0") << false;
  }
  void asksTheCompositorOnlyWhenItDecides() {
    QFETCH(QByteArray, qpa);
    QFETCH(QByteArray, wayland);
    QFETCH(bool, asks);
    QCOMPARE(platform::NeedsCompositorLook(qpa, wayland), asks);
  }

  // The globals as each compositor lists them (abridged to what matters).
  void readsTheCompositorsGlobals_data() {
    // Data control is found when zwlr_data_control_manager_v1 or ext_data_control_manager_v1 is
    // listed; the core data device and the primary-selection managers alone give FocusOnly.
    QTest::addColumn<QList<QByteArray>>("globals");
    QTest::addColumn<WaylandClipboard>("clipboard");
    QTest::newRow("sway 1.7: wlr") << QList<QByteArray>{"wl_compositor", "wl_seat", "wl_data_device_manager",
                                                        "zwlr_data_control_manager_v1", "xdg_wm_base"}
                                   << WaylandClipboard::DataControl;
    QTest::newRow("newer compositors: ext") << QList<QByteArray>{"wl_compositor", "wl_seat",
                                                                 "ext_data_control_manager_v1"}
                                            << WaylandClipboard::DataControl;
    QTest::newRow("GNOME: core and primary selection only")
        << QList<QByteArray>{"wl_compositor", "wl_seat", "wl_data_device_manager",
                             "zwp_primary_selection_device_manager_v1", "gtk_primary_selection_device_manager"}
        << WaylandClipboard::FocusOnly;
    // Names are compared whole: a longer name that merely shares the prefix does not count.
    QTest::newRow("a name that only starts alike") << QList<QByteArray>{"zwlr_data_control_manager_v1_extra"}
                                                   << WaylandClipboard::FocusOnly;
    // An empty list gives FocusOnly, not Unreachable.
    QTest::newRow("no globals") << QList<QByteArray>{} << WaylandClipboard::FocusOnly;
  }
  void readsTheCompositorsGlobals() {
    QFETCH(QList<QByteArray>, globals);
    QFETCH(WaylandClipboard, clipboard);
    QCOMPARE(platform::ClipboardFromGlobals(globals), clipboard);
  }
};

// Runs without a QApplication, so no plugin is loaded while the choice is tested.
QTEST_APPLESS_MAIN(TestSession)
#include "test_session.moc"
