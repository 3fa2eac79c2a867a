// SPDX-License-Identifier: GPL-3.0-or-later
// The option toggles, the status-bar panel, clear, exit and the version box,
// driven offscreen through fake platform seams.

#include "common/appearance.h"
#include "fake_platform.h"
#include "main_window/layout.h"
#include "main_window/main_form.h"
#include "main_window/status_panel.h"
#include "try_wait.h"
#include "version_box/ver_box.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QMenuBar>
#include <QtTest>

#include <functional>

namespace {

// Renders a flag as "1" or "0", so Flipped can invert an entry by testing whether its value is
// exactly "1".
QString Bool(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// Everything an option command could touch, as "name=value" lines.
QStringList Snapshot(const MainForm& f) {
  // Entries stay in one fixed order, so comparing two snapshots with QCOMPARE matches them name by
  // name and position by position. Each option appears up to three ways: the stored value from
  // Transfer.Opts, the menu item's check mark, and the widget that follows it (panel 3's enabled
  // state, the status bar's visibility).
  return {
      QStringLiteral("Watch=") + Bool(f.Transfer.Opts().Watch),
      QStringLiteral("mnRM=") + Bool(f.mnRM->isChecked()),
      QStringLiteral("AddBreak=") + Bool(f.Transfer.Opts().AddBreak),
      QStringLiteral("mnRC=") + Bool(f.mnRC->isChecked()),
      QStringLiteral("Panel3=") + Bool(f.Panels[2]->isEnabled()),
      QStringLiteral("Fold=") + Bool(f.Transfer.Opts().Fold),
      QStringLiteral("mnRD=") + Bool(f.mnRD->isChecked()),
      QStringLiteral("ShowStatus=") + Bool(f.ShowStatus()),
      QStringLiteral("mnRS=") + Bool(f.mnRS->isChecked()),
      QStringLiteral("Stb=") + Bool(!f.Stb->isHidden()),
      QStringLiteral("NextOnPaste=") + Bool(f.Transfer.Opts().NextOnPaste),
      QStringLiteral("mnRP=") + Bool(f.mnRP->isChecked()),
      QStringLiteral("Columns=") + QString::number(f.Transfer.Opts().Columns),
      QStringLiteral("OuterWidth=") + QString::number(f.frameGeometry().width()),
      QStringLiteral("OuterHeight=") + QString::number(f.frameGeometry().height()),
      QStringLiteral("Text=") + f.Tx->toPlainText(),
      QStringLiteral("LastText=") + f.Transfer.LastText,
      QStringLiteral("Panel1=") + f.Panels[0]->text(),
  };
}

// `state` with the boolean entries named in `keys` inverted.
QStringList Flipped(QStringList state, const QStringList& keys) {
  // Any entry whose name is not in `keys` is kept as it is, so a snapshot with nothing listed
  // comes back unchanged.
  for (QString& line : state) {
    // The name is everything before the first '=', so a value such as the box's text may itself
    // contain '='.
    const QString key = line.section(u'=', 0, 0);
    // Any value but "1" becomes "1": "mnRM=0" turns into "mnRM=1". Only boolean names belong in
    // `keys`; a listed "Columns=60" would come back as "Columns=1".
    if (keys.contains(key)) line = key + u'=' + Bool(line.section(u'=', 1) != QLatin1String("1"));
  }
  // `state` was taken by value, so the caller's snapshot is left untouched.
  return state;
}

// Shows the form and waits until it is mapped, so geometry, focus and click checks run against a
// real window.
void Show(MainForm& form) {
  form.show();
  // A failure here ends only Show; QtTest still records it against the calling test.
  QVERIFY(QTest::qWaitForWindowExposed(&form));
}

// Opens the version box through its menu item and runs `inside` from within
// its modal loop. If `inside` leaves it open, it is closed afterwards and the
// result says so.
struct BoxRun {
  // Set only when the box still exists and is hidden once `inside` returns.
  bool closedInside = false;
  // Stays -1 until the box's finished signal arrives, since QDialog results are Accepted (1) or
  // Rejected (0).
  int result = -1;
  // A QPointer clears itself when the box is destroyed, which tells callers whether closing
  // deleted it.
  QPointer<VerBox> box;
};

// The zero-delay timer is queued before the menu item is triggered, so it fires from inside the
// modal loop that the trigger opens. If the active modal widget is not a VerBox, the callback does
// nothing and the result stays -1.
BoxRun RunVersionBox(MainForm& form, const std::function<void(VerBox&)>& inside) {
  BoxRun run;
  // `run` and `inside` are captured by reference. They stay alive because the trigger below
  // returns only after the box has closed.
  QTimer::singleShot(0, &form, [&] {
    // Looks the box up through the active modal widget rather than a member of the form, so the
    // box that is actually open gets driven.
    auto* box = qobject_cast<VerBox*>(QApplication::activeModalWidget());
    if (!box) return;
    run.box = box;
    // With the box as the context object, the connection goes away with the box.
    QObject::connect(box, &QDialog::finished, box, [&run](int result) { run.result = result; });
    inside(*box);
    // Read through the QPointer because `inside` may already have closed and deleted the box.
    run.closedInside = run.box && !run.box->isVisible();
    // A box the callback left open is rejected, so its result reads 0 instead of -1.
    if (run.box && run.box->isVisible()) run.box->done(QDialog::Rejected);
  });
  form.mnHV->trigger();  // returns once the box is closed
  return run;
}

}  // namespace

// Each slot with a `_data` companion runs once per row that the companion adds.
class TestOptions : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs this once, before the first test function.
  void initTestCase() { common::SetUpApplication(); }
  void optionSteps_data();
  void optionSteps();
  void hidingTheStatusBarGrowsTheTextBox_data();
  void hidingTheStatusBarGrowsTheTextBox();
  void clearIsOneUndoStep_data();
  void clearIsOneUndoStep();
  void collectedClippingIsOneUndoStep_data();
  void collectedClippingIsOneUndoStep();
  void exitSendsOnceAndEnds_data();
  void exitSendsOnceAndEnds();
  void versionBoxGeometry_data();
  void versionBoxGeometry();
  void versionBoxContents();
  void versionBoxCloses_data();
  void versionBoxCloses();
  void versionBoxIsMadeAfreshEachTime();
  void mainWindowIsInactiveWhileTheBoxIsOpen();
  void watchIsGreyedWhereTheDesktopForbidsIt();
};

