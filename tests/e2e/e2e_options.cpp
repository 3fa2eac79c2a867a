// SPDX-License-Identifier: GPL-3.0-or-later
// Options, the status-bar panel and the version box in a real X session: the
// real menu by keyboard, the real mouse and the window manager's focus.
// (Exit and close: e2e_exit.)

#include "common/appearance.h"
#include "main_window/main_form.h"
#include "main_window/status_panel.h"
#include "platform/qt_platform.h"
#include "version_box/ver_box.h"
#include "x11_session.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Presses keys one after another, handling what arrived in between.
void Keys(const QStringList& keys) {
  // QTest::qWait runs the event loop between keys. That way a menu opened by one key is on screen
  // before the next key, such as Down, reaches it.
  for (const QString& key : keys) {
    e2e::Key(key);
    QTest::qWait(50);
  }
}

// Counts left-button releases on a widget, so a click that changes nothing
// can still be seen to have arrived.
class ReleaseCounter : public QObject {
 public:
  int count = 0;
  // Returns false, so the release still reaches the panel and clicks behave as they would without
  // the counter.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) ++count;
    return false;
  }
};

void ClickWithTheRealMouse(QWidget& w) {
  // xdotool moves the real pointer in screen coordinates, so the panel's centre is mapped to
  // global coordinates first.
  const QPoint at = w.mapToGlobal(w.rect().center());
  e2e::Run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                       QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

}  // namespace

// One MainForm and platform serve every test function and row, so each row must leave the options
// as it found them for the next.
class E2eOptions : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase() { form_.reset(); }
  void togglesFromTheMenuByKeyboard_data();
  void togglesFromTheMenuByKeyboard();
  void panelClicksWithTheRealMouse_data();
  void panelClicksWithTheRealMouse();
  void versionBoxByKeyboard_data();
  void versionBoxByKeyboard();

 private:
  bool activate();
  std::unique_ptr<QtPlatform> platform_;
  std::unique_ptr<MainForm> form_;
};

void E2eOptions::initTestCase() {
  common::SetUpApplication();
  platform_ = std::make_unique<QtPlatform>();
  // MainForm is given the platform by reference, so platform_ is created first.
  form_ = std::make_unique<MainForm>(*platform_);
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  QVERIFY(activate());
}

// Returns false when the window manager does not activate the form. Focus then goes to Tx, so keys
// typed afterwards land in the text box.
bool E2eOptions::activate() {
  if (!e2e::Activate(*form_)) return false;
  form_->Tx->setFocus();
  return true;
}

void E2eOptions::togglesFromTheMenuByKeyboard_data() {
  QTest::addColumn<int>("downs");  // arrow presses from the first item of 設定
  QTest::addColumn<QString>("option");
  QTest::newRow("見張り番") << 0 << "watch";
  QTest::newRow("改行コードの有無") << 1 << "break";
  QTest::newRow("表示行数で改行") << 2 << "fold";
  QTest::newRow("ステータスバー") << 3 << "status";
}

