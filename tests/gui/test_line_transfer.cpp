// SPDX-License-Identifier: GPL-3.0-or-later
// The 100 ms exchange, driven tick by tick through a scripted clipboard and
// active-window state.

#include "common/appearance.h"
#include "fake_platform.h"
#include "line_transfer/fold_caret_line.h"
#include "common/box_insertion.h"
#include "main_window/main_form.h"
#include "main_window/status_panel.h"
#include "platform/qt_platform.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QClipboard>
#include <QGuiApplication>
#include <QStatusBar>
#include <QtTest>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A form whose timer is stopped, so each test decides when a tick happens.
struct Rig {
  FakePlatform platform;
  MainForm form{platform};
  Rig() { form.Timer->stop(); }
  void type(const QString& text) { form.Tx->insertPlainText(text); }
  void caretTo(int position, int anchor = -1) {
    QTextCursor c = form.Tx->textCursor();
    if (anchor >= 0) c.setPosition(anchor);
    c.setPosition(position, anchor >= 0 ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    form.Tx->setTextCursor(c);
  }
  // The text as the program's users know it: lines joined by CR LF.
  QString text() const { return form.Tx->toPlainText().replace(u'\n', kCrLf); }
};

}  // namespace

class TestLineTransfer : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { common::SetUpApplication(); }
  void firstTickSendsTheEmptyLine();
  void sendsWhatTheCaretLineFoldsTo_data();
  void sendsWhatTheCaretLineFoldsTo();
  void sendsTheSelectionUnchanged_data();
  void sendsTheSelectionUnchanged();
  void writesOnlyWhenTheTextChanges();
  void largeTextThatDoesNotFitLeavesTheBoxWhole_data();
  void largeTextThatDoesNotFitLeavesTheBoxWhole();
  void optionsAndWidthChangeWhatIsSent();
  void aRefusedWriteIsTriedAgain();
  void sendsOnceMoreAfterDeactivation();
  void watchCollectsNewClipboardTexts();
  void watchOffNeverReadsTheClipboard();
  void watchSkipsAClipboardThatCannotBeRead();
  void collectedTextIsAnAppendAndOneUndoStep();
  void activeMeansTheMainWindowIsTheActiveWindow();
  void eachInputAloneChangesTheNextWrite_data();
  void eachInputAloneChangesTheNextWrite();
  void watchNeverReadsWhileActive_data();
  void watchNeverReadsWhileActive();
  void readerTextsAreCollectedInOrderBetweenTicks();
  void readerTextsOutsideTheWatchAreDropped();
  void heldTicksDoNothingUntilTheLastHoldEnds_data();
  void heldTicksDoNothingUntilTheLastHoldEnds();
};

void TestLineTransfer::firstTickSendsTheEmptyLine() {
  Rig rig;
  rig.form.Timer_Timer();
  QCOMPARE(rig.platform.writes, QStringList{kCrLf});
  QCOMPARE(rig.form.Panels[0]->text(), kCrLf);
  QCOMPARE(rig.form.Transfer.LastText, kCrLf);
  QVERIFY(rig.form.Transfer.WasActive);
}

void TestLineTransfer::sendsWhatTheCaretLineFoldsTo_data() {
  QTest::addColumn<QString>("text");  // lines joined by CR LF, as the user's text
  QTest::addColumn<int>("caret");     // code units before the caret in that text
  QTest::addColumn<QString>("sent");
  QTest::newRow("one line") << "abc" << 3 << "abc\r\n";
  QTest::newRow("second line") << "abc\r\ndefg" << 6 << "defg\r\n";
  QTest::newRow("caret at a line's start") << "abc\r\ndefg" << 5 << "defg\r\n";
  QTest::newRow("caret at a line's end") << "abc\r\ndefg" << 3 << "abc\r\n";
  QTest::newRow("empty first line") << "\r\nabc" << 0 << "\r\n";
  QTest::newRow("wide characters") << "x\r\nあいう" << 4 << "あいう\r\n";
  QTest::newRow("folded at 60 columns") << QString(61, u'x') << 0 << QString(60, u'x') + "\r\nx\r\n";
}