// `flipped` names Snapshot entries. Each group below holds the entries that must change together
// when one option changes.
void TestOptions::optionSteps_data() {
  QTest::addColumn<QStringList>("steps");    // menu items or panel clicks, in order
  QTest::addColumn<QStringList>("flipped");  // what differs from the start afterwards

  // The watch option and its menu check mark.
  const QStringList watch{QStringLiteral("Watch"), QStringLiteral("mnRM")};
  // The line-break option, its check mark and panel 3, whose enabled state shows the option.
  const QStringList lineBreak{QStringLiteral("AddBreak"), QStringLiteral("mnRC"), QStringLiteral("Panel3")};
  const QStringList fold{QStringLiteral("Fold"), QStringLiteral("mnRD")};
  // Showing the status bar also covers whether the bar widget is hidden.
  const QStringList status{QStringLiteral("ShowStatus"), QStringLiteral("mnRS"), QStringLiteral("Stb")};
  const QStringList nextOnPaste{QStringLiteral("NextOnPaste"), QStringLiteral("mnRP")};
  // Splits a row's text on spaces into step names: "watch break" gives the steps "watch" and
  // "break".
  auto steps = [](const char* s) { return QString::fromLatin1(s).split(u' '); };

  QTest::newRow("watch on") << steps("watch") << watch;
  // Toggling twice returns to the starting state, so nothing should differ from the first
  // snapshot.
  QTest::newRow("watch on and off") << steps("watch watch") << QStringList{};
  QTest::newRow("line break off") << steps("break") << lineBreak;
  QTest::newRow("line break off and on") << steps("break break") << QStringList{};
  QTest::newRow("fold off") << steps("fold") << fold;
  QTest::newRow("fold off and on") << steps("fold fold") << QStringList{};
  QTest::newRow("status bar hidden") << steps("status") << status;
  QTest::newRow("status bar hidden and shown") << steps("status status") << QStringList{};
  QTest::newRow("all four off or on") << steps("watch break fold status") << watch + lineBreak + fold + status;
  QTest::newRow("next line on paste on") << steps("paste") << nextOnPaste;
  QTest::newRow("next line on paste on and off") << steps("paste paste") << QStringList{};
  // Clicks on panels 1 and 2 must leave every entry alone.
  QTest::newRow("panel 1 click does nothing") << steps("panel1") << QStringList{};
  QTest::newRow("panel 2 click does nothing") << steps("panel2") << QStringList{};
  QTest::newRow("panel 3 click turns the line break off") << steps("panel3") << lineBreak;
  // Panel 3 toggles the line break even while greyed, so a second click restores it.
  QTest::newRow("greyed panel 3 click turns the line break back on") << steps("panel3 panel3") << QStringList{};
  QTest::newRow("greyed by the menu, panel 3 click turns it back on") << steps("break panel3") << QStringList{};
  QTest::newRow("menu restores what panel 3 turned off") << steps("panel3 break") << QStringList{};
  QTest::newRow("panel 3 works again once restored") << steps("panel3 break panel3") << lineBreak;
  QTest::newRow("panel 3 with the status bar hidden and shown") << steps("status status panel3") << lineBreak;
  // "press3" presses panel 3 through its accessibility interface, the path a screen reader takes.
  QTest::newRow("panel 3 pressed by a screen reader") << steps("press3") << lineBreak;
  QTest::newRow("greyed panel 3 pressed by a screen reader") << steps("press3 press3") << QStringList{};
  QTest::newRow("greyed by the menu, pressed back on") << steps("break press3") << QStringList{};
  QTest::newRow("pressed off, clicked back on") << steps("press3 panel3") << QStringList{};
  // However an option changes, the marks and the panels show it.
  QTest::newRow("line break off on the exchange") << steps("xbreak") << lineBreak;
  // Steps starting with "x" change the options through SetOptions directly, bypassing the menu
  // items and panels.
  QTest::newRow("all set on the exchange") << steps("xwatch xbreak xfold xpaste") << watch + lineBreak + fold + nextOnPaste;
  QTest::newRow("set on the exchange, then from the menu") << steps("xwatch watch xfold fold") << QStringList{};
  QTest::newRow("status bar by its handler") << steps("statushandler") << status;
}

