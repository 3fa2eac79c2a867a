// The column layout in a real window: X server, window manager, fonts and
// keyboard are the real ones. The point of the layout is that the text box
// shows exactly Columns half-width cells per row.

#include "common/appearance.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "x11_session.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

// Visual rows of the first block and the length of each.
QList<int> Rows(QPlainTextEdit& box, const QString& text) {
  box.setPlainText(text);
  QTest::qWait(50);
  QTextLayout* layout = box.document()->firstBlock().layout();
  QList<int> rows;
  for (int i = 0; i < layout->lineCount(); ++i) rows << layout->lineAt(i).textLength();
  return rows;
}

bool Settled(const MainForm& form, int columns) {
  return form.Columns == columns &&
         form.frameGeometry().width() == columns * 6 + 28;  // 96 dpi: 15 twips a pixel
}

}  // namespace

class E2eLayout : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase() { form_.reset(); }
  void rowsHoldExactlyColumnsCells_data();
  void rowsHoldExactlyColumnsCells();
  void aRefusedWidthSnapsBackWithoutALoop();
  void dragSnapsToWholeColumns();
  void menuShortcutsWinWithRealKeys_data();
  void menuShortcutsWinWithRealKeys();

 private:
  std::unique_ptr<QtPlatform> platform_;
  std::unique_ptr<MainForm> form_;
};

void E2eLayout::initTestCase() {
  common::SetUpApplication();
  platform_ = std::make_unique<QtPlatform>();
  form_ = std::make_unique<MainForm>(*platform_);
  QVERIFY(e2e::ShowActive(*form_));
  form_->Tx->setFocus();
  // Once the window manager has framed it, the outer width is the column width.
  QVERIFY(QTest::qWaitFor([&] { return Settled(*form_, 60); }, 5000));
  QVERIFY(form_->frameGeometry().width() > form_->width());  // a real frame is counted
}

void E2eLayout::rowsHoldExactlyColumnsCells_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<int>("columns");
  QTest::newRow("F1: 10") << "F1" << 10;
  QTest::newRow("F4: 40") << "F4" << 40;
  QTest::newRow("F6: 60") << "F6" << 60;
  QTest::newRow("F8: 80") << "F8" << 80;
  QTest::newRow("F16: 160") << "F16" << 160;
}

void E2eLayout::rowsHoldExactlyColumnsCells() {
  QFETCH(QString, key);
  QFETCH(int, columns);
  MainForm& form = *form_;
  e2e::Key(key);  // the real keyboard, into the focused text box
  QVERIFY2(QTest::qWaitFor([&] { return Settled(form, columns); }, 5000),
           qPrintable(QStringLiteral("columns %1, outer width %2").arg(form.Columns).arg(form.frameGeometry().width())));
  QTest::qWait(100);
  const QString narrow(columns, u'x');
  const QString wide(columns / 2, QChar(0x3042));  // あ
  QCOMPARE(Rows(*form.Tx, narrow), QList<int>{columns});
  QCOMPARE(Rows(*form.Tx, narrow + u'x'), (QList<int>{columns, 1}));
  QCOMPARE(Rows(*form.Tx, wide), QList<int>{columns / 2});
  QCOMPARE(Rows(*form.Tx, wide + QChar(0x3042)), (QList<int>{columns / 2, 1}));
  // A full-width character that would start in the last cell goes to the next row.
  QCOMPARE(Rows(*form.Tx, QString(columns - 1, u'x') + QChar(0x3042)), (QList<int>{columns - 1, 1}));
  // Half-width katakana and full-width Latin keep the grid too.
  QCOMPARE(Rows(*form.Tx, QString(columns, QChar(0xFF71))), QList<int>{columns});
  QCOMPARE(Rows(*form.Tx, QString(columns / 2, QChar(0xFF21)) + u'x'), (QList<int>{columns / 2, 1}));
  form.Tx->clear();
}

void E2eLayout::aRefusedWidthSnapsBackWithoutALoop() {
  MainForm& form = *form_;
  // Wider than the 1920-pixel screen and past the 16-bit twips limit.
  form.SetColumns(400);
  QTest::qWait(1500);
  const int columns = form.Columns;
  const int outer = form.frameGeometry().width();
  qInfo("asked for 400 columns (%d px); granted outer width %d px, %d columns", 400 * 6 + 28, outer, columns);
  QVERIFY2(columns >= 10, qPrintable(QString::number(columns)));
  // Whatever the window system granted, the window is back on whole columns or
  // keeps the width it insists on; and nothing keeps moving.
  QCOMPARE(columns, (outer * 15 - 420) / 90);
  QTest::qWait(1000);
  QCOMPARE(form.frameGeometry().width(), outer);
  QCOMPARE(form.Columns, columns);
  form.SetColumns(60);
  QVERIFY(QTest::qWaitFor([&] { return Settled(form, 60); }, 5000));
}

void E2eLayout::dragSnapsToWholeColumns() {
  MainForm& form = *form_;
  // As a drag of the frame would: the window manager resizes the client window.
  const QPoint at = form.frameGeometry().topLeft();
  e2e::Run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(form.winId()), QStringLiteral("600"),
                                       QString::number(form.height())});
  QVERIFY(QTest::qWaitFor([&] { return form.Columns == (602 * 15 - 420) / 90; }, 5000));
  QVERIFY(QTest::qWaitFor([&] { return Settled(form, form.Columns); }, 5000));
  QCOMPARE(form.frameGeometry().topLeft(), at);
  form.SetColumns(60);
  QVERIFY(QTest::qWaitFor([&] { return Settled(form, 60); }, 5000));
}

void E2eLayout::menuShortcutsWinWithRealKeys_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("item");
  QTest::newRow("ctrl+o") << "ctrl+o" << "open";
  QTest::newRow("ctrl+a") << "ctrl+a" << "add";
  QTest::newRow("ctrl+s") << "ctrl+s" << "save";
  QTest::newRow("ctrl+c") << "ctrl+c" << "clear";
}

void E2eLayout::menuShortcutsWinWithRealKeys() {
  QFETCH(QString, key);
  QFETCH(QString, item);
  MainForm& form = *form_;
  QVERIFY(e2e::Activate(form));
  form.Tx->setFocus();
  form.Tx->setPlainText(QStringLiteral("abc"));
  QAction* action = item == QLatin1String("open")  ? form.mnFO
                    : item == QLatin1String("add") ? form.mnFA
                    : item == QLatin1String("save") ? form.mnFS
                                                    : form.mnFC;
  QSignalSpy triggered(action, &QAction::triggered);
  // File commands open a modal dialog: close it with Escape once it shows.
  QTimer closer;
  closer.setInterval(100);
  QPointer<QWidget> escaped;
  connect(&closer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != escaped) {
      escaped = modal;
      e2e::KeyDetached(QStringLiteral("Escape"));
    }
  });
  closer.start();
  e2e::KeyDetached(key);
  QVERIFY(QTest::qWaitFor([&] { return triggered.count() == 1 && !QApplication::activeModalWidget(); }, 10000));
  QVERIFY(!form.Tx->textCursor().hasSelection());
  QCOMPARE(form.Tx->toPlainText().isEmpty(), item == QLatin1String("clear"));
}

QTEST_MAIN(E2eLayout)
#include "e2e_layout.moc"
