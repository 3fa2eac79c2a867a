// SPDX-License-Identifier: GPL-3.0-or-later
// MainForm driven offscreen through fake platform seams: start-up, the
// column layout and the keyboard paths into it.

#include "box_rows.h"
#include "common/appearance.h"
#include "fake_platform.h"
#include "main_window/main_form.h"
#include "main_window/status_panel.h"
#include "try_wait.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

// A twip is 1/1440 inch, so at the fake screen's 96 dpi one pixel is 1440 / 96 = 15 twips; every
// twip figure below is turned into pixels with this.
constexpr double kTpp = 15.0;  // the fake screen is 96 dpi

// Converts a twip measure to whole pixels, rounding to nearest: 430 twips gives 28.67, so 29 px;
// 1200 gives 80 px.
int Px(double twips) { return qRound(twips / kTpp); }

// Lists the widths whose width menu item carries a check mark, in mnRXX's iteration order; the
// list is empty when the current width has no item, as with 70 or 10 columns.
QStringList CheckedWidths(const MainForm& form) {
  QStringList checked;
  for (const auto& [width, item] : form.mnRXX)
    if (item->isChecked()) checked << QString::number(width);
  return checked;
}

// Width including the window frame, which is what panel 1's width is derived from, unlike
// QWidget::width, which is the client width.
int OuterWidth(const QWidget& w) { return w.frameGeometry().width(); }

// Resizes as a user's drag of the frame would.
void DragTo(QWidget& w, int clientWidthPx, int outerHeightPx) {
  // resize takes a client size, so the frame's extra height is taken off to land on the outer
  // height asked for; the width passed is already a client width.
  const QSize frame = w.frameGeometry().size() - w.size();
  w.resize(clientWidthPx, outerHeightPx - frame.height());
}

using box_rows::GridWidth;

// The box shows exactly n cells per row, half-width and full-width.
#define VERIFY_SHOWS_EXACTLY(box, n)                          \
  do {                                                        \
    const QString fault = box_rows::GridFault(box, n, 20);    \
    QVERIFY2(fault.isEmpty(), qPrintable(fault));             \
  } while (false)

// A window manager that answers every size with a width of its own.
class InsistingWindowManager : public QObject {
 public:
  // width_ is the one width let through; any other size is swallowed and answered with it.
  explicit InsistingWindowManager(int width) : width_(width) {}
  // Resize events swallowed so far; the tests count the form's requests with it.
  int overruled = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only resizes are judged; every other event goes on untouched.
    if (event->type() != QEvent::Resize) return false;
    const QSize size = static_cast<QResizeEvent*>(event)->size();
    // A resize already at the insisted width passes, which is what ends each exchange.
    if (size.width() == width_) return false;
    ++overruled;
    auto* window = static_cast<QWindow*>(watched);
    // Queued, so the counter-resize runs after this event is finished rather than inside the
    // filter; the height asked for is kept and only the width is replaced.
    QMetaObject::invokeMethod(window, [window, size, this] { window->resize(width_, size.height()); }, Qt::QueuedConnection);
    return true;  // the size asked for is never reported
  }

 private:
  int width_;
};

// Counts key presses that reach the form, i.e. keys the text box passed on.
class KeySpy : public QObject {
 public:
  // Key codes in the order they reached the form.
  QList<int> keys;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(event)->key();
    // Returning false lets the key continue to its target: the spy only watches.
    return false;
  }
};

}  // namespace

class TestMainForm : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { common::SetUpApplication(); }
  void startsInItsInitialState();
  void menuBarMatchesTheTable_data();
  void menuBarMatchesTheTable();
  void centresBeforeWidening();
  void setColumns_data();
  void setColumns();
  void draggingSnapsToWholeColumns_data();
  void draggingSnapsToWholeColumns();
  void heightIsRaisedToTheMinimum();
  void maximisedWindowLaysOutInsideOnly();
  void minimisedWindowIsLeftAlone();
  void functionKeysSetTheWidth_data();
  void functionKeysSetTheWidth();
  void menuShortcutsWinOverTheTextBox_data();
  void menuShortcutsWinOverTheTextBox();
  void contextMenuDoesNotAdvertiseTheTakenKeys();
  void panel1FollowsTheWindowAndNeverGoesNegative();
  void aWidthTheWindowSystemRefusesEndsWithoutALoop();
};