// Each step runs in order, followed by the check that nothing was written to the clipboard.
void TestOptions::optionSteps() {
  QFETCH(QStringList, steps);
  QFETCH(QStringList, flipped);
  FakePlatform platform;
  MainForm form(platform);
  Show(form);
  // A line that differs from what was last sent: a send would show up.
  form.Tx->setPlainText(QStringLiteral("abc"));
  form.Transfer.LastText = QStringLiteral("sent before");
  // The baseline is taken after the text and LastText are set, so only the steps' effects count
  // against it.
  const QStringList before = Snapshot(form);
  // Cleared after setup so that any write seen afterwards comes from a step.
  platform.writes.clear();

  for (const QString& step : steps) {
    if (step == QLatin1String("watch")) form.mnRM->trigger();
    else if (step == QLatin1String("break")) form.mnRC->trigger();
    else if (step == QLatin1String("fold")) form.mnRD->trigger();
    else if (step == QLatin1String("status")) form.mnRS->trigger();
    else if (step == QLatin1String("paste")) form.mnRP->trigger();
    else if (step == QLatin1String("statushandler")) form.mnRS_Click();
    else if (step.startsWith(u'x')) {
      // A copy of the current options. The reference below points at the field the step names.
      LineTransfer::Options options = form.Transfer.Opts();
      // Any "x" step other than xwatch, xbreak or xfold lands on NextOnPaste.
      bool& option = step == QLatin1String("xwatch")   ? options.Watch
                     : step == QLatin1String("xbreak") ? options.AddBreak
                     : step == QLatin1String("xfold")  ? options.Fold
                                                       : options.NextOnPaste;
      option = !option;
      // The whole struct goes back in one call, with only the one field changed.
      form.Transfer.SetOptions(options);
    }
    else if (step == QLatin1String("press3"))
      QAccessible::queryAccessibleInterface(form.Panels[2])
          ->actionInterface()
          ->doAction(QAccessibleActionInterface::pressAction());
    else if (step.startsWith(QLatin1String("panel")))
      QTest::mouseClick(form.Panels[step.back().digitValue() - 1], Qt::LeftButton);
    else
      QFAIL(qPrintable(step));
    // Checked after every step, so a send caused by any single step is caught and named.
    QVERIFY2(platform.writes.isEmpty(), qPrintable(step + QStringLiteral(" sent something")));
  }
  // Every entry outside `flipped` must equal its starting value.
  QCOMPARE(Snapshot(form), Flipped(before, flipped));
}

