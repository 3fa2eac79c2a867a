// SPDX-License-Identifier: GPL-3.0-or-later
// The window sizer against a scripted window system: requests, answers,
// refusals, the user's drags, state changes and frames, in the orders the
// window system can deliver them.

#include "main_window/window_sizer.h"

#include <QtTest>

#include <deque>

using layout::WindowSizer;
using layout::WindowState;

namespace {

// A window manager with a size policy, and the main window's handlers around
// the sizer (as MainForm drives it). Requests queue up and are answered in
// order; the user's drags are reported at once. Relayouts run after the
// reports at hand, as queued calls do.
struct Desktop {
  WindowSizer sizer;
  int minWidth = 0, maxWidth = 1 << 20;
  int skew = 0;  // what the toolkit's pixel rounding does to an answer
  int client = 349;  // the initial client area, 5235 twips at 96 dpi
  int normalClient = 349;
  WindowState state = WindowState::Normal;    // as the window manager has it
  WindowState toolkit = WindowState::Normal;  // as the toolkit believes
  int columns = 60;
  int requests = 0;
  std::deque<int> queue;  // widths asked for; -1 is a restore
  std::deque<int> relayouts;

  void SetColumns(int n) {
    const auto plan = sizer.Request(n, client, toolkit);
    if (!plan) return;
    columns = plan->columns;
    if (plan->restore) {
      toolkit = WindowState::Normal;
      queue.push_back(-1);
    }
    if (plan->ask) {
      ++requests;
      queue.push_back(*plan->ask);
      sizer.Asked(*plan->ask);
      if (state == WindowState::Normal) client = *plan->ask;  // the toolkit's copy follows at once
    }
  }
  void Take(WindowSizer::Action action) {
    if (action.relayout) relayouts.push_back(action.columns);
  }
  void ReportSize(int width) {
    client = width;
    Take(sizer.SizeReported(width));
  }
  void ReportState(WindowState s) {
    state = toolkit = s;
    Take(sizer.StateReported(s));
  }
  void RunRelayouts() {
    while (!relayouts.empty()) {
      const int n = relayouts.front();
      relayouts.pop_front();
      SetColumns(n);
    }
  }
  bool AnswerOne() {
    if (queue.empty()) return false;
    const int asked = queue.front();
    queue.pop_front();
    if (asked < 0) {
      if (state != WindowState::Maximized) return true;
      // State and size in separate batches, the relayouts running between.
      ReportState(WindowState::Normal);
      RunRelayouts();
      ReportSize(normalClient);
    } else if (state == WindowState::Maximized) {
      normalClient = std::clamp(asked, minWidth, maxWidth);  // kept for the restore
    } else {
      normalClient = std::clamp(asked, minWidth, maxWidth);
      ReportSize(normalClient + skew);
    }
    return true;
  }
  // Runs the relayouts and answers until nothing is asked any more; a loop
  // fails the test.
  bool Settle() {
    for (int i = 0; i < 20; ++i) {
      RunRelayouts();
      if (!AnswerOne()) return true;
    }
    return false;
  }
};

}  // namespace

class TestWindowSizer : public QObject {
  Q_OBJECT

 private slots:
  void gridWidthsShowExactlyTheirCells_data();
  void gridWidthsShowExactlyTheirCells();
  void arithmetic_data();
  void arithmetic();
  void eventOrders_data();
  void eventOrders();
  void frameArrivingLateOrChangingLeavesTheWidth();
};

