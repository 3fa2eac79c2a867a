// SPDX-License-Identifier: GPL-3.0-or-later
// What the 100 ms tick costs, side by side for an empty text, a 10 MB text
// and a 1 MB single line; the idle CPU share of the active window holding
// 10 MB; and the time to collect one clipping into 10 MB. Runs offscreen
// with a scripted clipboard, so only the program's own work is measured.

#include "common/appearance.h"
#include "fake_platform.h"
#include "main_window/main_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

QString TenMegabytes() {
  // 10 MB of UTF-16 in lines of mixed width, like a long Japanese document.
  const QString line = QStringLiteral("あいうえお、かきくけこ。Taltrove 0123456789 ｱｲｳｴｵ ＡＢＣ");
  QString text;
  text.reserve(5 * 1024 * 1024 + line.size() + 1);
  while (text.size() < 5 * 1024 * 1024) text += line + u'\n';
  return text;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Median nanoseconds of one unchanged tick.
double UnchangedTickNs(MainForm& form) {
  form.Timer_Timer();  // the first tick sends; later ones find nothing changed
  std::vector<double> samples;
  for (int round = 0; round < 21; ++round) {
    constexpr int kTicks = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kTicks; ++i) form.Timer_Timer();
    const auto ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    samples.push_back(ns / kTicks);
  }
  std::nth_element(samples.begin(), samples.begin() + 10, samples.end());
  return samples[10];
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  common::SetUpApplication();
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;

  struct Case {
    const char* name;
    QString text;
    int caretBlock;
  };
  const QString big = TenMegabytes();
  const Case cases[] = {{"empty text", QString(), 0},
                        {"10 MB text, caret mid-way", big, 50000},
                        {"1 MB single line, caret mid-way", QString(512 * 1024, QChar(0x3042)), 0}};
  std::printf("unchanged tick (window active, nothing changed):\n");
  double empty = 0;
  for (const Case& c : cases) {
    FakePlatform platform;
    MainForm form(platform);
    form.Timer->stop();
    form.Tx->setPlainText(c.text);
    QTextCursor cursor(form.Tx->document()->findBlockByNumber(c.caretBlock));
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.setPosition(cursor.block().position() + cursor.block().length() / 2);
    form.Tx->setTextCursor(cursor);
    const double ns = UnchangedTickNs(form);
    if (empty == 0) empty = ns;
    std::printf("  %-34s %8.2f us   ratio to empty %.2f\n", c.name, ns / 1000, ns / empty);
  }
  std::printf("  (goal: a few microseconds each, ratio <= 1.5)\n\n");

  {
    FakePlatform platform;
    MainForm form(platform);
    form.Tx->setPlainText(big);
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) std::printf("the window did not become active\n");
    QTest::qWait(500);
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTest::qWait(idleSeconds * 1000);
    const double share = (CpuSeconds() - cpu0) / (static_cast<double>(wall.elapsed()) / 1000.0);
    std::printf("idle, active window holding 10 MB, %d s: %.2f %% of a core (goal <= 1 %%)\n", idleSeconds,
                share * 100);
  }

  {
    FakePlatform platform;
    MainForm form(platform);
    form.Timer->stop();
    form.Tx->setPlainText(big);
    form.mnRM_Click();
    platform.active = false;
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
      platform.clipboard = QStringLiteral("clipping %1: 切り抜き").arg(i);
      QElapsedTimer t;
      t.start();
      form.Timer_Timer();
      ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::nth_element(ms.begin(), ms.begin() + 10, ms.end());
    std::printf("collect one clipping into 10 MB: median %.3f ms, worst %.3f ms (goal <= 5 ms)\n", ms[10],
                *std::max_element(ms.begin(), ms.end()));
  }
  return 0;
}
