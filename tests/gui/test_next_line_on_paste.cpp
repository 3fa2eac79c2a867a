// SPDX-License-Identifier: GPL-3.0-or-later
// "貼り付けたら次の行へ": pastes seen as clipboard requests move the caret on,
// driven by scripted requests, the ticks and the form's one-shot look on a
// scripted clock.

#include "common/appearance.h"
#include "common/clipboard_types.h"
#include "fake_platform.h"
#include "main_window/main_form.h"
#include "main_window/status_panel.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

const QString kFiveLines = QStringLiteral("one\n0123456789AB\nthree\nfour\nfive");

struct Rig {
  FakePlatform platform;
  MainForm form{platform};
  std::vector<clipboard::PasteRequest> coming;  // requests yet to arrive, in order
  qint64 lookAt = -1;                    // when the form's one-shot look fires; -1: not armed
  qint64 lastTick = 0;
  int looks = 0;                         // the looks that fired

  Rig() {
    form.Timer->stop();
    form.SetColumns(10);
    form.Tx->setPlainText(kFiveLines);
    QTextCursor c = form.Tx->textCursor();
    c.setPosition(0);
    form.Tx->setTextCursor(c);
  }
  // Every call that may arm the look arms it afresh from now, or stops it.
  void noteLook() { lookAt = form.PasteLook->isActive() ? platform.now + form.PasteLook->interval() : -1; }
  // The program over `ms` of scripted time: requests arriving (each told to
  // the form as it comes), the form's look when it is due, and the ticks
  // every 100 ms unless the exchange is held (or `ticks` is false).
  void run(qint64 ms, bool ticks = true) {
    const qint64 end = platform.now + ms;
    for (;;) {
      qint64 next = (platform.now / 100 + 1) * 100;
      if (lastTick < platform.now && platform.now % 100 == 0) next = platform.now;
      if (!coming.empty()) next = std::min(next, std::max(coming.front().at, platform.now));
      if (lookAt >= 0) next = std::min(next, std::max(lookAt, platform.now));
      if (next > end) break;
      platform.now = next;
      while (!coming.empty() && coming.front().at <= platform.now) {
        platform.requests.push_back(coming.front());
        coming.erase(coming.begin());
        if (platform.requestRecorded) {
          platform.requestRecorded();
          noteLook();
        }
      }
      if (lookAt >= 0 && lookAt <= platform.now) {
        ++looks;
        form.PasteLook_Timer();
        noteLook();
      }
      if (platform.now % 100 == 0 && lastTick < platform.now) {
        lastTick = platform.now;
        if (ticks && !form.Transfer.Held()) {
          form.Timer_Timer();
          noteLook();
        }
      }
    }
    platform.now = end;
  }
  // A request arriving `afterMs` after the current time, for `target` as X11
  // names it; `client` and `activeClient` 0 where the platform can't tell
  // them, and then the requesting window stands for its client.
  void request(const QByteArray& target, qint64 afterMs = 0, quint32 requestor = 7, quint32 client = 0,
               quint32 activeClient = 0) {
    const bool text = clipboard_types::RequestsText(std::string_view(target.constData(), std::size_t(target.size())));
    const clipboard::PasteRequest r{platform.now + afterMs, client ? client : requestor, activeClient, text};
    auto at = std::upper_bound(coming.begin(), coming.end(), r.at,
                               [](qint64 t, const clipboard::PasteRequest& c) { return t < c.at; });
    coming.insert(at, r);
  }
  void paste() {
    request("TARGETS", 10);
    request("text/plain;charset=utf-8", 12);
  }
  // Ctrl+V in the program in front (client 5), from a hidden window of its own.
  void pasteInFront(qint64 afterMs = 0) {
    request("TARGETS", afterMs, 0x00a00003, 0x00a00000, 0x00a00000);
    request("UTF8_STRING", afterMs + 2, 0x00a00003, 0x00a00000, 0x00a00000);
  }
  int caretLine() const { return form.Tx->textCursor().blockNumber(); }
};

}  // namespace

class TestNextLineOnPaste : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { common::SetUpApplication(); }
  void itemIsTheLastOfTheSettingsMenu();
  void eachPasteSendsTheNextLine();
  void fastPastesByTheProgramInFront_data();
  void fastPastesByTheProgramInFront();
  void pasteChecksWaitWhileTheTicksAreHeld();
  void noLooksWhileNothingIsPending();
  void nothingMovesOnceClosedOrEnded_data();
  void nothingMovesOnceClosedOrEnded();
  void requestStreamsAfterAWrite_data();
  void requestStreamsAfterAWrite();
};