void TestWindowSizer::gridWidthsShowExactlyTheirCells_data() {
  QTest::addColumn<double>("cell");
  QTest::addColumn<int>("chrome");
  QTest::addColumn<int>("rounding");
  QTest::newRow("96 dpi, 6 px cells") << 6.0 << 24 << 0;
  QTest::newRow("fractional scale, 6 px cells") << 6.0 << 24 << 1;
  QTest::newRow("hinted at 1.25: 8 device px = 6.4") << 6.4 << 24 << 1;
  QTest::newRow("7 px cells") << 7.0 << 24 << 0;
  QTest::newRow("a third of a pixel off") << 6.0 + 1.0 / 3 << 25 << 1;
  QTest::newRow("wide chrome") << 6.0 << 40 << 0;
  // 30 cells of 5/1.2 px are 125 px, but the quotient comes out a hair under 30.
  QTest::newRow("5 device px cells at 120 %") << 5.0 / 1.2 << 24 << 1;
  QTest::newRow("5 device px cells at 120 %, exact answers") << 5.0 / 1.2 << 24 << 0;
}

void TestWindowSizer::gridWidthsShowExactlyTheirCells() {
  QFETCH(double, cell);
  QFETCH(int, chrome);
  QFETCH(int, rounding);
  WindowSizer sizer;
  sizer.SetMetrics({cell, chrome, rounding});
  for (int n = 10; n <= 400; ++n) {
    const int width = sizer.WidthFor(n);
    // The grid width, and what rounding may make of it, show n cells and no more.
    for (int w = width - rounding; w <= width + rounding; ++w) {
      const double text = w - chrome;
      QVERIFY2(text >= n * cell && text < (n + 1) * cell, qPrintable(QStringLiteral("n %1 width %2").arg(n).arg(w)));
      QCOMPARE(sizer.CellsShown(w), n);
      QCOMPARE(sizer.ColumnsAtOrBelow(w), n);
      QVERIFY(sizer.OnGrid(w, n));
    }
    QVERIFY(!sizer.OnGrid(width + rounding + 1, n));
    // Narrower than that is below the grid width: a drag there snaps down a column.
    QCOMPARE(sizer.ColumnsAtOrBelow(width - rounding - 1), std::max(10, n - 1));
    // Anything up to the next grid width snaps back to n.
    QCOMPARE(sizer.ColumnsAtOrBelow(sizer.WidthFor(n + 1) - rounding - 1), n);
  }
}

void TestWindowSizer::arithmetic_data() {
  QTest::addColumn<int>("clientWidth");
  QTest::addColumn<int>("atOrBelow");
  QTest::addColumn<int>("shown");
  // 96 dpi: text width = client - 24, grid width 6n + 26.
  QTest::newRow("60 columns exactly") << 386 << 60 << 60;
  QTest::newRow("dragged to 400 (6000 twips outer)") << 398 << 62 << 62;
  QTest::newRow("between grid widths") << 403 << 62 << 63;
  QTest::newRow("one short of the slack") << 385 << 59 << 60;
  QTest::newRow("narrower than 10 columns") << 50 << 10 << 10;
  QTest::newRow("nothing at all") << 0 << 10 << 10;
  QTest::newRow("wider than a 16-bit count") << 300000 << 32767 << 32767;
}

void TestWindowSizer::arithmetic() {
  QFETCH(int, clientWidth);
  QFETCH(int, atOrBelow);
  QFETCH(int, shown);
  WindowSizer sizer;
  QCOMPARE(sizer.WidthFor(60), 386);
  QCOMPARE(sizer.ColumnsAtOrBelow(clientWidth), atOrBelow);
  QCOMPARE(sizer.CellsShown(clientWidth), shown);
}