void TestMainForm::startsInItsInitialState() {
  FakePlatform platform;
  MainForm form(platform);
  // Checked before show, so the empty box does not depend on anything show triggers.
  QVERIFY(form.Tx->toPlainText().isEmpty());  // before it is ever shown
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCOMPARE(form.windowTitle(), QStringLiteral("Taltrove"));
  QVERIFY(!form.windowIcon().pixmap(32).isNull());  // the drawing is built in
  QVERIFY(form.Tx->toPlainText().isEmpty());
  QVERIFY(!form.Transfer.WasActive);
  QVERIFY(!form.InLayout());
  QVERIFY(!form.Transfer.Opts().Watch);
  QVERIFY(form.Transfer.Opts().AddBreak);
  QVERIFY(form.Transfer.Opts().Fold);
  QVERIFY(form.ShowStatus());
  QCOMPARE(form.Transfer.Opts().Columns, 60);
  QVERIFY(form.Transfer.LastText.isEmpty());
  QCOMPARE(form.Panels[0]->text(), QString());
  QCOMPARE(form.Panels[1]->text(), QStringLiteral("60"));
  QCOMPARE(form.Panels[2]->text(), QStringLiteral("CR"));
  QVERIFY(form.Panels[2]->isEnabled());
  // Panel widths are fixed in twips: 430 twips is 29 px and 500 twips is 33 px.
  QCOMPARE(form.Panels[1]->width(), Px(430));
  QCOMPARE(form.Panels[2]->width(), Px(500));
  QCOMPARE(CheckedWidths(form), QStringList{QStringLiteral("60")});
  QVERIFY(!form.mnRM->isChecked());
  QVERIFY(form.mnRC->isChecked());
  QVERIFY(form.mnRD->isChecked());
  QVERIFY(form.mnRS->isChecked());
  QCOMPARE(form.Timer->interval(), 100);
  QVERIFY(form.Timer->isActive());
  // GridWidth(60) is 6 × 60 + 26 = 386 px of client width.
  QCOMPARE(form.width(), GridWidth(60));
  VERIFY_SHOWS_EXACTLY(*form.Tx, 60);
  QCOMPARE(QFontInfo(form.Tx->font()).family(), QStringLiteral("IPAGothic"));
}

void TestMainForm::menuBarMatchesTheTable_data() {
  QTest::addColumn<QString>("path");  // captions from the menu bar down, joined by '/'
  QTest::addColumn<QString>("shortcut");
  QTest::addColumn<bool>("checkable");
  QTest::addColumn<bool>("checked");
  QTest::newRow("open") << "ファイル(&F)/ファイルを開く(&O)" << "Ctrl+O" << false << false;
  QTest::newRow("add") << "ファイル(&F)/ファイルから追加(&A)" << "Ctrl+A" << false << false;
  QTest::newRow("save") << "ファイル(&F)/内容を保存(&S)" << "Ctrl+S" << false << false;
  QTest::newRow("clear") << "ファイル(&F)/内容を消去(&C)" << "Ctrl+C" << false << false;
  QTest::newRow("separator") << "ファイル(&F)/-" << "" << false << false;
  QTest::newRow("exit") << "ファイル(&F)/終了(&X)" << "" << false << false;
  QTest::newRow("watch") << "設定(&R)/見張り番" << "" << true << false;
  QTest::newRow("line break") << "設定(&R)/改行コードの有無" << "" << true << true;
  QTest::newRow("fold") << "設定(&R)/表示行数で改行" << "" << true << true;
  QTest::newRow("status bar") << "設定(&R)/ステータスバー" << "" << true << true;
  QTest::newRow("width 40") << "設定(&R)/横幅/40" << "" << true << false;
  QTest::newRow("width 60") << "設定(&R)/横幅/60" << "" << true << true;
  QTest::newRow("width 80") << "設定(&R)/横幅/80" << "" << true << false;
  QTest::newRow("next line on paste") << "設定(&R)/貼り付けたら次の行へ" << "" << true << false;
  QTest::newRow("version") << "ヘルプ(&H)/バージョン情報(&V)" << "" << false << false;
}