void TestNextLineOnPaste::itemIsTheLastOfTheSettingsMenu() {
  FakePlatform platform;
  MainForm form(platform);
  const QList<QAction*> items = form.mnR->actions();
  QCOMPARE(items.size(), 6);
  QCOMPARE(items.at(4), form.mnRX->menuAction());
  QCOMPARE(items.at(5), form.mnRP);
  QCOMPARE(form.mnRP->text(), QStringLiteral("貼り付けたら次の行へ"));
  QVERIFY(!form.Transfer.Opts().NextOnPaste);
}

void TestNextLineOnPaste::eachPasteSendsTheNextLine() {
  Rig rig;
  rig.form.mnRP->trigger();
  rig.form.mnRM->trigger();  // the watch must not collect the lines back
  rig.run(300);
  QCOMPARE(rig.platform.writes, QStringList{QStringLiteral("one\r\n")});
  rig.platform.active = false;
  rig.run(1000);

  // The long line goes out folded, and the next paste moves past all its rows.
  const QStringList lines{QStringLiteral("0123456789\r\nAB\r\n"), QStringLiteral("three\r\n"),
                          QStringLiteral("four\r\n"), QStringLiteral("five\r\n")};
  for (int i = 0; i < lines.size(); ++i) {
    rig.paste();
    rig.run(1000);
    QCOMPARE(rig.caretLine(), i + 1);
    QCOMPARE(rig.form.Tx->textCursor().positionInBlock(), 0);
    QCOMPARE(rig.platform.writes.size(), i + 2);
    QCOMPARE(rig.platform.writes.last(), lines[i]);
    QCOMPARE(rig.form.Transfer.LastText, lines[i]);
    QCOMPARE(rig.form.Panels[0]->text(), lines[i]);
  }
  // On the last line the caret stays and nothing more goes out.
  rig.paste();
  rig.run(1000);
  QCOMPARE(rig.caretLine(), 4);
  QCOMPARE(rig.platform.writes.size(), 5);
  QCOMPARE(rig.form.Tx->toPlainText(), kFiveLines);
}

void TestNextLineOnPaste::fastPastesByTheProgramInFront_data() {
  QTest::addColumn<qint64>("interval");
  QTest::addColumn<qint64>("first");       // the first paste, ms after leaving the window
  QTest::addColumn<qint64>("seenLeaving");  // ms after leaving, the window stops looking active
  QTest::newRow("1.2 s apart") << qint64{1200} << qint64{1000} << qint64{0};
  QTest::newRow("0.4 s apart") << qint64{400} << qint64{1000} << qint64{0};
  QTest::newRow("0.3 s apart") << qint64{300} << qint64{1000} << qint64{0};
  QTest::newRow("first paste 50 ms after leaving") << qint64{400} << qint64{50} << qint64{0};
  QTest::newRow("first paste before the window looks inactive") << qint64{300} << qint64{50} << qint64{150};
}

void TestNextLineOnPaste::fastPastesByTheProgramInFront() {
  QFETCH(qint64, interval);
  QFETCH(qint64, first);
  QFETCH(qint64, seenLeaving);
  Rig rig;
  rig.form.mnRP->trigger();
  rig.run(300);
  QCOMPARE(rig.platform.writes, QStringList{QStringLiteral("one\r\n")});
  const qint64 left = rig.platform.now;
  // Runs to just before `at`, the window looking active until it is seen to have left.
  auto runUntil = [&](qint64 at) {
    while (rig.platform.now + 20 < at) {
      rig.platform.active = rig.platform.now + 20 < left + seenLeaving;
      rig.run(20);
    }
  };
  QStringList pasted;  // what each paste got
  for (int i = 0; i < 5; ++i) {
    const qint64 at = left + first + i * interval;
    runUntil(at);
    pasted << rig.platform.clipboard;
    rig.pasteInFront(at - rig.platform.now);
    // The next line is out once the paste's requests are over, not at a later tick.
    runUntil(at + 95);
    if (i < 4) QVERIFY2(rig.platform.clipboard != pasted.last(), qPrintable(QString::number(i)));
  }
  runUntil(rig.platform.now + 1000);
  QCOMPARE(rig.caretLine(), 4);
  QCOMPARE(pasted, (QStringList{QStringLiteral("one\r\n"), QStringLiteral("0123456789\r\nAB\r\n"),
                                QStringLiteral("three\r\n"), QStringLiteral("four\r\n"), QStringLiteral("five\r\n")}));
}

void TestNextLineOnPaste::pasteChecksWaitWhileTheTicksAreHeld() {
  // A file command holds the exchange while it changes the box piece by piece.
  Rig rig;
  rig.form.mnRP->trigger();
  rig.run(300);
  rig.platform.active = false;
  rig.run(100);
  rig.pasteInFront(10);
  {
    const BusyHold::Scope hold(&rig.form.Transfer.Hold());
    rig.run(190);
    QCOMPARE(rig.caretLine(), 0);
  }
  // Within 20 ms of the hold's end, by the look rather than a tick.
  rig.run(20, false);
  QCOMPARE(rig.caretLine(), 1);
}

