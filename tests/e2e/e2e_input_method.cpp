// SPDX-License-Identifier: GPL-3.0-or-later
// Japanese typed through a real input method (Mozc under fcitx5 or under ibus,
// started by scripts/imsession.sh) into the real window: what is committed
// reaches the clipboard folded as the box shows it; what is still being
// composed never does.

#include "common/appearance.h"
#include "common/cp932.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "x11_session.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

QString S(const char16_t* s) { return QString::fromUtf16(s); }

// Steps: text is typed as romaji; "+KEY" is one key (xdotool's name).
void Input(const QStringList& steps) {
  for (const QString& step : steps) {
    if (step.startsWith(u'+'))
      e2e::Key(step.mid(1));
    else
      e2e::Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), step});
    QTest::qWait(50);
  }
}

// The clipboard as another program reads it, as UTF-8 whatever the locale.
QString ClipboardUtf8() {
  return QString::fromUtf8(e2e::Run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                               QStringLiteral("-o"), QStringLiteral("-t"), QStringLiteral("UTF8_STRING")}));
}

QString Preedit(const QPlainTextEdit& box) { return box.document()->firstBlock().layout()->preeditAreaText(); }

// Row lengths of the box's first line as drawn.
QList<int> Rows(const QPlainTextEdit& box) {
  QTextLayout* layout = box.document()->firstBlock().layout();
  QList<int> rows;
  for (int i = 0; i < layout->lineCount(); ++i) rows << layout->lineAt(i).textLength();
  return rows;
}

QList<int> RowsOf(const QString& clipboard) {
  QList<int> rows;
  for (const QString& row : clipboard.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) rows << static_cast<int>(row.size());
  return rows;
}

}  // namespace

class E2eInputMethod : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase() { form_.reset(); }
  void committedTextIsSentFoldedPreeditNever_data();
  void committedTextIsSentFoldedPreeditNever();
  void switchingAwayMidCompositionSendsTheLine();
  void waveDashSavedAndReopenedLooksTheSame();

 private:
  bool Clipboard(const QString& expected, QString* seen);
  std::unique_ptr<QtPlatform> platform_;
  std::unique_ptr<MainForm> form_;
  e2e::OtherWindow other_;
};

bool E2eInputMethod::Clipboard(const QString& expected, QString* seen) {
  return QTest::qWaitFor([&] { return (*seen = ClipboardUtf8()) == expected; }, 10000);
}

void E2eInputMethod::initTestCase() {
  const QByteArray im = qgetenv("QT_IM_MODULE");
  QVERIFY2(im == "fcitx" || im == "ibus", im.constData());
  common::SetUpApplication();
  // Started first: a new window takes the focus.
  QVERIFY(other_.Start());
  QTest::qWait(500);
  platform_ = std::make_unique<QtPlatform>();
  form_ = std::make_unique<MainForm>(*platform_);
  QVERIFY(e2e::ShowActive(*form_));
  form_->Tx->setFocus();
  QVERIFY(QTest::qWaitFor([&] { return form_->Transfer.Opts().Columns == 60 && !form_->Sizer().AwaitingAnswer(); }, 5000));
  // Nothing is being composed, so F1 reaches the box.
  e2e::Key(QStringLiteral("F1"));
  QVERIFY2(QTest::qWaitFor([&] { return form_->Transfer.Opts().Columns == 10 && form_->Sizer().OnGrid(form_->width(), 10) &&
                                        !form_->Sizer().AwaitingAnswer(); }, 5000),
           qPrintable(QString::number(form_->Transfer.Opts().Columns)));
  // Keys reach the box as typed until the input method has taken the window
  // (fcitx5 may take a moment) and, under ibus, until Mozc's on key: Mozc
  // starts there with conversion off. Type "a" until it composes.
  QPlainTextEdit& box = *form_->Tx;
  const bool startsOff = im == "ibus";
  bool on = !startsOff;
  bool composes = false;
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (!on) e2e::Key(QStringLiteral("Zenkaku_Hankaku"));
    Input({"a"});
    (void)QTest::qWaitFor([&] { return !Preedit(box).isEmpty() || !box.toPlainText().isEmpty(); }, 5000);
    composes = Preedit(box) == S(u"あ") && box.toPlainText().isEmpty();
    if (composes) break;
    // A plain "a": the on key went unseen as well. Anything composed: Mozc is on.
    if (startsOff) on = !Preedit(box).isEmpty();
    if (!Preedit(box).isEmpty()) {
      e2e::Key(QStringLiteral("Escape"));
      (void)QTest::qWaitFor([&] { return Preedit(box).isEmpty(); }, 5000);
    }
    box.clear();
  }
  QVERIFY2(composes, qPrintable(QStringLiteral("preedit '%1', box '%2'").arg(Preedit(box), box.toPlainText())));
  e2e::Key(QStringLiteral("Escape"));
  QVERIFY(QTest::qWaitFor([&] { return Preedit(box).isEmpty(); }, 10000));
  QCOMPARE(box.toPlainText(), QString());
}