void TestLineTransfer::sendsWhatTheCaretLineFoldsTo() {
  QFETCH(QString, text);
  QFETCH(int, caret);
  QFETCH(QString, sent);
  Rig rig;
  rig.form.Tx->setPlainText(text);
  // Positions in the box count a line break once; in the user's text CR LF counts twice.
  const int boxPosition = caret - static_cast<int>(text.left(caret).count(kCrLf));
  rig.caretTo(boxPosition);
  rig.form.Timer_Timer();
  QCOMPARE(rig.platform.writes.value(0), sent);
  // The box's caret line and offset give what folding the whole text gives.
  QCOMPARE(sent, line_transfer::FoldCaretLine(rig.text(), caret, 60, true, true));
}

void TestLineTransfer::sendsTheSelectionUnchanged_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("anchor");
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("sent");
  QTest::newRow("middle of a word") << "abc" << 1 << 2 << "b";
  QTest::newRow("selected backwards") << "abc" << 2 << 1 << "b";
  QTest::newRow("over a line break: CR LF, no folding, no break added")
      << QString("ab\n") + QString(70, u'y') << 1 << 73 << QString("b\r\n") + QString(70, u'y');
  QTest::newRow("an empty line inside") << "a\n\nb" << 0 << 4 << "a\r\n\r\nb";
  // Megabytes are taken from the whole text on a worker thread: the same text.
  QString lines;
  for (int i = 0; i < 80000; ++i) lines += QStringLiteral("%1 line \u3042\n").arg(i, 7, 10, QChar(u'0'));
  QString linesOut = lines.mid(3, lines.size() - 6);
  linesOut.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  QTest::newRow("megabytes over many lines, backwards") << lines << int(lines.size()) - 3 << 3 << linesOut;
}

void TestLineTransfer::sendsTheSelectionUnchanged() {
  QFETCH(QString, text);
  QFETCH(int, anchor);
  QFETCH(int, position);
  QFETCH(QString, sent);
  Rig rig;
  rig.form.Tx->setPlainText(text);
  rig.caretTo(position, anchor);
  rig.form.Timer_Timer();
  QCOMPARE(rig.platform.writes, QStringList{sent});
}

void TestLineTransfer::largeTextThatDoesNotFitLeavesTheBoxWhole_data() {
  QTest::addColumn<bool>("watch");
  QTest::newRow("collected by the watch") << true;
  QTest::newRow("pasted with Ctrl+V") << false;
}

void TestLineTransfer::largeTextThatDoesNotFitLeavesTheBoxWhole() {
  QFETCH(bool, watch);
  Rig rig;
  rig.form.Tx->setPlainText(QStringLiteral("keep"));
  rig.form.Insertion->Fits = [](qsizetype, qsizetype) { return false; };
  const QString large(box_insertion::kLarge + 5, u'y');
  if (watch) {
    rig.form.mnRM_Click();
    rig.form.Timer_Timer();
    rig.platform.active = false;
    rig.form.Timer_Timer();  // the send after leaving the window
    rig.platform.clipboard = large;
    rig.form.Timer_Timer();
    // Taken, so the same text is not tried again on every tick; the bar says why it is not in the box.
    QCOMPARE(rig.form.Transfer.LastText, large);
    QVERIFY2(rig.form.Stb->currentMessage().contains(QStringLiteral("メモリー")), qPrintable(rig.form.Stb->currentMessage()));
    rig.form.Stb->clearMessage();
    rig.form.Timer_Timer();
    QCOMPARE(rig.form.Stb->currentMessage(), QString());
  } else {
    QGuiApplication::clipboard()->setText(large);
    rig.form.Tx->paste();
    QCOMPARE(rig.platform.errors.size(), 1);
    QVERIFY(rig.platform.errors.constFirst().contains(QStringLiteral("メモリー")));
  }
  QCOMPARE(rig.text(), QStringLiteral("keep"));
  QVERIFY(!rig.form.Tx->document()->isUndoAvailable());
}

