// SPDX-License-Identifier: GPL-3.0-or-later
// The column layout in a real window: X server, window manager, fonts and
// keyboard are the real ones. The point of the layout is that the text box
// shows exactly Columns half-width cells per row.

#include "box_rows.h"
#include "common/appearance.h"
#include "common/is_wide.h"
#include "line_transfer/fold_caret_line.h"
#include "main_window/main_form.h"
#include "main_window/status_panel.h"
#include "platform/qt_platform.h"
#include "x11_session.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QPointer>
#include <QRawFont>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

#include <optional>

namespace {

// On the grid for `columns`, and no request waiting for its answer.
bool Settled(const MainForm& form, int columns) {
  return form.Transfer.Opts().Columns == columns && form.Sizer().OnGrid(form.width(), columns) && !form.Sizer().AwaitingAnswer();
}

QString Describe(const MainForm& form) {
  return QStringLiteral("columns %1, client width %2 (grid %3), outer %4, awaiting answer %5")
      .arg(form.Transfer.Opts().Columns)
      .arg(form.width())
      .arg(form.Sizer().WidthFor(form.Transfer.Opts().Columns))
      .arg(form.frameGeometry().width())
      .arg(form.Sizer().AwaitingAnswer());
}

// Resizes the client window from outside, as a drag of the frame does (device pixels).
void DragTo(MainForm& form, int deviceWidth) {
  e2e::Run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(form.winId()), QString::number(deviceWidth),
                                       QString::number(qRound(form.height() * form.devicePixelRatioF()))});
}

// What the desktop says, in device pixels: the frame extents and the client size.
QString DeviceGeometry(const MainForm& form) {
  const QString id = QString::number(form.winId());
  const QString frame = QString::fromLatin1(
      e2e::Run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}).trimmed());
  const QString geometry = QString::fromLatin1(
      e2e::Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id}).split('\n').value(2).trimmed());
  return frame.section(u'=', 1).trimmed() + QStringLiteral(" | ") + geometry;
}

// Whether a font draws a character, or the box shows its empty box.
enum class Drawn { Yes, IfAnInstalledFontHasIt };

// Some installed font has `c`, as fontconfig sees them all; empty when
// fc-list did not answer.
std::optional<bool> AnInstalledFontHas(QChar c) {
  const e2e::Ran list = e2e::RunToEnd(QStringLiteral("fc-list"),
                                      {QStringLiteral(":charset=%1").arg(c.unicode(), 0, 16), QStringLiteral("family")});
  if (!list.exited || list.code != 0) {
    qWarning("fc-list: %s", e2e::Told(list).constData());
    return std::nullopt;
  }
  return !list.out.trimmed().isEmpty();
}

}  // namespace

Q_DECLARE_METATYPE(Drawn)

class E2eLayout : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase() { form_.reset(); }
  void dragThenF6();
  void twoDragsInQuickSuccession();
  void rowsHoldExactlyColumnsCells_data();
  void rowsHoldExactlyColumnsCells();
  void charactersWithoutACodeKeepTheGrid_data();
  void charactersWithoutACodeKeepTheGrid();
  void everyHangulSyllableIsTwoCells();
  void aRefusedWidthSnapsBackWithoutALoop();
  void dragSnapsToWholeColumns();
  void maximisedThenAWidthFromTheMenu();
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
  // Start-up gives 60 columns, however late the frame arrives.
  QVERIFY2(QTest::qWaitFor([&] { return Settled(*form_, 60); }, 5000), qPrintable(Describe(*form_)));
  QTest::qWait(300);
  QVERIFY2(Settled(*form_, 60), qPrintable(Describe(*form_)));
  const QMargins frame = form_->windowHandle()->frameMargins();
  QCOMPARE(form_->frameGeometry().width(), form_->width() + frame.left() + frame.right());
  qInfo("desktop: %s, scale %g, frame %d/%d/%d/%d (device: %s), cell %g px, chrome %d px",
        qgetenv("TALTROVE_WM").isEmpty() ? "openbox" : qgetenv("TALTROVE_WM").constData(), form_->devicePixelRatioF(), frame.left(),
        frame.top(), frame.right(), frame.bottom(), qPrintable(DeviceGeometry(*form_)), form_->Sizer().Metrics().cellPx,
        form_->Sizer().Metrics().chromePx);
  // Centred for the initial client area as framed, then widened to the right.
  const QSize initial(qRound(5235 / form_->TwipsPerPixel()), qRound(2175 / form_->TwipsPerPixel()));
  const QSize outer = initial.grownBy(frame);
  const QSize screen = form_->screen()->geometry().size();
  const QPoint centred(qRound((screen.width() - outer.width()) / 2.0), qRound((screen.height() - outer.height()) / 2.0));
  const QPoint at = form_->frameGeometry().topLeft();
  QVERIFY2(qAbs(at.x() - centred.x()) <= 1 && qAbs(at.y() - centred.y()) <= 1,
           qPrintable(QStringLiteral("at %1,%2, centred %3,%4").arg(at.x()).arg(at.y()).arg(centred.x()).arg(centred.y())));
}