void TestMainForm::menuBarMatchesTheTable() {
  QFETCH(QString, path);
  QFETCH(QString, shortcut);
  QFETCH(bool, checkable);
  QFETCH(bool, checked);
  FakePlatform platform;
  MainForm form(platform);

  // Walk the menus in display order, so a wrong order or caption fails.
  QStringList expectedOrder{QStringLiteral("ファイル(&F)"), QStringLiteral("設定(&R)"), QStringLiteral("ヘルプ(&H)")};
  QStringList order;
  // Top-level captions in display order; a reordered or renamed menu fails here before any path is
  // walked.
  for (QAction* a : form.menuBar()->actions()) order << a->text();
  QCOMPARE(order, expectedOrder);

  // Each caption of the path is looked up in the current level; a match that opens a submenu makes
  // that submenu the next level, and the last match is the item whose properties are checked.
  QList<QAction*> level = form.menuBar()->actions();
  QAction* found = nullptr;
  for (const QString& caption : path.split(u'/')) {
    found = nullptr;
    for (QAction* a : level) {
      // "-" stands for a separator, which has no caption; the first separator in the level
      // matches.
      if ((caption == QLatin1String("-") && a->isSeparator()) || a->text() == caption) {
        found = a;
        break;
      }
    }
    // The caption that was not found is printed, so a failure names the missing step of the path.
    QVERIFY2(found, qPrintable(caption));
    if (found->menu()) level = found->menu()->actions();
  }
  // PortableText gives "Ctrl+O" whatever the platform's own spelling, and an empty string for an
  // item without a shortcut.
  QCOMPARE(found->shortcut().toString(QKeySequence::PortableText), shortcut);
  QCOMPARE(found->isCheckable(), checkable);
  QCOMPARE(found->isChecked(), checked);
}

void TestMainForm::centresBeforeWidening() {
  FakePlatform platform;
  // 1280 × 15 = 19200 and 1024 × 15 = 15360 twips.
  platform.screen = {QSize(1280, 1024), 96.0};  // 19200 x 15360 twips
  MainForm form(platform);
  // Centred for the initial 5235-twip width, then widened to the right.
  QCOMPARE(form.x(), qRound((19200 - 5235) / 2.0 / kTpp));
  QCOMPARE(form.y(), qRound((15360 - 2175) / 2.0 / kTpp));
  QCOMPARE(form.width(), GridWidth(60));
  // Once shown, the frame exists: the framed initial size is centred instead,
  // still widened to the right.
  const QSize initial(qRound(5235 / kTpp), qRound(2175 / kTpp));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // Waits until the window system has put a frame round the window, so frameMargins below is real.
  TRY_VERIFY(form.frameGeometry().size() != form.size());
  const QMargins frame = form.windowHandle()->frameMargins();
  const QSize outer = initial.grownBy(frame);
  // The framed initial size is what gets centred; the later widening moves only the right edge, so
  // the top-left stays put.
  TRY_COMPARE(form.frameGeometry().topLeft(), QPoint(qRound((1280 - outer.width()) / 2.0), qRound((1024 - outer.height()) / 2.0)));
  QCOMPARE(form.width(), GridWidth(60));
}

void TestMainForm::setColumns_data() {
  QTest::addColumn<int>("request");
  QTest::addColumn<int>("columns");
  QTest::addColumn<QString>("panel2");
  QTest::addColumn<QStringList>("checked");
  QTest::addColumn<int>("width");  // client px at 96 dpi: the outer 6n + 28 less a 1 px frame each side
  // Requests below 10 are raised to 10; no item is checked because the menu has none for 10.
  QTest::newRow("below the minimum") << 5 << 10 << "10" << QStringList{} << 86;
  QTest::newRow("minimum") << 10 << 10 << "10" << QStringList{} << 86;
  QTest::newRow("40 checks its item") << 40 << 40 << "40" << QStringList{QStringLiteral("40")} << 266;
  QTest::newRow("60") << 60 << 60 << "60" << QStringList{QStringLiteral("60")} << 386;
  QTest::newRow("70 checks none") << 70 << 70 << "70" << QStringList{} << 446;
  QTest::newRow("80") << 80 << 80 << "80" << QStringList{QStringLiteral("80")} << 506;
  QTest::newRow("160") << 160 << 160 << "160" << QStringList{} << 986;
  // 400 columns give an outer width of 2428 px, which is 36420 twips, past 32767.
  QTest::newRow("past the 16-bit twips limit") << 400 << 400 << "400" << QStringList{} << 2426;
}

