// SPDX-License-Identifier: GPL-3.0-or-later
// The watch against clipboard owners that misbehave on purpose
// (clipboard_owner.py): the window keeps answering, and what is collected is
// exactly what should be.

#include "clipboard_owner.h"
#include "common/appearance.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "x11_session.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

QString Text(const MainForm& form) { return form.Tx->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }

// The longest the event loop went without running a 5 ms timer.
class GapMeter {
 public:
  GapMeter() {
    clock_.start();
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      worst_ = std::max(worst_, now - last_);
      last_ = now;
    });
    timer_.start();
  }
  qint64 worstMs() const { return std::max(worst_, clock_.elapsed() - last_); }

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0;
  qint64 worst_ = 0;
};

}  // namespace

class E2eWatch : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void misbehavingOwnerCollectsNothing_data();
  void misbehavingOwnerCollectsNothing();
  void bigClippingIsReadOnceWhole();
  void churnIsCollectedInOrder_data();
  void churnIsCollectedInOrder();
  void changeWhileActiveIsNotCollected();
  void pasteOfTheProgramsTextIsSeen();

 private:
  void activateOther();
  void expectCollected(const QString& text);

  std::unique_ptr<QtPlatform> platform_;
  std::unique_ptr<MainForm> form_;
  e2e::OtherWindow other_;
};

void E2eWatch::initTestCase() {
  common::SetUpApplication();
  platform_ = std::make_unique<QtPlatform>();
  form_ = std::make_unique<MainForm>(*platform_);
  QVERIFY(e2e::ShowActive(*form_));
  QVERIFY(other_.Start());
  QTest::qWait(300);
  form_->mnRM_Click();
  // The reader goes to the display the program opened, whatever DISPLAY says by then.
  const QByteArray display = qgetenv("DISPLAY");
  qputenv("DISPLAY", ":4242");
  const bool available = platform_->Clipboard().Watch().IsAvailable();
  qputenv("DISPLAY", display);
  QVERIFY(available);
  activateOther();
}

void E2eWatch::cleanupTestCase() {
  other_.Stop();
  form_.reset();
}

void E2eWatch::activateOther() {
  QVERIFY(other_.Activate());
  QTest::qWait(300);  // the send after deactivation, then the watch is armed
}

// A live program's copy is appended, exactly.
void E2eWatch::expectCollected(const QString& text) {
  const QString before = Text(*form_);
  e2e::ClipboardIn(text.toUtf8());
  QVERIFY2(QTest::qWaitFor([&] { return Text(*form_) == before + QStringLiteral("\r\n") + text; }, 3000),
           qPrintable(Text(*form_).right(80)));
}

void E2eWatch::misbehavingOwnerCollectsNothing_data() {
  QTest::addColumn<QString>("mode");
  QTest::addColumn<QString>("arg");
  QTest::addColumn<int>("watchMs");  // how long to watch it once the watch asked
  // The requests the owner reports: the watch's read, then a paste read
  // (ReadOnce), which the reader's one thread takes only after the watch's.
  QTest::addColumn<QByteArrayList>("watchAsked");
  QTest::addColumn<QByteArrayList>("pasteAsked");
  const QByteArray targets = "asked TARGETS", text = "asked UTF8_STRING";
  QTest::newRow("answers 3 s late") << "slow" << "3" << 3500 << QByteArrayList{targets} << QByteArrayList{targets};
  QTest::newRow("answers TARGETS, never the text")
      << "silent" << "" << 1500 << QByteArrayList{targets, text} << QByteArrayList{targets, text};
  // Gone: the paste read finds no owner to ask.
  QTest::newRow("dies after TARGETS") << "dies" << "" << 1500 << QByteArrayList{targets} << QByteArrayList{};
  QTest::newRow("dies in the middle of INCR")
      << "dies-incr" << "" << 1500 << QByteArrayList{targets, text} << QByteArrayList{};
  // The watch stops at the hint among the formats, whatever the hint says; a
  // paste is the user's own and takes the text.
  QTest::newRow("marks its text secret")
      << "secret" << "" << 0 << QByteArrayList{targets} << QByteArrayList{targets, text, "served 1"};
  QTest::newRow("marks its text with another hint value")
      << "hint-other" << "" << 0 << QByteArrayList{targets} << QByteArrayList{targets, text, "served 1"};
}

void E2eWatch::misbehavingOwnerCollectsNothing() {
  QFETCH(QString, mode);
  QFETCH(QString, arg);
  QFETCH(int, watchMs);
  QFETCH(QByteArrayList, watchAsked);
  QFETCH(QByteArrayList, pasteAsked);
  expectCollected(QStringLiteral("before ") + mode);
  const QString before = Text(*form_);
  const QString last = form_->Transfer.LastText;
  GapMeter meter;
  e2e::ClipboardOwner owner;
  QVERIFY(owner.Start(mode, arg));
  QVERIFY2(owner.WaitForLog(watchAsked.size()), owner.LogText());
  QTest::qWait(watchMs);
  clipboard::DesktopClipboard& reader = platform_->Clipboard();
  QVERIFY(reader.CanReadOnce());
  QSignalSpy done(&reader, &clipboard::DesktopClipboard::ReadDone);
  reader.ReadOnce();
  QVERIFY(QTest::qWaitFor([&] { return done.size() == 1; }, 10000));
  QVERIFY2(owner.WaitForLog(watchAsked.size() + pasteAsked.size()), owner.LogText());
  QCOMPARE(owner.LogText(), (watchAsked + pasteAsked).join(" | "));
  qInfo("%s: longest wait of the window %lld ms", qPrintable(mode), meter.worstMs());
  QVERIFY2(meter.worstMs() < 1000, qPrintable(QString::number(meter.worstMs())));
  QCOMPARE(Text(*form_), before);
  QCOMPARE(form_->Transfer.LastText, last);
  // Whatever became of that owner, the next program's copy is collected.
  expectCollected(QStringLiteral("after ") + mode);
}

