// SPDX-License-Identifier: GPL-3.0-or-later
// Large texts from another program (clipboard_owner.py holding tens or
// hundreds of megabytes): pasted with Ctrl+V or collected by the watch, they
// go into the box whole while the window keeps answering the window
// manager's pings (wm_ping.py), and the program lives on.

#include "box_rows.h"
#include "common/appearance.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "x11_session.h"

#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {

const QString kOwner = QStringLiteral(TALTROVE_E2E_DIR "/clipboard_owner.py");
const QString kPing = QStringLiteral(TALTROVE_E2E_DIR "/wm_ping.py");
constexpr int kLinesPerMegabyte = 16384;  // the owner's lines are 64 bytes

// The owner's line `i`, without its LF.
QString OwnerLine(int i) {
  return QString::number(i).rightJustified(7, u'0') + u' ' + QString(55, u'x');
}

struct Helper {
  QProcess process;
  bool start(const QString& script, const QStringList& args, const QByteArray& ready) {
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{script} + args);
    // Making a few hundred megabytes of text takes the owner a while.
    return QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 120000) &&
           process.readLine().trimmed() == ready;
  }
  ~Helper() {
    process.kill();
    process.waitForFinished();
  }
};

// The longest a ping waited for its answer, in ms; -1 when the pinger failed.
int StopPinger(Helper& pinger) {
  pinger.process.closeWriteChannel();
  if (!pinger.process.waitForFinished(10000)) return -1;
  const QList<QByteArray> words = pinger.process.readAll().trimmed().split(' ');
  qInfo("pings answered: %s", words.size() == 4 ? words[3].constData() : "?");
  return words.size() == 4 && words[0] == "worst" ? words[1].toInt() : -1;
}

// Blocks first .. first+lines-1 of `document` are the owner's lines in order,
// and the block after them is the last, empty one (the text ends with LF).
QString LinesWhole(const QTextDocument& document, int first, int lines) {
  if (document.blockCount() != first + lines + 1)
    return QStringLiteral("%1 blocks, not %2; first \"%3\", \"%4\"; last \"%5\", \"%6\"")
        .arg(document.blockCount())
        .arg(first + lines + 1)
        .arg(document.firstBlock().text().left(20), document.firstBlock().next().text().left(20),
             document.lastBlock().previous().text().left(20), document.lastBlock().text().left(20));
  QTextBlock block = document.findBlockByNumber(first);
  for (int i = 0; i < lines; ++i, block = block.next()) {
    if (block.text() != OwnerLine(i)) return QStringLiteral("line %1 is \"%2\"").arg(i).arg(block.text().left(80));
  }
  if (!block.text().isEmpty() || block.next().isValid()) return QStringLiteral("text after the last line");
  return {};
}

}  // namespace

class E2eLargeText : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void largeTextGoesInWhileTheWindowAnswers_data();
  void largeTextGoesInWhileTheWindowAnswers();

 private:
  std::unique_ptr<QtPlatform> platform_;
  std::unique_ptr<MainForm> form_;
  e2e::OtherWindow other_;
};

void E2eLargeText::initTestCase() {
  common::SetUpApplication();
  platform_ = std::make_unique<QtPlatform>();
  form_ = std::make_unique<MainForm>(*platform_);
  QVERIFY(e2e::ShowActive(*form_));
  QVERIFY(other_.Start());
  QVERIFY(other_.Activate());  // its window is up, and takes the focus only when told from now on
  form_->mnRM_Click();  // the watch on; it collects only while the window is away
  QVERIFY(form_->Transfer.Opts().Watch);
}

void E2eLargeText::cleanupTestCase() {
  other_.Stop();
  form_.reset();
}

void E2eLargeText::largeTextGoesInWhileTheWindowAnswers_data() {
  QTest::addColumn<bool>("paste");
  QTest::addColumn<int>("megabytes");
#ifdef TALTROVE_SANITIZED
  // Large enough to go the large text's way; the larger sizes only weigh and
  // run in the plain build alone.
  QTest::newRow("Ctrl+V of 8 MB") << true << 8;
  QTest::newRow("the watch collects 8 MB") << false << 8;
#else
  QTest::newRow("Ctrl+V of 50 MB") << true << 50;
  QTest::newRow("the watch collects 50 MB") << false << 50;
  QTest::newRow("Ctrl+V of 200 MB") << true << 200;
  QTest::newRow("the watch collects 200 MB") << false << 200;
#endif
}

void E2eLargeText::largeTextGoesInWhileTheWindowAnswers() {
  QFETCH(bool, paste);
  QFETCH(int, megabytes);
  const int lines = megabytes * kLinesPerMegabyte;
  QTextDocument& document = *form_->Tx->document();
  if (paste) {
    QVERIFY(e2e::Activate(*form_));
    form_->Tx->setFocus();
  } else {
    QVERIFY(other_.Activate());
  }
  QTest::qWait(300);  // the send after a change of window, then the watch is armed
  form_->Tx->setPlainText(QString());  // also forgets the undo history of the row before

  Helper owner;
  QVERIFY(owner.start(kOwner, {QStringLiteral("big"), QString::number(megabytes)}, "owner"));
  QCOMPARE(document.characterCount(), 1);  // nothing came in before the paste or the watch's read
  QCOMPARE(QApplication::activeWindow() == form_.get(), paste);
  Helper pinger;
  QVERIFY(pinger.start(kPing, {QString::number(form_->winId())}, "ready"));
  QStringList changes;  // the first few, to tell a stray insertion from a wrong one
  const auto log = connect(&document, &QTextDocument::contentsChange, this, [&](int at, int removed, int added) {
    if (changes.size() < 4)
      changes << QStringLiteral("at %1 -%2 +%3%4")
                     .arg(at)
                     .arg(removed)
                     .arg(added)
                     .arg(QApplication::activeWindow() ? QString() : QStringLiteral(" while inactive"));
  });
  QElapsedTimer clock;
  clock.start();
  if (paste) e2e::KeyDetached(QStringLiteral("ctrl+v"));
  // The watch's text is preceded by a line break: one block more.
  const int blocks = lines + (paste ? 1 : 2);
  const bool done = QTest::qWaitFor(
      [&] { return document.blockCount() >= blocks && QGuiApplication::overrideCursor() == nullptr; }, 900000);
  const qint64 took = clock.elapsed();
  const int worst = StopPinger(pinger);
  QVERIFY2(done, qPrintable(QStringLiteral("%1 blocks of %2").arg(document.blockCount()).arg(blocks)));
  qInfo("%s of %d MB: %lld ms, longest ping answer %d ms, resident peak %lld MB", paste ? "paste" : "watch",
        megabytes, static_cast<long long>(took), worst, static_cast<long long>(box_rows::ResidentPeakMb()));
  const QString whole = LinesWhole(document, paste ? 0 : 1, lines);
  disconnect(log);
  QVERIFY2(whole.isEmpty(), qPrintable(whole + u' ' + changes.join(u',')));
  if (!paste) QCOMPARE(document.firstBlock().text(), QString());
  QVERIFY2(worst >= 0 && worst <= 250, qPrintable(QString::number(worst)));
  // One step in the undo history.
  form_->Tx->undo();
  QCOMPARE(document.characterCount(), 1);
  form_->Tx->setPlainText(QString());
}

QTEST_MAIN(E2eLargeText)
#include "e2e_large_text.moc"