void TestLineTransfer::writesOnlyWhenTheTextChanges() {
  Rig rig;
  rig.form.Tx->setPlainText(QStringLiteral("same\nsame\nother"));
  rig.caretTo(0);
  rig.form.Timer_Timer();
  rig.caretTo(7);  // the identical second line
  rig.form.Timer_Timer();
  rig.form.Timer_Timer();
  QCOMPARE(rig.platform.writes, QStringList{QStringLiteral("same\r\n")});
  rig.caretTo(12);
  rig.form.Timer_Timer();
  rig.type(QStringLiteral("!"));
  rig.form.Timer_Timer();
  QCOMPARE(rig.platform.writes,
           (QStringList{QStringLiteral("same\r\n"), QStringLiteral("other\r\n"), QStringLiteral("ot!her\r\n")}));
}

void TestLineTransfer::optionsAndWidthChangeWhatIsSent() {
  Rig rig;
  rig.form.Tx->setPlainText(QString(12, u'x'));
  rig.form.SetColumns(10);
  rig.form.Timer_Timer();
  rig.form.mnRC_Click();  // no line break
  rig.form.Timer_Timer();
  rig.form.mnRD_Click();  // no folding
  rig.form.Timer_Timer();
  rig.form.SetColumns(11);  // folding is off: the same text, no write
  rig.form.Timer_Timer();
  QCOMPARE(rig.platform.writes, (QStringList{QString(10, u'x') + "\r\nxx\r\n", QString(10, u'x') + "\r\nxx",
                                             QString(12, u'x')}));
}

void TestLineTransfer::aRefusedWriteIsTriedAgain() {
  Rig rig;
  rig.platform.refuseWrites = true;
  rig.type(QStringLiteral("abc"));
  rig.form.Timer_Timer();
  QCOMPARE(rig.form.Panels[0]->text(), QStringLiteral("abc\r\n"));  // the panel went first
  QVERIFY(rig.form.Transfer.LastText.isEmpty());
  rig.platform.refuseWrites = false;
  rig.form.Timer_Timer();
  QCOMPARE(rig.platform.writes, QStringList{QStringLiteral("abc\r\n")});
  QCOMPARE(rig.form.Transfer.LastText, QStringLiteral("abc\r\n"));
}

void TestLineTransfer::sendsOnceMoreAfterDeactivation() {
  Rig rig;
  rig.type(QStringLiteral("a"));
  rig.form.Timer_Timer();
  rig.type(QStringLiteral("b"));  // the last edit before switching away
  rig.platform.active = false;
  rig.form.Timer_Timer();
  QVERIFY(!rig.form.Transfer.WasActive);
  rig.type(QStringLiteral("c"));
  rig.form.Timer_Timer();
  rig.form.Timer_Timer();
  QCOMPARE(rig.platform.writes, (QStringList{QStringLiteral("a\r\n"), QStringLiteral("ab\r\n")}));
  rig.platform.active = true;
  rig.form.Timer_Timer();
  QCOMPARE(rig.platform.writes.last(), QStringLiteral("abc\r\n"));
}