void TestMainForm::setColumns() {
  QFETCH(int, request);
  QFETCH(int, columns);
  QFETCH(QString, panel2);
  QFETCH(QStringList, checked);
  QFETCH(int, width);
  // Checks the helper itself against the table, so a wrong GridWidth cannot hide behind a matching
  // wrong form.
  QCOMPARE(GridWidth(columns), width);  // the width the other tests expect, too
  FakePlatform platform;
  // A screen wide enough for the largest row's 2428 px outer width.
  platform.screen = {QSize(4000, 1000), 96.0};
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.SetColumns(request);
  QCOMPARE(form.Transfer.Opts().Columns, columns);
  QCOMPARE(form.Panels[1]->text(), panel2);
  QCOMPARE(CheckedWidths(form), checked);
  QVERIFY(!form.InLayout());
  QCOMPARE(form.width(), width);
  // The box spans the whole client width, with nothing beside it.
  QCOMPARE(form.Tx->width(), form.width());
  VERIFY_SHOWS_EXACTLY(*form.Tx, columns);
  QTest::qWait(50);  // the window system's answer changes nothing
  QCOMPARE(form.Transfer.Opts().Columns, columns);
  QCOMPARE(form.width(), width);
}

void TestMainForm::draggingSnapsToWholeColumns_data() {
  QTest::addColumn<int>("dragPx");  // client width
  QTest::addColumn<int>("columns");
  // GridWidth(62) is 6 × 62 + 26 = 398 px.
  QTest::newRow("exact 62 columns") << 398 << 62;
  // 403 px is 5 px more than 62 columns need, short of the 6 px a further column takes, so it
  // snaps down to 62.
  QTest::newRow("just short of 63") << 403 << 62;
  // 60 px is below the 10-column minimum of 86 px, so the width is raised to 10 columns.
  QTest::newRow("narrower than 10 columns") << 60 << 10;
  // 6 × 662 + 26 = 3998 px fits in 4000; 663 columns would need 4004.
  QTest::newRow("very wide") << 4000 << 662;
}

void TestMainForm::draggingSnapsToWholeColumns() {
  QFETCH(int, dragPx);
  QFETCH(int, columns);
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  DragTo(form, dragPx, form.frameGeometry().height());  // Form_Resize snaps it
  // TRY because the snap happens as a reaction to the resize event, not inside DragTo.
  TRY_COMPARE(form.Transfer.Opts().Columns, columns);
  TRY_COMPARE(form.width(), GridWidth(columns));
  QCOMPARE(form.Panels[1]->text(), QString::number(columns));
  VERIFY_SHOWS_EXACTLY(*form.Tx, columns);
  QVERIFY(!form.InLayout());
}

void TestMainForm::heightIsRaisedToTheMinimum() {
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // Px(1000) is 67 px, under the minimum outer height of Px(1200) = 80 px, so it is raised.
  DragTo(form, form.width(), Px(1000));
  TRY_COMPARE(form.frameGeometry().height(), Px(1200));
  // 200 px is above the minimum and is kept; the width stays at 60 columns throughout.
  DragTo(form, form.width(), Px(3000));
  QTest::qWait(50);
  QCOMPARE(form.frameGeometry().height(), Px(3000));
  QCOMPARE(form.width(), GridWidth(60));
}

void TestMainForm::maximisedWindowLaysOutInsideOnly() {
  FakePlatform platform;
  MainForm form(platform);
  form.showMaximized();
  // Px(5820) is 388 px, just above the 386 px of 60 columns, so the wait ends only once the
  // maximised geometry has arrived.
  QVERIFY(QTest::qWaitFor([&] { return form.isMaximized() && form.width() > Px(5820); }));
  // Only the inside follows: as many columns as the box shows.
  TRY_COMPARE(form.Transfer.Opts().Columns, (form.width() - 24) / 6);
  QCOMPARE(form.Tx->width(), form.width());
  VERIFY_SHOWS_EXACTLY(*form.Tx, form.Transfer.Opts().Columns);
  QVERIFY(form.isMaximized());

  form.mnRXX[40]->trigger();  // restores the normal state first, then applies 40
  QCOMPARE(form.Transfer.Opts().Columns, 40);
  QCOMPARE(CheckedWidths(form), QStringList{QStringLiteral("40")});
  // The state change reaches the window asynchronously, hence TRY.
  TRY_VERIFY(!form.windowHandle()->windowStates().testFlag(Qt::WindowMaximized));
  TRY_COMPARE(form.width(), GridWidth(40));
  QCOMPARE(form.Transfer.Opts().Columns, 40);
  VERIFY_SHOWS_EXACTLY(*form.Tx, 40);
}

