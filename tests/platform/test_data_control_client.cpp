// SPDX-License-Identifier: GPL-3.0-or-later
// The data-control client on desktops where it cannot work: it says why
// instead of starting. (Where it works, e2e_wayland drives it under sway.)

#include "clipboard/wayland/data_control_client.h"

#include <QTemporaryDir>
#include <QtTest>

#include <wayland-server.h>

#include <atomic>
#include <thread>

namespace {

// A compositor with a seat and no data-control protocol, as GNOME's is.
class SeatOnlyServer {
 public:
  // Runs the same serving thread as the compositor in the other test, but lists only a seat. The
  // bind lambda captures nothing, so it converts to the plain function pointer that
  // wl_global_create takes.
  SeatOnlyServer() {
    display_ = wl_display_create();
    socket_ = QString::fromUtf8(wl_display_add_socket_auto(display_));
    wl_global_create(display_, &wl_seat_interface, 1, nullptr, [](wl_client* client, void*, uint32_t version, uint32_t id) {
      wl_resource_create(client, &wl_seat_interface, int(version), id);
    });
    thread_ = std::thread([this] {
      wl_event_loop* loop = wl_display_get_event_loop(display_);
      while (!stop_) {
        wl_event_loop_dispatch(loop, 20);
        wl_display_flush_clients(display_);
      }
    });
  }
  // Stop and join first, because the thread dispatches on display_ until then.
  ~SeatOnlyServer() {
    stop_ = true;
    thread_.join();
    wl_display_destroy_clients(display_);
    wl_display_destroy(display_);
  }
  QString socket() const { return socket_; }

 private:
  wl_display* display_;
  QString socket_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

class TestDataControlClient : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(runtime_.isValid());
    // Relative socket names given to Start resolve in this directory, where the server made its
    // socket.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
  }

  // Against a seat-only compositor, Start fails and leaves the client idle, using no protocol. Its
  // reason must mention data-control, and a later SetText must fail, not report success.
  void compositorWithoutTheProtocolIsNamed() {
    SeatOnlyServer server;
    QVERIFY(!server.socket().isEmpty());
    wayland::DataControlClient client;
    QVERIFY(!client.Start(server.socket()));
    QVERIFY(!client.IsRunning());
    QCOMPARE(client.Used(), wayland::DataControlClient::Protocol::None);
    QVERIFY2(client.Reason().contains(QStringLiteral("data-control")), qPrintable(client.Reason()));
    QVERIFY(!client.SetText(QStringLiteral("x")));  // refused, not pretended
  }

  void noCompositorAtAll() {
    wayland::DataControlClient client;
    // An absolute path where nothing listens. Start fails and still gives a non-empty reason, and
    // SetText is refused.
    QVERIFY(!client.Start(runtime_.filePath(QStringLiteral("no-such-socket"))));
    QVERIFY(!client.Reason().isEmpty());
    QVERIFY(!client.SetText(QStringLiteral("x")));
  }

 private:
  QTemporaryDir runtime_;
};

QTEST_GUILESS_MAIN(TestDataControlClient)
#include "test_data_control_client.moc"
