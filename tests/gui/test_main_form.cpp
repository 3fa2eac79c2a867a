// MainForm driven offscreen through fake platform seams: start-up, the
// column layout and the keyboard paths into it.

#include "common/appearance.h"
#include "fake_platform.h"
#include "main_window/main_form.h"
#include "main_window/status_panel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

namespace {

constexpr double kTpp = 15.0;  // the fake screen is 96 dpi

int Px(double twips) { return qRound(twips / kTpp); }

QStringList CheckedWidths(const MainForm& form) {
  QStringList checked;
  for (const auto& [width, item] : form.mnRXX)
    if (item->isChecked()) checked << QString::number(width);
  return checked;
}

int OuterWidth(const QWidget& w) { return w.frameGeometry().width(); }

// Resizes as a user's drag of the frame to an outer size would.
void DragTo(QWidget& w, int outerWidthPx, int outerHeightPx) {
  const QSize frame = w.frameGeometry().size() - w.size();
  w.resize(outerWidthPx - frame.width(), outerHeightPx - frame.height());
}

// Counts key presses that reach the form, i.e. keys the text box passed on.
class KeySpy : public QObject {
 public:
  QList<int> keys;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(event)->key();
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
  QVERIFY(form.Tx->toPlainText().isEmpty());  // before it is ever shown
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCOMPARE(form.windowTitle(), QStringLiteral("Taltrove"));
  QVERIFY(!form.windowIcon().pixmap(32).isNull());  // the drawing is built in
  QVERIFY(form.Tx->toPlainText().isEmpty());
  QVERIFY(!form.WasActive);
  QVERIFY(!form.InLayout);
  QVERIFY(!form.Watch);
  QVERIFY(form.AddBreak);
  QVERIFY(form.Fold);
  QVERIFY(form.ShowStatus);
  QCOMPARE(form.Columns, 60);
  QVERIFY(form.LastText.isEmpty());
  QCOMPARE(form.Panels[0]->text(), QString());
  QCOMPARE(form.Panels[1]->text(), QStringLiteral("60"));
  QCOMPARE(form.Panels[2]->text(), QStringLiteral("CR"));
  QVERIFY(form.Panels[2]->isEnabled());
  QCOMPARE(form.Panels[1]->width(), Px(430));
  QCOMPARE(form.Panels[2]->width(), Px(500));
  QCOMPARE(CheckedWidths(form), QStringList{QStringLiteral("60")});
  QVERIFY(!form.mnRM->isChecked());
  QVERIFY(form.mnRC->isChecked());
  QVERIFY(form.mnRD->isChecked());
  QVERIFY(form.mnRS->isChecked());
  QCOMPARE(form.Timer->interval(), 100);
  QVERIFY(form.Timer->isActive());
  QCOMPARE(OuterWidth(form), Px(60 * 90 + 420));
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
  for (QAction* a : form.menuBar()->actions()) order << a->text();
  QCOMPARE(order, expectedOrder);