// A height of 0 keeps the start-up height. 2500 twips at 15 twips a pixel gives 166 pixels, since
// integer division drops the fraction of 166.67.
void TestOptions::hidingTheStatusBarGrowsTheTextBox_data() {
  QTest::addColumn<int>("outerHeightPx");  // 0: the height the window starts with
  QTest::addColumn<int>("columns");
  QTest::newRow("start-up size") << 0 << 60;
  QTest::newRow("2500 twips tall") << 2500 / 15 << 60;
  QTest::newRow("tall and narrow") << 600 << 10;
  QTest::newRow("wide") << 0 << 160;
}

void TestOptions::hidingTheStatusBarGrowsTheTextBox() {
  QFETCH(int, outerHeightPx);
  QFETCH(int, columns);
  FakePlatform platform;
  // The screen must be set before the form is built, so the form lays itself out for a 96 dpi
  // screen.
  platform.screen = {QSize(2000, 1200), 96.0};
  MainForm form(platform);
  Show(form);
  form.SetColumns(columns);
  if (outerHeightPx) {
    // Outer frame size minus client size gives the title bar and borders. resize() takes a client
    // size, so the frame is subtracted to reach the outer height: 600 outer with a 30 px frame
    // gives a 570 px client.
    const QSize frame = form.frameGeometry().size() - form.size();
    form.resize(form.width(), outerHeightPx - frame.height());
  }
  // Lets pending resize and layout events run before geometry is read.
  QTest::qWait(0);
  const QRect outer = form.frameGeometry();
  const int shownTx = form.Tx->height();
  const int bar = form.Stb->height();
  const int menu = form.menuBar()->height();
  // A zero height would make the sums below hold trivially.
  QVERIFY(bar > 0);
  QVERIFY(menu > 0);
  // The box takes the whole client area between the menu bar and the status bar.
  QCOMPARE(shownTx, form.height() - menu - bar);
  // QRect::bottom() is top + height - 1, hence the +1 to reach the next widget's top.
  QCOMPARE(form.Tx->geometry().top(), form.menuBar()->geometry().bottom() + 1);
  QCOMPARE(form.Tx->geometry().bottom() + 1, form.Stb->geometry().top());

  form.mnRS->trigger();
  // TRY_COMPARE retries while the relayout after hiding the bar lands.
  TRY_COMPARE(form.Tx->height(), form.height() - menu);
  QCOMPARE(form.Tx->height(), shownTx + bar);
  QCOMPARE(form.Tx->geometry().bottom() + 1, form.height());
  // The window keeps its outer size; the box takes over the bar's height instead.
  QCOMPARE(form.frameGeometry().size(), outer.size());
  // Hiding the bar does not change the column setting.
  QCOMPARE(form.Transfer.Opts().Columns, columns);

  form.mnRS->trigger();
  // Showing the bar again gives the box back exactly its first height, and the bar its first
  // height.
  TRY_COMPARE(form.Tx->height(), shownTx);
  QCOMPARE(form.Stb->height(), bar);
  QCOMPARE(form.frameGeometry().size(), outer.size());
}

void TestOptions::clearIsOneUndoStep_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("selectFrom");  // -1: no selection
  QTest::addColumn<int>("selectTo");
  QTest::addColumn<bool>("byKey");  // Ctrl+C, else the menu item
  const QString two = QStringLiteral("line one\nline two");
  QTest::newRow("menu, caret at the end") << two << -1 << -1 << false;
  QTest::newRow("menu, with a selection") << two << 5 << 12 << false;
  QTest::newRow("Ctrl+C, with a selection") << two << 5 << 12 << true;
  QTest::newRow("Ctrl+C, caret at the start") << two << 0 << 0 << true;
  // 5000 copies of one wide character, to check that a long, wide text is also cleared and
  // restored as a single step.
  QTest::newRow("wide and long text") << QString(5000, QChar(0x3042)) << -1 << -1 << true;
}