void E2eOptions::togglesFromTheMenuByKeyboard() {
  QFETCH(int, downs);
  QFETCH(QString, option);
  MainForm& form = *form_;
  QVERIFY(activate());
  // Gives the activation time to settle before the menu keys go out.
  QTest::qWait(200);
  // Ten flags: the four option values, the four menu check marks, whether panel 3 is enabled, and
  // whether the status bar is visible.
  auto state = [&] {
    return QList<bool>{form.Transfer.Opts().Watch, form.Transfer.Opts().AddBreak, form.Transfer.Opts().Fold, form.ShowStatus(), form.mnRM->isChecked(),
                       form.mnRC->isChecked(), form.mnRD->isChecked(), form.mnRS->isChecked(),
                       form.Panels[2]->isEnabled(), !form.Stb->isHidden()};
  };
  const QList<bool> before = state();
  // The geometry and column count are recorded to prove that hiding the status bar hands its
  // height to Tx without resizing the window or changing Columns.
  const QRect outer = form.frameGeometry();
  const int txHeight = form.Tx->height();
  const int barHeight = form.Stb->height();
  const int columns = form.Transfer.Opts().Columns;
  auto field = [&] {
    const LineTransfer::Options& options = form.Transfer.Opts();
    return option == QLatin1String("watch")   ? options.Watch
           : option == QLatin1String("break") ? options.AddBreak
           : option == QLatin1String("fold")  ? options.Fold
                                              : form.ShowStatus();
  };
  QAction* item = option == QLatin1String("watch")   ? form.mnRM
                  : option == QLatin1String("break") ? form.mnRC
                  : option == QLatin1String("fold")  ? form.mnRD
                                                     : form.mnRS;
  const bool was = field();

  // Down is pressed downs times from the first item of the alt+r menu. For example, "fold" has
  // downs 2, so the keys are alt+r, Down, Down, Return.
  QStringList keys{QStringLiteral("alt+r")};
  for (int i = 0; i < downs; ++i) keys << QStringLiteral("Down");
  keys << QStringLiteral("Return");
  Keys(keys);
  // The keys travel through the X server, so the change is awaited rather than expected at once.
  QVERIFY(QTest::qWaitFor([&] { return field() != was; }, 5000));
  QCOMPARE(item->isChecked(), !was);
  QList<bool> changed = state();
  int differing = 0;
  for (int i = 0; i < before.size(); ++i) differing += before[i] != changed[i];
  // Watch and fold each flip their value and check mark, which is 2 flags. Break also flips panel
  // 3's enabled state, and status also flips the bar's visibility, which makes 3.
  QCOMPARE(differing, option == QLatin1String("break") || option == QLatin1String("status") ? 3 : 2);
  if (option == QLatin1String("break")) QCOMPARE(form.Panels[2]->isEnabled(), !was);
  if (option == QLatin1String("status")) {
    QVERIFY(form.Stb->isHidden());
    // If Tx was 400 high and the bar 22, Tx must reach 422 while the frame keeps its size.
    QVERIFY(QTest::qWaitFor([&] { return form.Tx->height() == txHeight + barHeight; }, 3000));
    QTest::qWait(300);  // the window manager has had its say
    QCOMPARE(form.frameGeometry().size(), outer.size());
    QCOMPARE(form.Tx->height(), txHeight + barHeight);
  }
  QCOMPARE(form.Transfer.Opts().Columns, columns);

  // The same keys select the same item, which toggles it back; every flag must then match the
  // starting state again.
  Keys(keys);  // and back
  QVERIFY(QTest::qWaitFor([&] { return field() == was; }, 5000));
  QCOMPARE(state(), before);
  if (option == QLatin1String("status")) {
    QVERIFY(QTest::qWaitFor([&] { return form.Tx->height() == txHeight; }, 3000));
    QCOMPARE(form.frameGeometry().size(), outer.size());
  }
}

void E2eOptions::panelClicksWithTheRealMouse_data() {
  QTest::addColumn<QString>("steps");  // "1", "2", "3": panel clicks; "menu": 改行コードの有無 by keyboard
  QTest::addColumn<bool>("addBreak");
  QTest::newRow("panel 1 does nothing") << "1" << true;
  QTest::newRow("panel 2 does nothing") << "2" << true;
  QTest::newRow("panel 3 turns the line break off") << "3" << false;
  QTest::newRow("greyed panel 3 turns it back on") << "3 3" << true;
  QTest::newRow("greyed by the menu, panel 3 turns it back on") << "menu 3" << true;
  QTest::newRow("the menu restores it") << "3 menu" << true;
}

