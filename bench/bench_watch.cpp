// SPDX-License-Identifier: GPL-3.0-or-later
// The watch against real X11 clipboard owners (tests/e2e/clipboard_owner.py),
// once reading on the window's thread at each tick and once through the
// clipboard reader: the window's longest wait, the time it spent waiting,
// what was collected, and how often the owner had to hand over its text.
// Run inside an X session: scripts/xsession.sh build-release/bench/bench_watch

#include "clipboard/for_window_system.h"
#include "common/appearance.h"
#include "forwarding_clipboard.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// The window system's clipboard without a reader: the tick reads it itself.
class PollingClipboard : public e2e::ForwardingClipboard {
 public:
  PollingClipboard() : ForwardingClipboard(clipboard::ForWindowSystem()) {}
  ClipboardReader& Watch() override { return none_; }

 private:
  NoClipboardReader none_;
};

class PollingPlatform : public QtPlatform {
 public:
  PollingPlatform() : QtPlatform(std::make_unique<PollingClipboard>()) {}
};

struct Result {
  qint64 worstMs = 0;
  qint64 waitedMs = 0;  // the sum of the event loop's gaps over 100 ms
  int served = 0;
  QStringList collected;
};

Result Watch(Platform& platform, const QString& mode, const QString& arg, int seconds) {
  MainForm form(platform);  // never shown, so never active: the watch runs
  form.mnRM_Click();
  QTest::qWait(300);  // the reader connects before the owner appears
  const qsizetype start = form.Tx->toPlainText().size();
  QProcess owner;
  owner.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALTROVE_OWNER), mode, arg});
  owner.waitForReadyRead(5000);
  Result result;
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  QTimer meter;
  meter.setInterval(5);
  QObject::connect(&meter, &QTimer::timeout, [&] {
    const qint64 gap = clock.elapsed() - last;
    result.worstMs = std::max(result.worstMs, gap);
    if (gap > 100) result.waitedMs += gap;
    last = clock.elapsed();
  });
  meter.start();
  while (clock.elapsed() < seconds * 1000) QTest::qWait(50);
  owner.kill();
  owner.waitForFinished();
  for (const QByteArray& line : owner.readAllStandardOutput().split('\n'))
    if (line.startsWith("served")) ++result.served;
  result.collected = form.Tx->toPlainText().mid(start).split(u'\n', Qt::SkipEmptyParts);
  if (form.Tx->toPlainText().mid(start).startsWith(u'\n') && result.collected.isEmpty()) result.collected << QString();
  return result;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  common::SetUpApplication();
  struct Case {
    const char* name;
    QString mode, arg;
    int seconds;
  };
  const Case cases[] = {
      {"answers every request 3 s late", "slow", "3", 24},
      {"answers TARGETS, never the text", "silent", "", 8},
      {"dies after TARGETS", "dies", "", 8},
      {"dies in the middle of INCR (4 MB)", "dies-incr", "", 8},
      {"holds a 10 MB text", "big", "10", 15},
      {"changes 50 times a second (500)", "churn", "500", 12},
      {"marks its text secret", "secret", "", 3},
  };
  std::printf("%-36s %-7s %9s %9s %10s %s\n", "owner", "reads", "worst ms", "waited s", "transfers", "collected");
  for (const Case& c : cases) {
    for (const bool reader : {false, true}) {
      QtPlatform real;
      PollingPlatform polling;
      Platform& platform = reader ? static_cast<Platform&>(real) : polling;
      const Result r = Watch(platform, c.mode, c.arg, c.seconds);
      QString what;
      if (c.mode == QLatin1String("churn")) {
        what = QStringLiteral("%1 of 500 (%2 %)").arg(r.collected.size()).arg(static_cast<double>(r.collected.size()) / 5.0, 0, 'f', 1);
      } else if (c.mode == QLatin1String("big")) {
        what = QStringLiteral("%1 texts; %2 transfers/min").arg(r.collected.isEmpty() ? 0 : 1).arg(r.served * 60.0 / c.seconds, 0, 'f', 0);
      } else {
        what = QStringLiteral("%1 lines").arg(r.collected.size());
        if (!r.collected.isEmpty()) what += QStringLiteral(" (first: \"%1\")").arg(r.collected.first().left(20));
      }
      std::printf("%-36s %-7s %9lld %9.1f %10d %s\n", c.name, reader ? "reader" : "tick", r.worstMs,
                  static_cast<double>(r.waitedMs) / 1000.0, r.served, qPrintable(what));
      std::fflush(stdout);
    }
  }
  return 0;
}