void TestOptions::clearIsOneUndoStep() {
  QFETCH(QString, text);
  QFETCH(int, selectFrom);
  QFETCH(int, selectTo);
  QFETCH(bool, byKey);
  FakePlatform platform;
  MainForm form(platform);
  Show(form);
  // The window must be active for the key click to reach the text box as a user's would.
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.Tx->setFocus();
  form.Tx->setPlainText(text);
  if (selectFrom >= 0) {
    QTextCursor cursor = form.Tx->textCursor();
    cursor.setPosition(selectFrom);
    cursor.setPosition(selectTo, QTextCursor::KeepAnchor);
    form.Tx->setTextCursor(cursor);
  }
  // LastText and the clipboard are given known values, so any copy or send made by clearing would
  // show.
  form.Transfer.LastText = QStringLiteral("last sent");
  platform.clipboard = QStringLiteral("on the clipboard");
  platform.writes.clear();

  // Ctrl+C clears the box here rather than copying, as the checks below require.
  if (byKey)
    QTest::keyClick(form.Tx, Qt::Key_C, Qt::ControlModifier);
  else
    form.mnFC->trigger();
  // The box empties whether or not there was a selection.
  QCOMPARE(form.Tx->toPlainText(), QString());
  QCOMPARE(form.Transfer.LastText, QStringLiteral("last sent"));
  QVERIFY(platform.writes.isEmpty());  // nothing was copied
  QCOMPARE(platform.clipboard, QStringLiteral("on the clipboard"));

  // One undo must bring back the whole text.
  QTest::keyClick(form.Tx, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(form.Tx->toPlainText(), text);
}

void TestOptions::collectedClippingIsOneUndoStep_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("clips");
  QTest::addColumn<QString>("collected");  // the box's text after the last clipping
  QTest::newRow("after typing") << "abc" << QStringList{QStringLiteral("one")} << "abc\none";
  // Even an empty box gets a line break before the collected clipping.
  QTest::newRow("into an empty box") << "" << QStringList{QStringLiteral("one")} << "\none";
  QTest::newRow("two clippings, undo takes the last")
      << "abc" << QStringList{QStringLiteral("one"), QStringLiteral("two")} << "abc\none\ntwo";
  // The clipping's CRLF line ends arrive in the box as plain line breaks.
  QTest::newRow("clipping of several lines") << "abc" << QStringList{QStringLiteral("x\r\ny\r\nz")}
                                             << "abc\nx\ny\nz";
}