void E2eOptions::panelClicksWithTheRealMouse() {
  QFETCH(QString, steps);
  QFETCH(bool, addBreak);
  MainForm& form = *form_;
  QVERIFY(activate());
  // Every row relies on this starting state: line breaks on, panel 3 enabled and the status bar
  // shown.
  QVERIFY(form.Transfer.Opts().AddBreak && form.Panels[2]->isEnabled() && !form.Stb->isHidden());
  for (const QString& step : steps.split(u' ')) {
    if (step == QLatin1String("menu")) {
      const bool was = form.Transfer.Opts().AddBreak;
      // A single Down from the first item of the 設定 menu reaches 改行コードの有無, the same item as the
      // "break" row above.
      Keys({QStringLiteral("alt+r"), QStringLiteral("Down"), QStringLiteral("Return")});
      QVERIFY(QTest::qWaitFor([&] { return form.Transfer.Opts().AddBreak != was; }, 5000));
      continue;
    }
    // Steps are 1-based, so "3" picks Panels[2].
    StatusPanel* panel = form.Panels[step.toInt() - 1];
    ReleaseCounter releases;
    panel->installEventFilter(&releases);
    ClickWithTheRealMouse(*panel);
    // Exactly one release proves that the real click arrived, even for rows where the click
    // changes nothing.
    QVERIFY(QTest::qWaitFor([&] { return releases.count == 1; }, 5000));
    panel->removeEventFilter(&releases);
  }
  QCOMPARE(form.Transfer.Opts().AddBreak, addBreak);
  QCOMPARE(form.mnRC->isChecked(), addBreak);
  QCOMPARE(form.Panels[2]->isEnabled(), addBreak);
  if (!form.Transfer.Opts().AddBreak) form.mnRC->trigger();  // the next row starts as the program does
}

void E2eOptions::versionBoxByKeyboard_data() {
  QTest::addColumn<QString>("closeKey");
  QTest::newRow("Return") << "Return";
  QTest::newRow("Escape") << "Escape";
  QTest::newRow("window manager's close (alt+F4)") << "alt+F4";
}

void E2eOptions::versionBoxByKeyboard() {
  QFETCH(QString, closeKey);
  MainForm& form = *form_;
  QVERIFY(activate());
  form.mnRM->trigger();  // watch on: clippings from elsewhere are collected while inactive
  QVERIFY(form.Transfer.Opts().Watch);
  // The close key makes the clipping different for each row, so endsWith cannot match an earlier
  // row's text.
  const QByteArray clipping = "from elsewhere, " + closeKey.toUtf8();

  // The box runs its own modal loop; this looks in from a timer inside it.
  QPointer<VerBox> box;
  // These are written by the timer while the box's modal loop blocks, then checked once that loop
  // ends.
  QString label;
  bool mainInactive = false;
  bool collected = false;
  bool closeSent = false;
  int result = -1;
  QTimer look;
  look.setInterval(50);
  connect(&look, &QTimer::timeout, this, [&] {
    // Acts only when the box is both the modal widget and the active window, so the close key
    // reaches it.
    auto* open = qobject_cast<VerBox*>(QApplication::activeModalWidget());
    if (!open || QApplication::activeWindow() != open) return;
    // Stopped first, so the rest runs once; the waits below nest inside the box's own event loop.
    look.stop();
    box = open;
    connect(open, &QDialog::finished, open, [&result](int r) { result = r; });
    label = open->Label1->text();
    // With the box open the main window must count as inactive, which is what lets the watch
    // collect the clipping.
    mainInactive = !platform_->IsActiveWindow(&form);
    e2e::ClipboardIn(clipping);
    collected = QTest::qWaitFor([&] { return form.Tx->toPlainText().endsWith(QString::fromUtf8(clipping)); }, 5000);
    e2e::Key(closeKey);
    closeSent = true;
  });
  look.start();
  // alt+h opens the menu and v opens the version box, whose modal loop starts while Keys waits.
  Keys({QStringLiteral("alt+h"), QStringLiteral("v")});
  QVERIFY(QTest::qWaitFor([&] { return closeSent && !QApplication::activeModalWidget(); }, 15000));
  look.stop();
  QVERIFY(mainInactive);
  QVERIFY(collected);
  QCOMPARE(label, QStringLiteral("Version 2.04.0017"));  // the project's 2.4.0.17
  // Every row, Escape and alt+F4 included, must end with the dialog accepted.
  QCOMPARE(result, int(QDialog::Accepted));
  // The QPointer turns null once the box is deleted.
  QVERIFY(QTest::qWaitFor([&] { return box.isNull(); }, 3000));  // made afresh next time
  QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 5000));

  // Turns the watch back off and empties Tx, so the next row starts as this one did.
  form.mnRM->trigger();
  form.Tx->clear();
}

QTEST_MAIN(E2eOptions)
#include "e2e_options.moc"