void TestLineTransfer::watchCollectsNewClipboardTexts() {
  Rig rig;
  rig.type(QStringLiteral("abc"));
  rig.form.Timer_Timer();  // sends abc CR LF
  rig.form.mnRM_Click();
  rig.platform.active = false;
  rig.form.Timer_Timer();  // the send after deactivation
  rig.form.Timer_Timer();
  QCOMPARE(rig.text(), QStringLiteral("abc"));  // its own text is not collected back
  rig.platform.clipboard = QStringLiteral("x");
  rig.form.Timer_Timer();
  rig.platform.clipboard = QStringLiteral("y");
  rig.form.Timer_Timer();
  rig.form.Timer_Timer();  // y again adds nothing
  QCOMPARE(rig.text(), QStringLiteral("abc\r\nx\r\ny"));
  QCOMPARE(rig.form.Transfer.LastText, QStringLiteral("y"));
  rig.platform.clipboard = QString();  // no text on the clipboard any more
  rig.form.Timer_Timer();
  QCOMPARE(rig.text(), QStringLiteral("abc\r\nx\r\ny\r\n"));
  QVERIFY(rig.form.Transfer.LastText.isEmpty());
  rig.platform.clipboard = QStringLiteral("p\r\nq");
  rig.form.Timer_Timer();
  QCOMPARE(rig.text(), QStringLiteral("abc\r\nx\r\ny\r\n\r\np\r\nq"));
  QCOMPARE(rig.platform.writes.size(), 1);  // collecting never writes
}

void TestLineTransfer::watchOffNeverReadsTheClipboard() {
  Rig rig;
  rig.platform.active = false;
  rig.platform.clipboard = QStringLiteral("x");
  for (int i = 0; i < 5; ++i) rig.form.Timer_Timer();
  QCOMPARE(rig.platform.reads, 0);
  QVERIFY(rig.text().isEmpty());
}

void TestLineTransfer::watchSkipsAClipboardThatCannotBeRead() {
  Rig rig;
  rig.form.mnRM_Click();
  rig.platform.active = false;
  rig.platform.clipboardReadable = false;  // its owner does not answer
  rig.platform.clipboard = QStringLiteral("x");
  rig.form.Timer_Timer();
  rig.form.Timer_Timer();
  QVERIFY(rig.text().isEmpty());
  QVERIFY(rig.form.Transfer.LastText.isEmpty());
  rig.platform.clipboardReadable = true;
  rig.form.Timer_Timer();
  QCOMPARE(rig.text(), QStringLiteral("\r\nx"));
}

void TestLineTransfer::collectedTextIsAnAppendAndOneUndoStep() {
  Rig rig;
  rig.form.Tx->setPlainText(QStringLiteral("one\ntwo"));
  rig.caretTo(1);
  rig.form.mnRM_Click();
  rig.platform.active = false;
  QTextBlock firstBlock = rig.form.Tx->document()->firstBlock();
  rig.platform.clipboard = QStringLiteral("three\r\nfour");
  rig.form.Timer_Timer();
  QCOMPARE(rig.text(), QStringLiteral("one\r\ntwo\r\nthree\r\nfour"));
  // The old lines were not rebuilt: the same first block, and the caret where it was.
  QVERIFY(rig.form.Tx->document()->firstBlock() == firstBlock);
  QCOMPARE(rig.form.Tx->textCursor().position(), 1);
  rig.form.Tx->undo();
  QCOMPARE(rig.text(), QStringLiteral("one\r\ntwo"));
  QVERIFY(!rig.form.Tx->document()->isUndoAvailable());  // it was one step
}

void TestLineTransfer::activeMeansTheMainWindowIsTheActiveWindow() {
  QtPlatform platform;
  MainForm form(platform);
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QVERIFY(platform.IsActiveWindow(&form));
  // A modal box of the program's own (the version box, a file dialog) makes it inactive.
  QDialog box(&form);
  bool activeWhileOpen = true;
  QTimer::singleShot(0, &box, [&] {
    box.activateWindow();
    activeWhileOpen = !QTest::qWaitFor([&] { return !platform.IsActiveWindow(&form); }, 2000);
    box.accept();
  });
  box.exec();
  QVERIFY(!activeWhileOpen);
}

void TestLineTransfer::eachInputAloneChangesTheNextWrite_data() {
  QTest::addColumn<int>("change");
  QTest::addColumn<QString>("sent");
  // From 12 x's then "yy", caret at the start, 10 columns, folding and break on.
  QTest::newRow("表示行数で改行 off") << 0 << QString(12, u'x') + "\r\n";
  QTest::newRow("改行コードの有無 off") << 1 << QString(10, u'x') + "\r\nxx";
  QTest::newRow("width 11") << 2 << QString(11, u'x') + "\r\nx\r\n";
  QTest::newRow("an edit") << 3 << "z" + QString(9, u'x') + "\r\nxxx\r\n";
  QTest::newRow("caret to the next line") << 4 << "yy\r\n";
  QTest::newRow("a selection") << 5 << "xx";
}

