// SPDX-License-Identifier: GPL-3.0-or-later
// A large text into the box three ways: opened from a file, pasted (Ctrl+V)
// from another program, collected by the watch from another program
// (tests/e2e/clipboard_owner.py). Each runs in a process of its own, so that
// its resident peak is its own; printed: the window's longest stall, the
// time until the text was in, the resident peak, and both beside opening.
// Run inside an X session: scripts/xsession.sh build-test/bench/bench_large_text [MEGABYTES...]

#include "box_rows.h"
#include "common/appearance.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "stall_meter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

constexpr int kLinesPerMegabyte = 16384;  // the owner's lines are 64 bytes

// The desktop as it is, with an open dialog that answers at once.
class BenchPlatform : public QtPlatform {
 public:
  class Answer : public Dialog {
   public:
    bool ShowOpen(QWidget*) override { return !FileName.isEmpty(); }
    bool ShowSave(QWidget*) override { return false; }
  };
  Dialog& FileDialog() override { return dialog; }
  Answer dialog;
};

// The owner's text, written line by line so the writer holds none of it.
bool WriteOwnerText(const QString& path, int megabytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray xs(55, 'x');
  for (int i = 0; i < megabytes * kLinesPerMegabyte; ++i)
    file.write(QByteArray::number(i).rightJustified(7, '0') + ' ' + xs + '\n');
  return file.error() == QFileDevice::NoError;
}

// One way in, in this process: prints "result STALL_MS TIME_MS PEAK_MB".
int RunCase(const QString& route, int megabytes) {
  common::SetUpApplication();
  BenchPlatform platform;
  MainForm form(platform);
  QTemporaryDir dir;
  const int blocks = megabytes * kLinesPerMegabyte + (route == QLatin1String("watch") ? 2 : 1);
  QProcess owner;
  if (route == QLatin1String("open")) {
    platform.dialog.FileName = dir.filePath(QStringLiteral("big.txt"));
    if (!WriteOwnerText(platform.dialog.FileName, megabytes)) return 1;
  } else {
    if (route == QLatin1String("paste")) {
      form.show();
      form.activateWindow();
      if (!QTest::qWaitForWindowActive(&form)) return 1;
      form.Tx->setFocus();
    } else {
      form.mnRM_Click();  // never shown, so never active: the watch collects
    }
    QTest::qWait(300);
    owner.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(TALTROVE_OWNER), QStringLiteral("big"), QString::number(megabytes)});
    if (!owner.waitForReadyRead(300000)) return 1;
    QTest::qWait(300);  // the window hears that it no longer owns the clipboard
  }
  StallMeter meter;
  meter.Start();
  if (route == QLatin1String("open")) form.mnFO_Click();
  if (route == QLatin1String("paste")) form.Tx->paste();
  while (form.Tx->document()->blockCount() < blocks || QGuiApplication::overrideCursor()) QTest::qWait(5);
  const qint64 took = meter.Elapsed();
  std::printf("result %lld %lld %lld\n", static_cast<long long>(meter.Longest()), static_cast<long long>(took),
              static_cast<long long>(box_rows::ResidentPeakMb()));
  if (route == QLatin1String("open")) {
    // The other way: the whole text selected (Ctrl+Home, Ctrl+Shift+End), sent
    // by the tick, then read by another program (xclip, by INCR).
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) return 1;
    QTest::qWait(300);
    QTextCursor all = form.Tx->textCursor();
    all.movePosition(QTextCursor::Start);
    all.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    const qint64 whole = form.Tx->document()->characterCount() - 1 + form.Tx->document()->blockCount() - 1;
    meter.Start();
    form.Tx->setTextCursor(all);
    while (form.Transfer.LastText.size() != whole) QTest::qWait(5);
    const qint64 sent = meter.Elapsed();
    const qint64 sendStall = meter.Longest();
    meter.Start();
    QTest::qWait(1000);
    const qint64 tickStall = meter.Longest();  // the unchanged selection's ticks
    meter.Start();
    QProcess reader;
    reader.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xclip -o -selection clipboard | wc -c")});
    while (reader.state() != QProcess::NotRunning) QTest::qWait(5);
    const qint64 served = meter.Elapsed();
    std::printf("sent %lld %lld %lld %lld %lld %s\n", static_cast<long long>(sendStall), static_cast<long long>(sent),
                static_cast<long long>(tickStall), static_cast<long long>(meter.Longest()),
                static_cast<long long>(served), reader.readAllStandardOutput().trimmed().constData());
  }
  owner.kill();
  owner.waitForFinished();
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (argc == 4 && QByteArray(argv[1]) == "--case") return RunCase(QString::fromLatin1(argv[2]), std::atoi(argv[3]));
  QList<int> sizes;
  for (int i = 1; i < argc; ++i) sizes << std::atoi(argv[i]);
  if (sizes.isEmpty()) sizes << 50;
  std::printf("%-6s %-6s %10s %9s %8s %14s %12s\n", "MB", "route", "stall ms", "time s", "peak MB", "time vs open",
              "peak vs open");
  for (const int megabytes : sizes) {
    std::map<QString, QList<qint64>> results;
    for (const QString& route : {QStringLiteral("open"), QStringLiteral("paste"), QStringLiteral("watch")}) {
      QProcess child;
      child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      child.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--case"), route, QString::number(megabytes)});
      child.waitForFinished(-1);
      QList<qint64> figures;
      QList<QByteArray> sent;
      for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("result "))
          for (const QByteArray& word : line.mid(7).split(' ')) figures << word.toLongLong();
        if (line.startsWith("sent ")) sent = line.mid(5).split(' ');
      }
      if (sent.size() == 6) {
        std::printf("%-6d %-6s the whole text selected: sent in %s ms (stall %s ms), later ticks' stall %s ms; "
                    "read by xclip (%s bytes) in %s ms, stall %s ms\n",
                    megabytes, "send", sent[1].constData(), sent[0].constData(), sent[2].constData(),
                    sent[5].constData(), sent[4].constData(), sent[3].constData());
      }
      if (figures.size() != 3) {
        std::printf("%-6d %-6s failed\n", megabytes, qPrintable(route));
        continue;
      }
      results[route] = figures;
      const QList<qint64>& open = results[QStringLiteral("open")];
      const bool compared = open.size() == 3 && open[1] > 0 && open[2] > 0;
      std::printf("%-6d %-6s %10lld %9.1f %8lld %13.2fx %11.2fx\n", megabytes, qPrintable(route), figures[0],
                  static_cast<double>(figures[1]) / 1000.0, figures[2],
                  compared ? static_cast<double>(figures[1]) / static_cast<double>(open[1]) : 0.0,
                  compared ? static_cast<double>(figures[2]) / static_cast<double>(open[2]) : 0.0);
      std::fflush(stdout);
    }
  }
  return 0;
}