// Scripts, one step per token:
//   key N      SetColumns(N) (F-key, menu, start-up)
//   answer     the window manager answers the oldest request
//   settle     it answers until nothing more is asked (a loop fails)
//   drag W     the user resizes the client to W
//   max W      the window manager maximises (client W): state, then size,
//              each taken in before the next comes; max' W size first, both
//              in one go
//   restore    the user restores: the same order; restore' as max'
//   shownormal the program asks for the normal state (as the toolkit's
//              showNormal does), before the window manager has done it
//   min / unmin  minimise and restore from the taskbar
//   =C/W       Columns is C and the client width W
//   asks N     N width requests went out so far
void TestWindowSizer::eventOrders_data() {
  QTest::addColumn<int>("minWidth");
  QTest::addColumn<int>("maxWidth");
  QTest::addColumn<int>("skew");
  QTest::addColumn<QString>("script");
  const int any = 1 << 20;
  QTest::newRow("start-up and keys give the count asked for")
      << 0 << any << 0 << "key 60; settle; =60/386; asks 1; key 40; settle; =40/266; key 80; settle; =80/506; asks 3";
  QTest::newRow("a drag snaps down to whole columns") << 0 << any << 0 << "key 60; settle; drag 403; settle; =62/398";
  QTest::newRow("a drag below 10 columns") << 0 << any << 0 << "key 60; settle; drag 50; settle; =10/86";
  QTest::newRow("a drag right after a request, then F6")
      << 0 << any << 0 << "key 60; settle; drag 400; settle; =62/398; key 60; settle; =60/386";
  QTest::newRow("a drag reported before the answer")
      << 0 << any << 0 << "key 80; drag 400; settle; =62/398; asks 2; drag 300; settle; =45/296";
  QTest::newRow("two drags in quick succession") << 0 << any << 0 << "key 60; settle; drag 400; drag 450; settle; =70/446";
  QTest::newRow("a refused 10-column width: asked twice, then kept")
      << 120 << any << 0 << "key 60; settle; key 10; settle; =16/120; asks 3; key 10; settle; =16/120; asks 4";
  QTest::newRow("after a refusal a granted request clears it")
      << 120 << any << 0 << "key 10; settle; =16/120; key 40; settle; =40/266; drag 130; settle; =17/128";
  QTest::newRow("insisting on 500 px: on the grid, no second request")
      << 500 << 500 << 0 << "key 80; settle; =79/500; asks 1; key 60; settle; =79/500; asks 2";
  QTest::newRow("insisting on 503 px: off the grid, cells counted")
      << 503 << 503 << 0 << "key 80; settle; =79/503; asks 2; drag 503; settle; =79/503; asks 2";
  QTest::newRow("a maximum width") << 0 << 1000 << 0 << "key 160; settle; =160/986; key 400; settle; =162/998";
  QTest::newRow("maximise, choose a width, restored")
      << 0 << any << 0 << "key 60; settle; max 1920; settle; =316/1920; key 40; =40/1920; settle; =40/266; asks 2";
  QTest::newRow("maximise and restore by the user") << 0 << any << 0 << "key 80; settle; max 1000; settle; =162/1000; restore; settle; =80/506";
  QTest::newRow("maximise and restore, size reported first")
      << 0 << any << 0 << "key 80; settle; max' 1000; settle; =162/1000; key 40; settle; =40/266; max' 1000; settle; restore'; settle; =40/266; asks 2; "
         "key 60; settle; =60/386; asks 3";
  QTest::newRow("the program restores before the window manager has")
      << 0 << any << 0 << "key 40; settle; max 1920; shownormal; settle; =40/266; asks 1";
  QTest::newRow("maximised at the normal width (only taller)")
      << 0 << any << 0 << "key 60; settle; max 386; settle; =60/386; restore; settle; =60/386; asks 1";
  QTest::newRow("fractional scale: answers a pixel short are on the grid")
      << 0 << any << -1 << "key 60; settle; =60/385; asks 1; drag 385; settle; =60/385; key 40; settle; =40/265; asks 2";
  QTest::newRow("fractional scale: a pixel wide too")
      << 0 << any << 1 << "key 60; settle; =60/387; drag 392; settle; =61/392; asks 1; drag 400; settle; =62/399";
  QTest::newRow("fractional scale: answers a pixel off are no refusals, so a cap still ends on the grid")
      << 0 << 703 << -1 << "key 60; settle; =60/385; key 40; settle; =40/265; key 160; settle; =112/697; asks 4";
  QTest::newRow("the same key twice against a cap: the same grid width both times")
      << 0 << 703 << 0 << "key 160; settle; =112/698; asks 2; key 160; settle; =112/698; asks 4";
  QTest::newRow("minimised: nothing changes")
      << 0 << any << 0 << "key 60; settle; min; key 80; settle; =60/386; asks 1; unmin; settle; =60/386; asks 1";
}