void TestOptions::collectedClippingIsOneUndoStep() {
  QFETCH(QString, typed);
  QFETCH(QStringList, clips);
  QFETCH(QString, collected);
  FakePlatform platform;
  MainForm form(platform);
  Show(form);
  QTest::keyClicks(form.Tx, typed);
  // The watch must be on for ticks to collect the clipboard into the box.
  form.mnRM->trigger();
  // Both are set, so the tick treats the window as already inactive and the clipboard as another
  // program's.
  platform.active = false;
  form.Transfer.WasActive = false;

  // Holds the text as it was just before the last clipping, which a single undo should restore.
  QString beforeLast;
  for (const QString& clip : clips) {
    beforeLast = form.Tx->toPlainText();
    platform.clipboard = clip;
    // Calls the tick handler directly, one tick per clipping, with no event loop involved.
    form.Timer_Timer();
  }
  QCOMPARE(form.Tx->toPlainText(), collected);
  // LastText holds the clipping as it came, CRLF included.
  QCOMPARE(form.Transfer.LastText, clips.last());

  QTest::keyClick(form.Tx, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(form.Tx->toPlainText(), beforeLast);
  // Checked only for one clipping after typing, where the step before the clipping is the typing
  // itself.
  if (clips.size() == 1 && !typed.isEmpty()) {
    // The typing before it is a step of its own.
    QTest::keyClick(form.Tx, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(form.Tx->toPlainText().size() < typed.size());
  }
}

void TestOptions::exitSendsOnceAndEnds_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("selectFrom");  // -1: caret at the end, no selection
  QTest::addColumn<bool>("alreadySent");
  QTest::addColumn<QStringList>("writes");
  QTest::addColumn<bool>("close");  // by the title bar: no final send, the same keeping
  QTest::newRow("caret line") << "abc def" << -1 << false << QStringList{QStringLiteral("abc def\r\n")} << false;
  // A selection from 4 to the end sends just "def", with no line break added; the caret line gets
  // CRLF.
  QTest::newRow("selection") << "abc def" << 4 << false << QStringList{QStringLiteral("def")} << false;
  QTest::newRow("line already on the clipboard") << "abc def" << -1 << true << QStringList{} << false;
  QTest::newRow("close, line not sent yet") << "abc def" << -1 << false << QStringList{} << true;
  QTest::newRow("close with a selection") << "abc def" << 4 << false << QStringList{} << true;
  QTest::newRow("close, line already sent") << "abc def" << -1 << true << QStringList{} << true;
}

void TestOptions::exitSendsOnceAndEnds() {
  QFETCH(QString, text);
  QFETCH(int, selectFrom);
  QFETCH(bool, alreadySent);
  QFETCH(QStringList, writes);
  QFETCH(bool, close);
  FakePlatform platform;
  MainForm form(platform);
  Show(form);
  form.Tx->setPlainText(text);
  // The cursor goes to the end. With a selectFrom, KeepAnchor leaves the anchor at the end and
  // moves the position back.
  QTextCursor cursor = form.Tx->textCursor();
  cursor.movePosition(QTextCursor::End);
  if (selectFrom >= 0) cursor.setPosition(selectFrom, QTextCursor::KeepAnchor);
  form.Tx->setTextCursor(cursor);
  // SendLine writes the line first, and the clipboard is then set to that write, so exit finds it
  // already sent.
  if (alreadySent) form.SendLine();
  platform.clipboard = QStringLiteral("before");
  if (alreadySent) platform.clipboard = platform.writes.last();
  const QString clipboardBefore = platform.clipboard;
  // Cleared after setup, so only writes made by exit or close are compared.
  platform.writes.clear();

  // The application's own event loop, as the program runs it; exit must end it.
  QTimer guard;
  // Quits the loop with 99 after 10 s, so a program that never ends fails on rc instead of
  // blocking the run.
  guard.setSingleShot(true);
  connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  // Queued with zero delay, so it runs only once exec() below has started the loop.
  if (close)
    QTimer::singleShot(0, &form, &QWidget::close);
  else
    QTimer::singleShot(0, form.mnFX, &QAction::trigger);
  // Returns 0 only if something other than the guard ended the loop.
  const int rc = QCoreApplication::exec();
  guard.stop();
  QCOMPARE(rc, 0);
  QCOMPARE(platform.writes, writes);
  // The clipboard keeps either its old content or the last send; it is never emptied.
  QCOMPARE(platform.clipboard, writes.isEmpty() ? clipboardBefore : writes.last());  // never cleared
  // `kept` holds exactly one entry, equal to the final clipboard.
  QCOMPARE(platform.kept, QStringList{platform.clipboard});  // kept once, after the last send
  QVERIFY(form.isHidden());
  // The form's timer is stopped once the program has ended.
  QVERIFY(!form.Timer->isActive());

  // No tick after exit, however the line changes.
  form.Tx->setPlainText(QStringLiteral("typed after exit"));
  // Gives the event loop 350 ms in which a running Timer would fire and send the new line.
  QTest::qWait(350);
  QCOMPARE(platform.writes, writes);
}

// Each row names one control and gives its rectangle in pixels; "box" gives the dialog's position
// and client size.
void TestOptions::versionBoxGeometry_data() {
  QTest::addColumn<double>("dpi");
  QTest::addColumn<QString>("control");  // "box": its position and client size
  QTest::addColumn<QRect>("pixels");
  // 96 dpi: 15 twips a pixel.
  QTest::newRow("96 dpi box") << 96.0 << "box" << QRect(304, 181, 257, 82);
  QTest::newRow("96 dpi Image1") << 96.0 << "Image1" << QRect(12, 13, 32, 32);
  QTest::newRow("96 dpi Label2") << 96.0 << "Label2" << QRect(58, 11, 166, 20);
  QTest::newRow("96 dpi Label1") << 96.0 << "Label1" << QRect(165, 30, 89, 16);
  QTest::newRow("96 dpi Command1") << 96.0 << "Command1" << QRect(92, 51, 66, 26);
  // 144 dpi: 10 twips a pixel, halves rounded away from zero.
  QTest::newRow("144 dpi box") << 144.0 << "box" << QRect(456, 272, 386, 123);
  QTest::newRow("144 dpi Image1") << 144.0 << "Image1" << QRect(18, 20, 48, 48);
  QTest::newRow("144 dpi Label2") << 144.0 << "Label2" << QRect(87, 17, 249, 30);
  QTest::newRow("144 dpi Label1") << 144.0 << "Label1" << QRect(248, 45, 134, 24);
  QTest::newRow("144 dpi Command1") << 144.0 << "Command1" << QRect(138, 77, 99, 39);
}

void TestOptions::versionBoxGeometry() {
  QFETCH(double, dpi);
  QFETCH(QString, control);
  QFETCH(QRect, pixels);
  FakePlatform platform;
  // The screen's dpi must be set before the form exists, for the box to be laid out at that dpi.
  platform.screen = {QSize(1920, 1080), dpi};
  MainForm form(platform);
  Show(form);
  QRect seen;
  const BoxRun run = RunVersionBox(form, [&](VerBox& box) {
    if (control == QLatin1String("box")) {
      seen = QRect(box.pos(), box.size());
    } else {
      // Any control name other than the first three falls to Command1.
      QWidget* named = control == QLatin1String("Image1")   ? static_cast<QWidget*>(box.Image1)
                       : control == QLatin1String("Label2") ? static_cast<QWidget*>(box.Label2)
                       : control == QLatin1String("Label1") ? static_cast<QWidget*>(box.Label1)
                                                            : static_cast<QWidget*>(box.Command1);
      seen = named->geometry();
    }
  });
  // A result other than -1 shows the callback found the box and the box then finished.
  QVERIFY(run.result != -1);
  QCOMPARE(seen, pixels);
}

void TestOptions::versionBoxContents() {
  FakePlatform platform;
  MainForm form(platform);
  Show(form);
  const BoxRun run = RunVersionBox(form, [&](VerBox& box) {
    QVERIFY(box.isModal());
    QCOMPARE(box.parentWidget(), &form);
    const Qt::WindowFlags flags = box.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes fix the box's size.
    QCOMPARE(box.minimumSize(), box.maximumSize());  // not resizable
    QCOMPARE(box.Label1->text(), QStringLiteral("Version 2.04.0017"));  // the project's 2.4.0.17
    QCOMPARE(box.Label2->text(), QStringLiteral("Taltrove"));
    const QFontInfo title(box.Label2->font());
    QCOMPARE(title.family(), QStringLiteral("IPAPGothic"));
    QCOMPARE(title.pointSize(), 12);
    QVERIFY(title.bold());
    // The pixmap's device-independent size matches the label, so the icon fills the label at any
    // dpi.
    QCOMPARE(box.Image1->pixmap().deviceIndependentSize().toSize(), box.Image1->size());  // the icon, drawn
    QCOMPARE(box.Command1->text(), QStringLiteral("OK"));
    QVERIFY(box.Command1->isDefault());
    // Heard whole as the box opens, though only OK takes the focus.
    QCOMPARE(QAccessible::queryAccessibleInterface(&box)->text(QAccessible::Description),
             QStringLiteral("Taltrove Version 2.04.0017"));
  });
  QVERIFY(run.result != -1);
}

void TestOptions::versionBoxCloses_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("Return") << "Return";
  QTest::newRow("keypad Enter") << "Enter";
  QTest::newRow("Escape") << "Escape";
  QTest::newRow("OK clicked") << "click";
  QTest::newRow("title-bar close") << "close";
}