void E2eWatch::bigClippingIsReadOnceWhole() {
  expectCollected(QStringLiteral("before big"));
  e2e::ClipboardOwner owner;
  QVERIFY(owner.Start(QStringLiteral("big"), QStringLiteral("3")));
  QByteArray expected;
  for (int i = 0; i < 3 * 16384; ++i) expected += QByteArray::number(i).rightJustified(7, '0') + ' ' + QByteArray(55, 'x') + '\n';
  QVERIFY(QTest::qWaitFor([&] { return form_->Transfer.LastText.size() == expected.size(); }, 20000));
  QCOMPARE(form_->Transfer.LastText.toUtf8(), expected);
  const QByteArrayList once{"asked TARGETS", "asked UTF8_STRING", "served 1"};
  QVERIFY2(owner.WaitForLog(once.size()), owner.LogText());
  QTest::qWait(1500);  // ticks pass; the unchanged clipboard is not read again
  QCOMPARE(owner.LogText(), once.join(" | "));
}

void E2eWatch::churnIsCollectedInOrder_data() {
  QTest::addColumn<QString>("mode");
  QTest::addColumn<int>("least");  // of the 100 texts, how many must arrive
  // A read overtaken by a newer owner is dropped (its answers may mix two
  // owners'), so when reads take longer than 20 ms (a loaded machine) only
  // the last text is sure to arrive.
  QTest::newRow("a new text every 20 ms") << "churn" << 1;
  // Each text stays until read: every one of them is read whole and
  // collected, however slow the reads.
  QTest::newRow("a new text every 20 ms, each once read") << "churn-read" << 100;
}

void E2eWatch::churnIsCollectedInOrder() {
  QFETCH(QString, mode);
  QFETCH(int, least);
  expectCollected(QStringLiteral("before ") + mode);
  const qsizetype start = Text(*form_).size();
  e2e::ClipboardOwner owner;
  QVERIFY(owner.Start(mode, QStringLiteral("100")));
  QVERIFY2(QTest::qWaitFor([&] { return form_->Transfer.LastText == QStringLiteral("c0099"); }, 30000),
           qPrintable(Text(*form_).mid(start).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).right(200)));
  const QStringList got = Text(*form_).mid(start).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  int previous = -1;
  for (const QString& line : got) {
    QVERIFY2(line.startsWith(u'c'), qPrintable(line));
    const int n = line.mid(1).toInt();
    QVERIFY2(n > previous, qPrintable(QStringLiteral("%1 after %2").arg(n).arg(previous)));  // in order, none twice
    previous = n;
  }
  qInfo("%s: collected %lld of 100 texts", qPrintable(mode), static_cast<long long>(got.size()));
  QVERIFY2(got.size() >= least, qPrintable(got.join(u' ')));
}

void E2eWatch::changeWhileActiveIsNotCollected() {
  QVERIFY(e2e::Activate(*form_));
  QTest::qWait(300);
  const QString before = Text(*form_);
  e2e::ClipboardIn("copied while the window was active");
  QTest::qWait(300);
  activateOther();
  QTest::qWait(500);
  QCOMPARE(Text(*form_), before);
  expectCollected(QStringLiteral("after coming back"));
}

void E2eWatch::pasteOfTheProgramsTextIsSeen() {
  QVERIFY(e2e::Activate(*form_));
  form_->Tx->setFocus();
  e2e::Type(QStringLiteral("mine"));
  QVERIFY(QTest::qWaitFor([&] { return form_->Transfer.LastText.endsWith(QStringLiteral("mine\r\n")); }, 2000));
  form_->Timer->stop();  // the tick takes the requests otherwise
  int pastes = 0;
  const auto count = [&] {
    for (const clipboard::PasteRequest& request : platform_->Clipboard().TakeRequests())
      if (request.text) ++pastes;
  };
  count();  // what came before is not this test's
  pastes = 0;
  // A look at the formats only is no paste; a request for the text is one.
  e2e::Run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"),
                                     QStringLiteral("-t"), QStringLiteral("TARGETS")});
  QTest::qWait(200);
  count();
  QCOMPARE(pastes, 0);
  QVERIFY(e2e::ClipboardOut().endsWith("mine\r\n"));
  QVERIFY(QTest::qWaitFor([&] { count(); return pastes == 1; }, 1000));
  form_->Timer->start();
}

QTEST_MAIN(E2eWatch)
#include "e2e_watch.moc"