void TestMainForm::minimisedWindowIsLeftAlone() {
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  form.setWindowState(Qt::WindowMinimized);
  // A width request while minimised is ignored: columns and checks stay at 60.
  form.SetColumns(80);
  QCOMPARE(form.Transfer.Opts().Columns, 60);
  QCOMPARE(CheckedWidths(form), QStringList{QStringLiteral("60")});
  QVERIFY(!form.InLayout());
  // Width items change nothing either; the marks still show the width kept.
  for (int width : {60, 80}) {
    form.mnRXX[width]->trigger();
    QCOMPARE(form.Transfer.Opts().Columns, 60);
    QCOMPARE(CheckedWidths(form), QStringList{QStringLiteral("60")});
  }
}

void TestMainForm::functionKeysSetTheWidth_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("columns");
  QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier) << 10;
  QTest::newRow("F6") << int(Qt::Key_F6) << int(Qt::NoModifier) << 60;
  QTest::newRow("F8 with Shift") << int(Qt::Key_F8) << int(Qt::ShiftModifier) << 80;
  // Modifiers make no difference; key Fn gives 10 × n columns, so F12 gives 120.
  QTest::newRow("F12 with Ctrl+Alt") << int(Qt::Key_F12) << int(Qt::ControlModifier | Qt::AltModifier) << 120;
  QTest::newRow("F16") << int(Qt::Key_F16) << int(Qt::NoModifier) << 160;
  // Only F1 to F16 are width keys; F17 and letters leave 60 columns.
  QTest::newRow("F17 is not a width key") << int(Qt::Key_F17) << int(Qt::NoModifier) << 60;
  QTest::newRow("a letter") << int(Qt::Key_Q) << int(Qt::NoModifier) << 60;
}

void TestMainForm::functionKeysSetTheWidth() {
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(int, columns);
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  KeySpy spy;
  form.installEventFilter(&spy);
  // The click goes to the box, not the form, so the spy on the form sees only keys the box passed
  // on.
  QTest::keyClick(form.Tx, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(form.Transfer.Opts().Columns, columns);
  // A letter is typed into the box and not passed on, so the pass-through check is made for the
  // width keys only.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F16) {
    // Not consumed: the box received it and, having no use for it, passed it on.
    QVERIFY(spy.keys.contains(key));
    QCOMPARE(form.width(), GridWidth(columns));
  }
}

void TestMainForm::menuShortcutsWinOverTheTextBox_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("action");
  QTest::newRow("Ctrl+O opens") << int(Qt::Key_O) << "open";
  QTest::newRow("Ctrl+A adds, not select-all") << int(Qt::Key_A) << "add";
  QTest::newRow("Ctrl+S saves") << int(Qt::Key_S) << "save";
  QTest::newRow("Ctrl+C clears, not copy") << int(Qt::Key_C) << "clear";
}

void TestMainForm::menuShortcutsWinOverTheTextBox() {
  QFETCH(int, key);
  QFETCH(QString, action);
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  form.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&form));
  form.Tx->setFocus();
  form.Tx->setPlainText(QStringLiteral("abc"));
  // Maps the row's name to the menu item whose shortcut the key should fire.
  QAction* expected = action == QLatin1String("open")  ? form.mnFO
                      : action == QLatin1String("add") ? form.mnFA
                      : action == QLatin1String("save") ? form.mnFS
                                                        : form.mnFC;
  QSignalSpy triggered(expected, &QAction::triggered);
  QTest::keyClick(form.Tx, Qt::Key(key), Qt::ControlModifier);
  QCOMPARE(triggered.count(), 1);
  // Ctrl+A would have selected all the text had the box taken the key instead of the menu.
  QVERIFY(!form.Tx->textCursor().hasSelection());  // no select-all happened
}