// Each row closes the box one way from inside its modal loop.
void TestOptions::versionBoxCloses() {
  QFETCH(QString, how);
  FakePlatform platform;
  MainForm form(platform);
  Show(form);
  const BoxRun run = RunVersionBox(form, [&](VerBox& box) {
    if (how == QLatin1String("Return")) QTest::keyClick(&box, Qt::Key_Return);
    else if (how == QLatin1String("Enter")) QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier);
    else if (how == QLatin1String("Escape")) QTest::keyClick(&box, Qt::Key_Escape);
    else if (how == QLatin1String("click")) QTest::mouseClick(box.Command1, Qt::LeftButton);
    else box.close();
  });
  // The box must be closed by the action itself, not by RunVersionBox's fallback.
  QVERIFY(run.closedInside);
  // Escape and the title-bar close also give Accepted.
  QCOMPARE(run.result, int(QDialog::Accepted));  // every way out is OK
  // The box is deleted once closed, not just hidden.
  QVERIFY(run.box.isNull());                     // gone once closed
}

// Changes made to the first box must not show in the second.
void TestOptions::versionBoxIsMadeAfreshEachTime() {
  FakePlatform platform;
  MainForm form(platform);
  Show(form);
  QString firstText;
  QPoint firstPos;
  const BoxRun first = RunVersionBox(form, [&](VerBox& box) {
    firstText = box.Label1->text();
    firstPos = box.pos();
    box.Label1->setText(QStringLiteral("changed"));
    // Moving the first box must not carry over: the second opens where the first one first
    // appeared.
    box.move(firstPos + QPoint(40, 40));
    QTest::keyClick(&box, Qt::Key_Escape);
  });
  QVERIFY(first.closedInside);
  QVERIFY(first.box.isNull());
  const BoxRun second = RunVersionBox(form, [&](VerBox& box) {
    QCOMPARE(box.Label1->text(), firstText);
    QCOMPARE(box.pos(), firstPos);
    QTest::keyClick(&box, Qt::Key_Return);
  });
  QVERIFY(second.closedInside);
}

