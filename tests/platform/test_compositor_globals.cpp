// SPDX-License-Identifier: GPL-3.0-or-later
// The look at a compositor's globals before start-up: what it lists, and a
// compositor that is missing or never answers costs at most the deadline.

#include "platform/session.h"
#include "clipboard/wayland/compositor_globals.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <wayland-server.h>
#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
// Registers the list of interface pointers as a metatype so that a QTest data column can carry it.
Q_DECLARE_METATYPE(QList<const wl_interface*>)

namespace {

// A compositor listing a seat and the given extra globals.
class Compositor {
 public:
  // Makes a display under a free socket name that libwayland picks in XDG_RUNTIME_DIR, lists a
  // seat and every extra interface at version 1, then serves clients on its own thread. If no
  // socket could be made, the name is empty, which the tests check.
  explicit Compositor(const QList<const wl_interface*>& extra) {
    display_ = wl_display_create();
    socket_ = QByteArray(wl_display_add_socket_auto(display_));
    wl_global_create(display_, &wl_seat_interface, 1, nullptr, Bind<&wl_seat_interface>);
    for (const wl_interface* interface : extra) wl_global_create(display_, interface, 1, nullptr, BindAny);
    thread_ = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display_);
      while (!stop_) {
        // The 20 ms timeout makes the loop look at stop_ at least that often, and the flush after
        // each dispatch sends queued replies to clients.
        wl_event_loop_dispatch(loop, 20);
        wl_display_flush_clients(display_);
      }
    });
  }
  // The thread must be stopped and joined before the clients and the display go, because it still
  // uses display_.
  ~Compositor() {
    stop_ = true;
    thread_.join();
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
  }
  QByteArray socket() const { return socket_; }

 private:
  // A seat bind creates a resource so that a client binding the seat gets a live object.
  template <const wl_interface* I>
  static void Bind(wl_client* client, void*, uint32_t version, uint32_t id) {
    wl_resource_create(client, I, int(version), id);
  }
  // Creates nothing, which is enough for globals that are only listed and never used.
  static void BindAny(wl_client*, void*, uint32_t, uint32_t) {}

  // Set in the constructor before the thread starts, then only read by the thread.
  wl_display* display_;
  QByteArray socket_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

class TestCompositorGlobals : public QObject {
  Q_OBJECT

 private slots:
  // The compositor's auto-named socket and any relative socket name a client looks up both resolve
  // under XDG_RUNTIME_DIR, so pointing it at the temporary directory keeps the tests away from the
  // session's own compositor.
  void initTestCase() {
    QVERIFY(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
  }

  void readsWhatTheCompositorOffers_data() {
    QTest::addColumn<QList<const wl_interface*>>("extra");
    // Whether ClipboardFromGlobals should choose the data-control clipboard for what is listed.
    QTest::addColumn<bool>("dataControl");
    QTest::newRow("seat only, as GNOME") << QList<const wl_interface*>{} << false;
    QTest::newRow("wlr data control, as sway and KWin 5.27")
        << QList<const wl_interface*>{&zwlr_data_control_manager_v1_interface} << true;
    QTest::newRow("ext data control") << QList<const wl_interface*>{&ext_data_control_manager_v1_interface} << true;
  }
  void readsWhatTheCompositorOffers() {
    QFETCH(QList<const wl_interface*>, extra);
    QFETCH(bool, dataControl);
    Compositor compositor(extra);
    QVERIFY(!compositor.socket().isEmpty());
    // The socket is given by its bare name, which is resolved in XDG_RUNTIME_DIR. The lookup gets
    // a 2 s deadline.
    const auto globals = wayland::CompositorGlobals(compositor.socket(), 2s);
    QVERIFY(globals.has_value());
    QVERIFY(globals->contains("wl_seat"));
    QCOMPARE(platform::ClipboardFromGlobals(*globals) == platform::WaylandClipboard::DataControl, dataControl);
  }

  void byAbsolutePath() {
    Compositor compositor({&zwlr_data_control_manager_v1_interface});
    // The same socket by its full path in the temporary directory, so the lookup must accept a
    // path as well as a name.
    const QByteArray path = QFile::encodeName(runtime_.filePath(QString::fromUtf8(compositor.socket())));
    const auto globals = wayland::CompositorGlobals(path, 2s);
    QVERIFY(globals.has_value());
    QVERIFY(globals->contains("zwlr_data_control_manager_v1"));
  }

  void noCompositor() {
    // Nothing listens on that name in the runtime directory, so the result is empty well before
    // the deadline.
    QVERIFY(!wayland::CompositorGlobals("no-such-socket", 2s).has_value());
  }

  // A socket that accepts and never answers: the start-up goes on after the deadline.
  void silentCompositor() {
    const QString path = runtime_.filePath(QStringLiteral("silent"));
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    // qstrncpy truncates to the buffer and always terminates, so a long path cannot overrun
    // sun_path.
    qstrncpy(address.sun_path, encoded.constData(), sizeof address.sun_path);
    QCOMPARE(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // With a backlog the kernel completes the client's connect without any accept, so the client
    // connects and then hears nothing.
    QCOMPARE(listen(listener, 4), 0);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!wayland::CompositorGlobals(encoded, 200ms).has_value());
    const qint64 waited = timer.elapsed();
    // At least 190 ms against the 200 ms deadline allows for timer granularity. Under 2000 ms
    // shows the lookup gave up instead of waiting on. The message shows the milliseconds measured.
    QVERIFY2(waited >= 190 && waited < 2000, qPrintable(QString::number(waited)));
    close(listener);
  }

 private:
  // Deleted with its contents when the test object is destroyed, at the end of the run.
  QTemporaryDir runtime_;
};

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCompositorGlobals)
#include "test_compositor_globals.moc"