void TestMainForm::contextMenuDoesNotAdvertiseTheTakenKeys() {
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.Tx->setPlainText(QStringLiteral("abc"));
  form.Tx->selectAll();
  // Emitting the signal directly runs the form's handler just as a right-click would, without
  // depending on mouse delivery.
  emit form.Tx->customContextMenuRequested(QPoint(5, 5));
  QMenu* menu = nullptr;
  // The menu opens asynchronously; the lambda stores the popup when it becomes active.
  QVERIFY(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
  // More than three items, so an empty or near-empty menu cannot pass the loop vacuously.
  QVERIFY(menu->actions().size() > 3);
  for (QAction* a : menu->actions()) {
    // A tab in an action's text is where a shortcut hint would be shown.
    QVERIFY2(!a->text().contains(u'\t'), qPrintable(a->text()));
    QVERIFY2(a->shortcut().isEmpty(), qPrintable(a->text()));
  }
  menu->close();
}

void TestMainForm::panel1FollowsTheWindowAndNeverGoesNegative() {
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // Panel 0 is the outer width in twips less 1330, converted back: an outer 388 px is 5820 twips,
  // less 1330 is 4490, giving 299 px.
  TRY_COMPARE(form.Panels[0]->width(), Px(OuterWidth(form) * kTpp - 1330));
  form.SetColumns(80);
  TRY_COMPARE(form.Panels[0]->width(), Px(OuterWidth(form) * kTpp - 1330));
  // Outer minus client width is exactly the left and right frame margins, so OuterWidth measures
  // the frame the window system reports.
  QCOMPARE(OuterWidth(form) - form.width(), form.windowHandle()->frameMargins().left() + form.windowHandle()->frameMargins().right());
  // 10 columns are 86 px of client; with a 1 px frame each side the outer 88 px is 1320 twips, 10
  // under the margin, so 0 is expected.
  form.SetColumns(10);  // narrower than the panel margin with a thin frame; never negative
  TRY_COMPARE(form.Panels[0]->width(), std::max(0, Px(OuterWidth(form) * kTpp - 1330)));
}

void TestMainForm::aWidthTheWindowSystemRefusesEndsWithoutALoop() {
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  TRY_COMPARE(form.width(), GridWidth(60));
  // The window manager answers every request with 503 px (say, a size it
  // enforces): the window keeps it and counts the cells it shows, after at
  // most one more request of its own.
  InsistingWindowManager wm(503);
  // Installed on the QWindow, where the window system's resize events arrive before the form sees
  // them.
  form.windowHandle()->installEventFilter(&wm);
  form.SetColumns(80);
  TRY_COMPARE(form.width(), 503);
  QTest::qWait(300);
  QCOMPARE(form.width(), 503);
  // (503 − 24) / 6 = 79.8, so 79 columns are counted from the width kept.
  QCOMPARE(form.Transfer.Opts().Columns, (503 - 24) / 6);
  QCOMPARE(form.Panels[1]->text(), QString::number(form.Transfer.Opts().Columns));
  VERIFY_SHOWS_EXACTLY(*form.Tx, form.Transfer.Opts().Columns);
  // Two resizes were swallowed: the request for 80 columns and the single follow-up request; the
  // queued resize to 503 passes.
  QCOMPARE(wm.overruled, 2);
  // Another refused request is asked once and then kept, too.
  form.SetColumns(60);
  QTest::qWait(300);
  QCOMPARE(form.width(), 503);
  QCOMPARE(form.Transfer.Opts().Columns, (503 - 24) / 6);
  // One more swallowed resize: the 60-column request is refused once and not asked again.
  QCOMPARE(wm.overruled, 3);

  // The window manager gives in. The user's drag is a drag, not a refusal:
  // it snaps to the grid, and F6 then gives 60 columns.
  form.windowHandle()->removeEventFilter(&wm);
  // As in draggingSnapsToWholeColumns, a 403 px drag snaps to 62 columns.
  DragTo(form, 403, form.frameGeometry().height());
  TRY_COMPARE(form.width(), GridWidth(62));
  QCOMPARE(form.Transfer.Opts().Columns, 62);
  // F6 works again after the refusals, giving 60 columns at 386 px.
  QTest::keyClick(form.Tx, Qt::Key_F6);
  TRY_COMPARE(form.width(), GridWidth(60));
  QCOMPARE(form.Transfer.Opts().Columns, 60);
  VERIFY_SHOWS_EXACTLY(*form.Tx, 60);
}

QTEST_MAIN(TestMainForm)
#include "test_main_form.moc"