// With the version box open, the form's timer keeps ticking and treats the form as inactive.
void TestOptions::mainWindowIsInactiveWhileTheBoxIsOpen() {
  FakePlatform platform;
  MainForm form(platform);
  Show(form);
  form.Tx->setPlainText(QStringLiteral("abc"));
  form.mnRM->trigger();
  // The window is active here, so the tick sends the line with CRLF instead of collecting the
  // clipboard.
  form.Timer_Timer();  // active: the line goes out
  QCOMPARE(form.Transfer.LastText, QStringLiteral("abc\r\n"));
  platform.writes.clear();

  const BoxRun run = RunVersionBox(form, [&](VerBox& box) {
    // The fake platform is told that the box, not the form, now has the focus.
    platform.active = false;  // the box has the focus
    // TRY_VERIFY spins the event loop, so the form's Timer keeps firing inside the box's modal
    // loop.
    TRY_VERIFY(!form.Transfer.WasActive);  // the timer runs on and has seen it
    platform.writes.clear();
    QTextCursor cursor = form.Tx->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    // Were the form active, a tick would send this selection.
    form.Tx->setTextCursor(cursor);  // a selection an active window would send
    platform.clipboard = QStringLiteral("from another program");
    // The clipboard is collected after "abc" on a new line while the box is still open.
    TRY_COMPARE(form.Tx->toPlainText(), QStringLiteral("abc\nfrom another program"));
    QVERIFY(box.isVisible());
    // Inactive, the form sends nothing, selection or not.
    QVERIFY(platform.writes.isEmpty());
    QTest::keyClick(&box, Qt::Key_Return);
  });
  QVERIFY(run.closedInside);
  // The collected clipping stays as LastText after the box closes.
  QCOMPARE(form.Transfer.LastText, QStringLiteral("from another program"));
}

void TestOptions::watchIsGreyedWhereTheDesktopForbidsIt() {
  FakePlatform platform;
  // A reason given by the platform greys the watch item and shows as its tooltip.
  platform.watchUnavailable = QStringLiteral("no data control here");
  MainForm form(platform);
  QVERIFY(!form.mnRM->isEnabled());
  QCOMPARE(form.mnRM->toolTip(), QStringLiteral("no data control here"));
  // Tooltips must be turned on for the menu, or the reason would never show.
  QVERIFY(form.mnR->toolTipsVisible());
  // Triggering a disabled action leaves the option and its check mark off.
  form.mnRM->trigger();
  QVERIFY(!form.Transfer.Opts().Watch);
  QVERIFY(!form.mnRM->isChecked());

  // A platform with no reason set keeps the item enabled, and its trigger turns the watch on.
  FakePlatform able;
  MainForm usual(able);
  QVERIFY(usual.mnRM->isEnabled());
  usual.mnRM->trigger();
  QVERIFY(usual.Transfer.Opts().Watch);
}

// QTEST_MAIN supplies main(), which creates the application object and runs every private slot in
// order.
QTEST_MAIN(TestOptions)
#include "test_options.moc"