  QList<QAction*> level = form.menuBar()->actions();
  QAction* found = nullptr;
  for (const QString& caption : path.split(u'/')) {
    found = nullptr;
    for (QAction* a : level) {
      if ((caption == QLatin1String("-") && a->isSeparator()) || a->text() == caption) {
        found = a;
        break;
      }
    }
    QVERIFY2(found, qPrintable(caption));
    if (found->menu()) level = found->menu()->actions();
  }
  QCOMPARE(found->shortcut().toString(QKeySequence::PortableText), shortcut);
  QCOMPARE(found->isCheckable(), checkable);
  QCOMPARE(found->isChecked(), checked);
}

void TestMainForm::centresBeforeWidening() {
  FakePlatform platform;
  platform.screen = {QSize(1280, 1024), 96.0};  // 19200 x 15360 twips
  MainForm form(platform);
  // Centred for the initial 5235-twip width, then widened to the right.
  QCOMPARE(form.x(), qRound((19200 - 5235) / 2.0 / kTpp));
  QCOMPARE(form.y(), qRound((15360 - 2175) / 2.0 / kTpp));
  QCOMPARE(OuterWidth(form), Px(5820));
}

void TestMainForm::setColumns_data() {
  QTest::addColumn<int>("request");
  QTest::addColumn<int>("columns");
  QTest::addColumn<QString>("panel2");
  QTest::addColumn<QStringList>("checked");
  QTest::newRow("below the minimum") << 5 << 10 << "10" << QStringList{};
  QTest::newRow("minimum") << 10 << 10 << "10" << QStringList{};
  QTest::newRow("40 checks its item") << 40 << 40 << "40" << QStringList{QStringLiteral("40")};
  QTest::newRow("60") << 60 << 60 << "60" << QStringList{QStringLiteral("60")};
  QTest::newRow("70 checks none") << 70 << 70 << "70" << QStringList{};
  QTest::newRow("80") << 80 << 80 << "80" << QStringList{QStringLiteral("80")};
  QTest::newRow("160") << 160 << 160 << "160" << QStringList{};
  QTest::newRow("past the 16-bit twips limit") << 400 << 400 << "400" << QStringList{};
}

void TestMainForm::setColumns() {
  QFETCH(int, request);
  QFETCH(int, columns);
  QFETCH(QString, panel2);
  QFETCH(QStringList, checked);
  FakePlatform platform;
  platform.screen = {QSize(4000, 1000), 96.0};
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.SetColumns(request);
  QCOMPARE(form.Columns, columns);
  QCOMPARE(form.Panels[1]->text(), panel2);
  QCOMPARE(CheckedWidths(form), checked);
  QVERIFY(!form.InLayout);
  if (columns > 10) QCOMPARE(OuterWidth(form), Px(columns * 90 + 420));
  QCOMPARE(form.Tx->width(), form.width());
}

void TestMainForm::draggingSnapsToWholeColumns_data() {
  QTest::addColumn<int>("dragTwips");
  QTest::addColumn<int>("columns");
  QTest::newRow("exact 62 columns") << 6000 << 62;
  QTest::newRow("just short of 63") << 6075 << 62;
  QTest::newRow("narrower than 10 columns") << 900 << 10;
  QTest::newRow("very wide") << 60000 << 662;
}

void TestMainForm::draggingSnapsToWholeColumns() {
  QFETCH(int, dragTwips);
  QFETCH(int, columns);
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  DragTo(form, Px(dragTwips), form.frameGeometry().height());  // Form_Resize snaps it
  QCOMPARE(form.Columns, columns);
  QCOMPARE(form.Panels[1]->text(), QString::number(columns));
  if (columns > 10) QCOMPARE(OuterWidth(form), Px(columns * 90 + 420));
  QVERIFY(!form.InLayout);
}

void TestMainForm::heightIsRaisedToTheMinimum() {
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  DragTo(form, OuterWidth(form), Px(1000));
  QCOMPARE(form.frameGeometry().height(), Px(1200));
  DragTo(form, OuterWidth(form), Px(3000));
  QCOMPARE(form.frameGeometry().height(), Px(3000));
}

void TestMainForm::maximisedWindowLaysOutInsideOnly() {
  FakePlatform platform;
  MainForm form(platform);
  form.showMaximized();
  QVERIFY(QTest::qWaitFor([&] { return form.isMaximized() && form.width() > Px(5820); }));
  const int maximisedWidth = OuterWidth(form);
  QCOMPARE(form.Columns, (static_cast<int>(maximisedWidth * kTpp) - 420) / 90);
  QCOMPARE(form.Tx->width(), form.width());
  QVERIFY(form.isMaximized());

  form.mnRXX[40]->trigger();  // restores the normal state first, then applies 40
  QVERIFY(!form.isMaximized());
  QCOMPARE(form.Columns, 40);
  QCOMPARE(OuterWidth(form), Px(40 * 90 + 420));
  QCOMPARE(CheckedWidths(form), QStringList{QStringLiteral("40")});
}

void TestMainForm::minimisedWindowIsLeftAlone() {
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  form.setWindowState(Qt::WindowMinimized);
  form.SetColumns(80);
  QCOMPARE(form.Columns, 60);
  QCOMPARE(CheckedWidths(form), QStringList{QStringLiteral("60")});
  QVERIFY(!form.InLayout);
}

void TestMainForm::functionKeysSetTheWidth_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("columns");
  QTest::newRow("F1") << int(Qt::Key_F1) << int(Qt::NoModifier) << 10;
  QTest::newRow("F6") << int(Qt::Key_F6) << int(Qt::NoModifier) << 60;
  QTest::newRow("F8 with Shift") << int(Qt::Key_F8) << int(Qt::ShiftModifier) << 80;
  QTest::newRow("F12 with Ctrl+Alt") << int(Qt::Key_F12) << int(Qt::ControlModifier | Qt::AltModifier) << 120;
  QTest::newRow("F16") << int(Qt::Key_F16) << int(Qt::NoModifier) << 160;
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
  QTest::keyClick(form.Tx, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QCOMPARE(form.Columns, columns);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F16) {
    // Not consumed: the box received it and, having no use for it, passed it on.
    QVERIFY(spy.keys.contains(key));
    QCOMPARE(OuterWidth(form), Px(columns * 90 + 420));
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
  QAction* expected = action == QLatin1String("open")  ? form.mnFO
                      : action == QLatin1String("add") ? form.mnFA
                      : action == QLatin1String("save") ? form.mnFS
                                                        : form.mnFC;
  QSignalSpy triggered(expected, &QAction::triggered);
  QTest::keyClick(form.Tx, Qt::Key(key), Qt::ControlModifier);
  QCOMPARE(triggered.count(), 1);
  QVERIFY(!form.Tx->textCursor().hasSelection());  // no select-all happened
}

void TestMainForm::contextMenuDoesNotAdvertiseTheTakenKeys() {
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.Tx->setPlainText(QStringLiteral("abc"));
  form.Tx->selectAll();
  emit form.Tx->customContextMenuRequested(QPoint(5, 5));
  QMenu* menu = nullptr;
  QVERIFY(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
  QVERIFY(menu->actions().size() > 3);
  for (QAction* a : menu->actions()) {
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
  QCOMPARE(form.Panels[0]->width(), Px(5820 - 1330));
  form.SetColumns(80);
  QTRY_COMPARE(form.Panels[0]->width(), Px(80 * 90 + 420 - 1330));
  form.SetColumns(10);  // a 1320-twip window would give panel 1 a width of -10
  QTRY_COMPARE(form.Panels[0]->width(), 0);
}

void TestMainForm::aWidthTheWindowSystemRefusesEndsWithoutALoop() {
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const int height = form.frameGeometry().height();
  form.SetColumns(80);
  // The window system answers the request with a width of its own (say, a
  // minimum it enforces): the window snaps to the columns that width holds.
  DragTo(form, 500, height);
  QCOMPARE(form.Columns, (500 * 15 - 420) / 90);
  QCOMPARE(OuterWidth(form), Px(form.Columns * 90 + 420));
  // It insists. Asking again would go on for ever; the window keeps what it got.
  DragTo(form, 500, height);
  QCOMPARE(OuterWidth(form), 500);
  QCOMPARE(form.Columns, (500 * 15 - 420) / 90);
  QCOMPARE(form.Panels[1]->text(), QString::number(form.Columns));
}

QTEST_MAIN(TestMainForm)
#include "test_main_form.moc"