void TestNextLineOnPaste::noLooksWhileNothingIsPending() {
  // Idle behind another window with the option on, the ticks alone wake the program.
  Rig rig;
  rig.form.mnRP->trigger();
  rig.run(300);
  rig.platform.active = false;
  rig.run(3000);
  QCOMPARE(rig.looks, 0);
  QVERIFY(!rig.form.PasteLook->isActive());
  rig.paste();
  rig.run(1000);
  QCOMPARE(rig.caretLine(), 1);
  const int forThePaste = rig.looks;
  QVERIFY2(forThePaste >= 1 && forThePaste <= 3, qPrintable(QString::number(forThePaste)));
  rig.run(3000);
  QCOMPARE(rig.looks, forThePaste);
  // Turned off, requests bring no look.
  rig.form.mnRP->trigger();
  rig.paste();
  rig.run(1000);
  QCOMPARE(rig.looks, forThePaste);
  QCOMPARE(rig.caretLine(), 1);
}

void TestNextLineOnPaste::nothingMovesOnceClosedOrEnded_data() {
  QTest::addColumn<bool>("exitCommand");
  QTest::newRow("window closed") << false;
  QTest::newRow("exit command") << true;
}

void TestNextLineOnPaste::nothingMovesOnceClosedOrEnded() {
  QFETCH(bool, exitCommand);
  Rig rig;
  rig.form.mnRP->trigger();
  rig.run(300);
  rig.platform.active = false;
  rig.run(100);
  rig.paste();  // pending when the program ends
  rig.run(30);
  QVERIFY(rig.form.PasteLook->isActive());
  const qsizetype writes = rig.platform.writes.size();
  const int looks = rig.looks;
  if (exitCommand)
    rig.form.mnFX_Click();
  else
    rig.form.close();
  QVERIFY(!rig.form.PasteLook->isActive());
  QVERIFY(!rig.form.Timer->isActive());
  QVERIFY(!rig.platform.requestRecorded);
  rig.noteLook();
  rig.paste();
  rig.run(1000, false);
  QCOMPARE(rig.looks, looks);
  QCOMPARE(rig.caretLine(), 0);
  QCOMPARE(rig.platform.writes.size(), writes);
}

void TestNextLineOnPaste::requestStreamsAfterAWrite_data() {
  QTest::addColumn<bool>("option");
  QTest::addColumn<QStringList>("requests");  // target@ms after the write; "active" for the window
  QTest::addColumn<bool>("moves");
  auto r = [](const char* s) { return QString::fromLatin1(s).split(u' '); };
  QTest::newRow("a paste") << true << r("UTF8_STRING@500") << true;
  QTest::newRow("targets then text across ticks") << true << r("TARGETS@450 UTF8_STRING@560") << true;
  QTest::newRow("several forms for one paste") << true
                                               << r("TARGETS@400 text/plain;charset=utf-8@410 UTF8_STRING@440")
                                               << true;
  QTest::newRow("option off") << false << r("UTF8_STRING@500") << false;
  QTest::newRow("window active") << true << r("active@0 UTF8_STRING@500") << false;
  QTest::newRow("window activated while the paste is pending") << true << r("UTF8_STRING@550 active@580") << false;
  QTest::newRow("target list only") << true << r("TARGETS@500") << false;
  QTest::newRow("another form than text") << true << r("text/html@500") << false;
  QTest::newRow("manager reading right after the write") << true << r("TARGETS@3 UTF8_STRING@4") << false;
}

void TestNextLineOnPaste::requestStreamsAfterAWrite() {
  QFETCH(bool, option);
  QFETCH(QStringList, requests);
  QFETCH(bool, moves);
  Rig rig;
  if (option) rig.form.mnRP->trigger();
  rig.run(300);
  rig.form.Tx->insertPlainText(QStringLiteral("x"));  // changed: the next tick writes it
  rig.platform.active = false;
  rig.run(100);
  QCOMPARE(rig.platform.writes.last(), QStringLiteral("xone\r\n"));
  const qint64 wroteAt = rig.platform.now;
  const qsizetype writes = rig.platform.writes.size();
  for (const QString& request : requests) {
    const qint64 at = wroteAt + request.section(u'@', 1).toLongLong();
    if (rig.platform.now + 20 < at) rig.run(((at - rig.platform.now) / 20) * 20);
    const QString what = request.section(u'@', 0, 0);
    if (what == QLatin1String("active"))
      rig.platform.active = true;
    else
      rig.request(what.toLatin1(), at - rig.platform.now);
  }
  rig.run(1000);
  QCOMPARE(rig.caretLine(), moves ? 1 : 0);
  QCOMPARE(rig.platform.writes.size(), writes + (moves ? 1 : 0));
}

QTEST_MAIN(TestNextLineOnPaste)
#include "test_next_line_on_paste.moc"