void TestLineTransfer::eachInputAloneChangesTheNextWrite() {
  QFETCH(int, change);
  QFETCH(QString, sent);
  Rig rig;
  rig.form.Tx->setPlainText(QString(12, u'x') + "\nyy");
  rig.form.SetColumns(10);
  rig.caretTo(0);
  rig.form.Timer_Timer();
  rig.form.Timer_Timer();
  QCOMPARE(rig.platform.writes, QStringList{QString(10, u'x') + "\r\nxx\r\n"});
  switch (change) {
    case 0: rig.form.mnRD_Click(); break;
    case 1: rig.form.mnRC_Click(); break;
    case 2: rig.form.SetColumns(11); break;
    case 3: rig.type(QStringLiteral("z")); break;
    case 4: rig.caretTo(13); break;
    case 5: rig.caretTo(2, 0); break;
  }
  rig.form.Timer_Timer();
  QCOMPARE(rig.platform.writes.size(), 2);
  QCOMPARE(rig.platform.writes.last(), sent);
}

void TestLineTransfer::watchNeverReadsWhileActive_data() {
  QTest::addColumn<bool>("reader");  // the desktop has a clipboard reader, or the tick polls
  QTest::newRow("reader") << true;
  QTest::newRow("polling") << false;
}

void TestLineTransfer::watchNeverReadsWhileActive() {
  QFETCH(bool, reader);
  Rig rig;
  rig.platform.reader.available = reader;
  rig.form.mnRM_Click();
  for (const QString& other : {QStringLiteral("x"), QStringLiteral("y")}) {
    rig.platform.clipboard = other;
    rig.platform.reader.Finish(other);
    rig.form.Timer_Timer();
  }
  QCOMPARE(rig.platform.reads, 0);
  QCOMPARE(rig.platform.reader.starts, 0);
  QVERIFY(rig.text().isEmpty());
}

void TestLineTransfer::readerTextsAreCollectedInOrderBetweenTicks() {
  Rig rig;
  FakeClipboardReader& reader = rig.platform.reader;
  reader.available = true;
  rig.type(QStringLiteral("abc"));
  rig.form.mnRM_Click();
  rig.form.Timer_Timer();
  const auto leftAfter = std::chrono::steady_clock::now();
  rig.platform.active = false;
  rig.form.Timer_Timer();  // the send after deactivation, then the reader is armed
  QVERIFY(reader.started);
  // Armed for what was copied since the window was last seen active.
  QVERIFY(reader.since != std::chrono::steady_clock::time_point{});
  QVERIFY(reader.since <= leftAfter);
  for (const QString& clip : {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("y"), QStringLiteral("p\r\nq"),
                              QString(), QStringLiteral("x")})
    reader.Finish(clip);  // all between two ticks
  QCOMPARE(rig.text(), QStringLiteral("abc"));  // taken in at the tick, which a file command may hold up
  rig.form.Timer_Timer();
  QCOMPARE(rig.text(), QStringLiteral("abc\r\nx\r\ny\r\np\r\nq\r\n\r\nx"));
  QCOMPARE(rig.form.Transfer.LastText, QStringLiteral("x"));
  for (int i = 0; i < 3; ++i) rig.form.Timer_Timer();
  QCOMPARE(rig.platform.reads, 0);  // nothing polled
  QCOMPARE(reader.starts, 1);
  QCOMPARE(rig.platform.writes, QStringList{QStringLiteral("abc\r\n")});
}