void E2eLayout::dragThenF6() {
  MainForm& form = *form_;
  // Right after start-up's own request.
  DragTo(form, 400);
  const int client = qRound(400 / form.devicePixelRatioF());
  const int snapped = form.Sizer().ColumnsAtOrBelow(client);
  QVERIFY2(QTest::qWaitFor([&] { return Settled(form, snapped); }, 5000), qPrintable(Describe(form)));
  QCOMPARE(form.Panels[1]->text(), QString::number(snapped));
  e2e::Key(QStringLiteral("F6"));
  QVERIFY2(QTest::qWaitFor([&] { return Settled(form, 60); }, 5000), qPrintable(Describe(form)));
  QTest::qWait(300);
  QVERIFY2(Settled(form, 60), qPrintable(Describe(form)));
}

void E2eLayout::twoDragsInQuickSuccession() {
  MainForm& form = *form_;
  DragTo(form, 400);
  QTest::qWait(300);
  DragTo(form, 450);
  const int snapped = form.Sizer().ColumnsAtOrBelow(qRound(450 / form.devicePixelRatioF()));
  QVERIFY2(QTest::qWaitFor([&] { return Settled(form, snapped); }, 5000), qPrintable(Describe(form)));
  QTest::qWait(300);
  QVERIFY2(Settled(form, snapped), qPrintable(Describe(form)));
  e2e::Key(QStringLiteral("F6"));
  QVERIFY2(QTest::qWaitFor([&] { return Settled(form, 60); }, 5000), qPrintable(Describe(form)));
}

void E2eLayout::rowsHoldExactlyColumnsCells_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<int>("columns");
  QTest::newRow("F1") << "F1" << 10;
  QTest::newRow("F4") << "F4" << 40;
  QTest::newRow("F6") << "F6" << 60;
  QTest::newRow("F8") << "F8" << 80;
  QTest::newRow("F16") << "F16" << 160;
}

void E2eLayout::rowsHoldExactlyColumnsCells() {
  QFETCH(QString, key);
  QFETCH(int, columns);
  MainForm& form = *form_;
  e2e::Key(key);  // the real keyboard, into the focused text box
  QVERIFY2(QTest::qWaitFor([&] { return Settled(form, columns); }, 5000), qPrintable(Describe(form)));
  QTest::qWait(100);
  QVERIFY2(Settled(form, columns), qPrintable(Describe(form)));
  QCOMPARE(form.Panels[1]->text(), QString::number(columns));
  qInfo("columns %d: %s", columns, qPrintable(DeviceGeometry(form)));
  const QString fault = box_rows::GridFault(*form.Tx, columns);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
  // A full-width character that would start in the last cell goes to the next row.
  QCOMPARE(box_rows::Rows(*form.Tx, QString(columns - 1, u'x') + QChar(0x3042)), (QList<int>{columns - 1, 1}));
  // Half-width katakana and full-width Latin keep the grid too.
  QCOMPARE(box_rows::Rows(*form.Tx, QString(columns, QChar(0xFF71))), QList<int>{columns});
  QCOMPARE(box_rows::Rows(*form.Tx, QString(columns / 2, QChar(0xFF21)) + u'x'), (QList<int>{columns / 2, 1}));
  form.Tx->clear();
}