void E2eInputMethod::committedTextIsSentFoldedPreeditNever_data() {
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QString>("preedit");    // as composed, before Return
  QTest::addColumn<QString>("clipboard");  // after Return, at 10 columns
  QTest::newRow("romaji to kana") << QStringList{"aiu"} << S(u"あいう") << S(u"あいう\r\n");
  QTest::newRow("romaji to kanji") << QStringList{"nihongo", "+space"} << S(u"日本語") << S(u"日本語\r\n");
  QTest::newRow("kanji: two rows") << QStringList{"toukyoutokkyokyokakyoku", "+space"} << S(u"東京特許許可局")
                                   << S(u"東京特許許\r\n可局\r\n");
  QTest::newRow("ten kana: two full rows")
      << QStringList{"aiueokakikukeko"} << S(u"あいうえおかきくけこ") << S(u"あいうえお\r\nかきくけこ\r\n\r\n");
  QTest::newRow("half-width katakana take one column")
      << QStringList{"aiueokakikukekosa", "+F8"} << S(u"ｱｲｳｴｵｶｷｸｹｺｻ") << S(u"ｱｲｳｴｵｶｷｸｹｺ\r\nｻ\r\n");
  QTest::newRow("full-width Latin takes two") << QStringList{"abcdef", "+F9"} << S(u"ａｂｃｄｅｆ")
                                              << S(u"ａｂｃｄｅ\r\nｆ\r\n");
  // Mozc types ~ as U+301C WAVE DASH.
  QTest::newRow("tilde typed as a wave dash") << QStringList{"~~~~~~"} << S(u"〜〜〜〜〜〜")
                                              << S(u"〜〜〜〜〜\r\n〜\r\n");
}

void E2eInputMethod::committedTextIsSentFoldedPreeditNever() {
  QFETCH(QStringList, steps);
  QFETCH(QString, preedit);
  QFETCH(QString, clipboard);
  MainForm& form = *form_;
  QPlainTextEdit& box = *form.Tx;
  box.clear();
  QString seen;
  QVERIFY2(Clipboard(S(u"\r\n"), &seen), qPrintable(seen));
  Input(steps);
  QVERIFY2(QTest::qWaitFor([&] { return Preedit(box) == preedit; }, 10000),
           qPrintable(QStringLiteral("preedit '%1', box '%2'").arg(Preedit(box), box.toPlainText())));
  // Several ticks while composing: the box holds nothing yet, neither does
  // the clipboard, and the composition is left as it was.
  for (int i = 0; i < 4; ++i) {
    QTest::qWait(100);
    QCOMPARE(Preedit(box), preedit);
    QCOMPARE(box.toPlainText(), QString());
    QCOMPARE(ClipboardUtf8(), S(u"\r\n"));
  }
  e2e::Key(QStringLiteral("Return"));
  QVERIFY2(Clipboard(clipboard, &seen), qPrintable(seen));
  // The Return that committed added no line break.
  QCOMPARE(box.toPlainText(), preedit);
  QCOMPARE(box.blockCount(), 1);
  QVERIFY(Preedit(box).isEmpty());
  // The box wraps where the folding breaks.
  QCOMPARE(Rows(box), RowsOf(clipboard));
}

void E2eInputMethod::switchingAwayMidCompositionSendsTheLine() {
  MainForm& form = *form_;
  QPlainTextEdit& box = *form.Tx;
  box.setPlainText(S(u"かな"));
  box.moveCursor(QTextCursor::End);
  QString seen;
  QVERIFY2(Clipboard(S(u"かな\r\n"), &seen), qPrintable(seen));
  Input({"nihongo"});
  QVERIFY2(QTest::qWaitFor([&] { return Preedit(box) == S(u"にほんご"); }, 10000), qPrintable(Preedit(box)));
  QVERIFY(other_.Activate());
  // Leaving the window commits the composition, and the tick after that sends the line.
  QVERIFY2(Clipboard(S(u"かなにほん\r\nご\r\n"), &seen), qPrintable(seen));
  QCOMPARE(box.toPlainText(), S(u"かなにほんご"));
  QVERIFY(e2e::Activate(form));
  box.setFocus();
}

// 〜 is saved as 81 60, which reads back as ～ (U+FF5E): the same two
// columns, the same rows.
void E2eInputMethod::waveDashSavedAndReopenedLooksTheSame() {
  QPlainTextEdit& box = *form_->Tx;
  const QString typed = S(u"〜〜〜〜〜〜");
  box.setPlainText(typed);
  const QList<int> before = Rows(box);
  const qreal widthBefore = box.document()->firstBlock().layout()->lineAt(0).naturalTextWidth();
  const cp932::Encoded saved = cp932::Encode(typed);
  QVERIFY(saved.unencodable.empty());
  QCOMPARE(saved.bytes, QByteArray("\x81\x60\x81\x60\x81\x60\x81\x60\x81\x60\x81\x60"));
  const QString reopened = cp932::Decode(saved.bytes).text;
  QCOMPARE(reopened, QString(6, QChar(0xFF5E)));
  box.setPlainText(reopened);
  QCOMPARE(Rows(box), before);
  QCOMPARE(before, (QList<int>{5, 1}));
  QCOMPARE(box.document()->firstBlock().layout()->lineAt(0).naturalTextWidth(), widthBefore);
  box.clear();
}

QTEST_MAIN(E2eInputMethod)
#include "e2e_input_method.moc"