void TestLineTransfer::readerTextsOutsideTheWatchAreDropped() {
  Rig rig;
  FakeClipboardReader& reader = rig.platform.reader;
  reader.available = true;
  rig.form.mnRM_Click();
  rig.platform.active = false;
  rig.form.Timer_Timer();
  rig.form.Timer_Timer();
  QVERIFY(reader.started);
  // Back in the window before the tick noticed: the text is not collected, the reader stops.
  rig.platform.active = true;
  reader.Finish(QStringLiteral("late"));
  QVERIFY(!reader.started);
  rig.form.Timer_Timer();
  rig.platform.active = false;
  rig.form.Timer_Timer();
  QVERIFY(reader.started);
  // Read before the window came back, taken in after: not collected.
  reader.Finish(QStringLiteral("read while away"));
  rig.platform.active = true;
  rig.form.Timer_Timer();
  rig.platform.active = false;
  rig.form.Timer_Timer();
  rig.form.Timer_Timer();
  QVERIFY(reader.started);
  // The watch turned off: dropped at once, and the next tick stops the reader.
  rig.form.mnRM_Click();
  reader.Finish(QStringLiteral("unwatched"));
  rig.form.Timer_Timer();
  QVERIFY(!reader.started);
  QCOMPARE(rig.text(), QString());
  QCOMPARE(rig.form.Transfer.LastText, kCrLf);
}

void TestLineTransfer::heldTicksDoNothingUntilTheLastHoldEnds_data() {
  QTest::addColumn<QString>("way");
  QTest::addColumn<QString>("after");  // the box once the holds are over and a tick has run
  QTest::newRow("send") << "send" << "abcd";
  QTest::newRow("collect by reading") << "read" << "abc\r\nx";
  QTest::newRow("collect from the reader") << "reader" << "abc\r\nx";
}

// While a file command or an insertion holds the exchange, however deeply,
// its ticks neither send nor collect; the first tick after the last hold's
// end does what was waiting.
void TestLineTransfer::heldTicksDoNothingUntilTheLastHoldEnds() {
  QFETCH(QString, way);
  QFETCH(QString, after);
  Rig rig;
  rig.platform.reader.available = way == QLatin1String("reader");
  rig.type(QStringLiteral("abc"));
  if (way != QLatin1String("send")) rig.form.mnRM_Click();
  rig.form.Timer_Timer();
  if (way != QLatin1String("send")) {
    rig.platform.active = false;
    rig.form.Timer_Timer();  // the send after deactivation
  }
  const QStringList writes = rig.platform.writes;
  const int reads = rig.platform.reads;
  const QString panel = rig.form.Panels[0]->text();
  if (way == QLatin1String("send")) rig.type(QStringLiteral("d"));
  if (way == QLatin1String("read")) rig.platform.clipboard = QStringLiteral("x");
  auto tickChangesNothing = [&] {
    rig.form.Timer_Timer();
    return rig.platform.writes == writes && rig.platform.reads == reads && rig.form.Panels[0]->text() == panel &&
           rig.text() == (way == QLatin1String("send") ? QStringLiteral("abcd") : QStringLiteral("abc"));
  };
  BusyHold& hold = rig.form.Transfer.Hold();
  {
    const BusyHold::Scope outer(&hold);
    if (way == QLatin1String("reader")) rig.platform.reader.Finish(QStringLiteral("x"));
    {
      const BusyHold::Scope inner(&hold);
      QVERIFY(tickChangesNothing());
    }
    QVERIFY(tickChangesNothing());
  }
  rig.form.Timer_Timer();
  QCOMPARE(rig.text(), after);
  if (way == QLatin1String("send")) {
    QCOMPARE(rig.platform.writes, writes + QStringList{QStringLiteral("abcd\r\n")});
    QCOMPARE(rig.form.Panels[0]->text(), QStringLiteral("abcd\r\n"));
  } else {
    QCOMPARE(rig.platform.writes, writes);
    QCOMPARE(rig.form.Transfer.LastText, QStringLiteral("x"));
  }
}

QTEST_MAIN(TestLineTransfer)
#include "test_line_transfer.moc"