void E2eLayout::charactersWithoutACodeKeepTheGrid_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<int>("columns");
  QTest::addColumn<uint>("wide");
  QTest::addColumn<Drawn>("drawn");
  const struct {
    const char* name;
    char16_t unit;
    Drawn drawn;
  } classes[] = {
      {"Hangul", 0xD55C, Drawn::Yes},
      {"Hangul, last syllable", 0xD7A3, Drawn::Yes},
      {"ideograph outside code page 932", 0x4EEC, Drawn::Yes},
      {"ideograph of extension A", 0x4D00, Drawn::Yes},
      {"wave dash", 0x301C, Drawn::Yes},
      {"em dash", 0x2014, Drawn::Yes},
      {"double vertical line", 0x2016, Drawn::Yes},
      // Emoji fonts come and go with the desktop.
      {"wide emoji of the basic plane", 0x231A, Drawn::IfAnInstalledFontHasIt},
  };
  for (const char* key : {"F1", "F4"})
    for (const auto& c : classes)
      QTest::addRow("%s, %s", key, c.name) << key << (key[1] == '1' ? 10 : 40) << uint{c.unit} << c.drawn;
}

// Each row the box shows is the row the clipboard gets, and is drawn exactly
// its columns wide: n and n + 1 columns' worth, on one and two rows.
void E2eLayout::charactersWithoutACodeKeepTheGrid() {
  QFETCH(QString, key);
  QFETCH(int, columns);
  QFETCH(uint, wide);
  QFETCH(Drawn, drawn);
  MainForm& form = *form_;
  if (form.Transfer.Opts().Columns != columns) {
    e2e::Key(key);
    QVERIFY2(QTest::qWaitFor([&] { return Settled(form, columns); }, 5000), qPrintable(Describe(form)));
  }
  const QChar c(static_cast<char16_t>(wide));
  QVERIFY(common::IsWideUnit(c.unicode()));
  const double cell = form.Sizer().Metrics().cellPx;
  const QString texts[] = {QString(columns / 2, c), QString(columns / 2 + 1, c), QString(columns - 1, u'x') + c,
                           QString(columns - 2, u'x') + c + u'x'};
  for (const QString& text : texts) {
    const QStringList folded = line_transfer::FoldCaretLine(text, 0, columns, true, false).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QList<int> expected;
    for (const QString& row : folded) expected << static_cast<int>(row.size());
    QCOMPARE(box_rows::Rows(*form.Tx, text), expected);
    QTextLayout* layout = form.Tx->document()->firstBlock().layout();
    for (int i = 0; i < layout->lineCount(); ++i) {
      int cells = 0;
      for (QChar u : folded[i]) cells += common::IsWideUnit(u.unicode()) ? 2 : 1;
      const double width = layout->lineAt(i).naturalTextWidth();
      QVERIFY2(qAbs(width - cells * cell) < 0.01 * cells, qPrintable(QStringLiteral("row %1: %2 columns drawn %3 px, cell %4 px")
                                                                     .arg(i).arg(cells).arg(width).arg(cell)));
    }
  }
  // Drawn by the box's font or a fallback, or else (no font has it) as an
  // empty box of the same two cells.
  QTextLayout own(QString(4, c), form.Tx->font());
  own.beginLayout();
  own.createLine();
  own.endLayout();
  QStringList fonts;
  bool hasGlyph = false;
  for (const QGlyphRun& run : own.glyphRuns()) {
    fonts << run.rawFont().familyName();
    hasGlyph = hasGlyph || run.rawFont().supportsCharacter(c);
  }
  bool expected = true;
  if (drawn == Drawn::IfAnInstalledFontHasIt) {
    const std::optional<bool> installed = AnInstalledFontHas(c);
    QVERIFY(installed);
    expected = *installed;
  }
  QVERIFY2(hasGlyph == expected, qPrintable(QStringLiteral("drawn %1 by %2").arg(hasGlyph).arg(fonts.join(u','))));
  qInfo("U+%04X at %d columns (%s): rows and drawn width agree with the folding", wide, columns,
        qPrintable(fonts.join(u',')));
  form.Tx->clear();
}