void TestWindowSizer::eventOrders() {
  QFETCH(int, minWidth);
  QFETCH(int, maxWidth);
  QFETCH(int, skew);
  QFETCH(QString, script);
  Desktop d;
  d.minWidth = minWidth;
  d.maxWidth = maxWidth;
  d.skew = skew;
  d.sizer.SetMetrics({6.0, 24, skew ? 1 : 0});
  for (const QString& raw : script.split(u';')) {
    const QString step = raw.trimmed();
    const QStringList w = step.split(u' ');
    const int arg = w.size() > 1 ? w[1].toInt() : 0;
    if (w[0] == QLatin1String("key")) {
      d.SetColumns(arg);
    } else if (w[0] == QLatin1String("answer")) {
      QVERIFY2(d.AnswerOne(), qPrintable(step));
    } else if (w[0] == QLatin1String("settle")) {
      QVERIFY2(d.Settle(), "resize loop");
    } else if (w[0] == QLatin1String("drag")) {
      d.normalClient = arg;
      d.ReportSize(arg);
    } else if (w[0] == QLatin1String("max")) {
      d.ReportState(WindowState::Maximized);
      d.RunRelayouts();
      d.ReportSize(arg);
    } else if (w[0] == QLatin1String("max'")) {
      d.ReportSize(arg);
      d.ReportState(WindowState::Maximized);
    } else if (w[0] == QLatin1String("restore")) {
      d.ReportState(WindowState::Normal);
      d.RunRelayouts();
      d.ReportSize(d.normalClient);
    } else if (w[0] == QLatin1String("restore'")) {
      d.ReportSize(d.normalClient);
      d.ReportState(WindowState::Normal);
    } else if (w[0] == QLatin1String("shownormal")) {
      d.toolkit = WindowState::Normal;
      d.queue.push_back(-1);
    } else if (w[0] == QLatin1String("min")) {
      d.ReportState(WindowState::Minimized);
    } else if (w[0] == QLatin1String("unmin")) {
      d.ReportState(WindowState::Normal);
    } else if (w[0] == QLatin1String("asks")) {
      QCOMPARE(d.requests, arg);
    } else if (step.startsWith(u'=')) {
      const QStringList cw = step.mid(1).split(u'/');
      QVERIFY2(d.columns == cw[0].toInt() && d.client == cw[1].toInt(),
               qPrintable(QStringLiteral("at '%1': columns %2, client %3").arg(step).arg(d.columns).arg(d.client)));
    } else {
      QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
  }
}

void TestWindowSizer::frameArrivingLateOrChangingLeavesTheWidth() {
  Desktop d;
  d.SetColumns(60);
  QVERIFY(d.Settle());
  QCOMPARE(d.sizer.OuterWidth(d.client), 386);
  // The window manager frames the window after it is shown: centre once more,
  // lay nothing out again.
  QVERIFY(d.sizer.FrameReported(QMargins(1, 20, 1, 1)));
  QCOMPARE(d.sizer.OuterWidth(d.client), 388);  // 6n + 28 with a 1 px frame
  QVERIFY(!d.sizer.AwaitingAnswer());
  // A theme switch: a wider frame, the same client, no second centring.
  QVERIFY(!d.sizer.FrameReported(QMargins(5, 24, 5, 5)));
  QCOMPARE(d.sizer.OuterWidth(d.client), 396);
  d.ReportSize(d.client);  // the client moved inside the new frame; its width did not change
  QVERIFY(d.Settle());
  QCOMPARE(d.columns, 60);
  QCOMPARE(d.client, 386);
  QCOMPARE(d.requests, 1);
  // No frame at all (decorations off) is not a first frame.
  Desktop bare;
  QVERIFY(!bare.sizer.FrameReported(QMargins()));
}

QTEST_APPLESS_MAIN(TestWindowSizer)
#include "test_window_sizer.moc"