// The whole Hangul block, one syllable at a time, in the box's font.
void E2eLayout::everyHangulSyllableIsTwoCells() {
  const double cell = form_->Sizer().Metrics().cellPx;
  QStringList off;
  for (char16_t u = 0xAC00; u <= 0xD7A3; ++u) {
    QTextLayout layout(QString(4, QChar(u)), form_->Tx->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (qAbs(line.naturalTextWidth() - 8 * cell) > 0.01 && off.size() < 10)
      off << QString::asprintf("U+%04X %.2f px", unsigned{u}, line.naturalTextWidth() / 4);
  }
  QVERIFY2(off.isEmpty(), qPrintable(off.join(u',')));
}

void E2eLayout::aRefusedWidthSnapsBackWithoutALoop() {
  MainForm& form = *form_;
  // Wider than the 1920-pixel screen and past the 16-bit twips limit.
  form.SetColumns(400);
  QTest::qWait(1500);
  const int columns = form.Transfer.Opts().Columns;
  const int outer = form.frameGeometry().width();
  qInfo("asked for 400 columns (%d px); granted outer width %d px, %d columns", form.Sizer().WidthFor(400), outer, columns);
  QVERIFY2(columns >= 10, qPrintable(QString::number(columns)));
  // Whatever the window system granted, the window is back on whole columns or
  // keeps the width it insists on; and nothing keeps moving.
  QCOMPARE(columns, form.Sizer().CellsShown(form.width()));
  QTest::qWait(1000);
  QCOMPARE(form.frameGeometry().width(), outer);
  QCOMPARE(form.Transfer.Opts().Columns, columns);
  form.SetColumns(60);
  QVERIFY(QTest::qWaitFor([&] { return Settled(form, 60); }, 5000));
}

void E2eLayout::dragSnapsToWholeColumns() {
  MainForm& form = *form_;
  // As a drag of the frame would: the window manager resizes the client window.
  const QPoint at = form.frameGeometry().topLeft();
  DragTo(form, 600);
  const int snapped = form.Sizer().ColumnsAtOrBelow(qRound(600 / form.devicePixelRatioF()));
  QVERIFY2(QTest::qWaitFor([&] { return Settled(form, snapped); }, 5000), qPrintable(Describe(form)));
  QCOMPARE(form.frameGeometry().topLeft(), at);
  form.SetColumns(60);
  QVERIFY(QTest::qWaitFor([&] { return Settled(form, 60); }, 5000));
}

void E2eLayout::maximisedThenAWidthFromTheMenu() {
  MainForm& form = *form_;
  form.showMaximized();
  QVERIFY(QTest::qWaitFor([&] { return form.isMaximized() && form.width() > 1000; }, 5000));
  // Only the inside follows: as many columns as the box shows.
  QVERIFY2(QTest::qWaitFor([&] { return form.Transfer.Opts().Columns == form.Sizer().CellsShown(form.width()); }, 5000), qPrintable(Describe(form)));
  form.mnRXX[40]->trigger();  // restores first, then applies 40
  QCOMPARE(form.Transfer.Opts().Columns, 40);
  QVERIFY2(QTest::qWaitFor([&] { return !form.isMaximized() && Settled(form, 40); }, 5000), qPrintable(Describe(form)));
  QTest::qWait(300);
  QVERIFY2(Settled(form, 40), qPrintable(Describe(form)));
  // Maximised and restored by the user: back on the grid it left.
  form.showMaximized();
  QVERIFY(QTest::qWaitFor([&] { return form.isMaximized() && form.width() > 1000; }, 5000));
  form.showNormal();
  QVERIFY2(QTest::qWaitFor([&] { return !form.isMaximized() && Settled(form, 40); }, 5000), qPrintable(Describe(form)));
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
  // File commands open a modal dialog: close it with Escape once it shows,
  // and again should a loaded machine lose the key.
  QTimer closer;
  closer.setInterval(100);
  QPointer<QWidget> escaped;
  QElapsedTimer sinceEscape;
  connect(&closer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && (modal != escaped || sinceEscape.hasExpired(2000))) {
      escaped = modal;
      sinceEscape.start();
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
