// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange and the watch as a native Wayland client, in a real headless
// sway session (scripts/waysession.sh) with wl-clipboard, wtype and swaymsg
// on the other side. A regular Wayland client sees the clipboard only while
// it has the keyboard focus; these tests take the focus away on purpose.

#include "box_rows.h"
#include "clipboard/for_window_system.h"
#include "common/appearance.h"
#include "forwarding_clipboard.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "clipboard/wayland/data_control_client.h"
#include "wayland_session.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>

namespace {

QString Text(const MainForm& form) { return form.Tx->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }

using e2e::wl::Copy;
using e2e::wl::Key;
using e2e::wl::Paste;
using e2e::wl::Type;

// Another workspace takes the window's focus, as switching to another program
// would. The window learns of it from the compositor, later on a loaded machine.
bool Workspace(int n, bool ours) {
  e2e::Run(QStringLiteral("swaymsg"), {QStringLiteral("workspace"), QString::number(n)});
  return QTest::qWaitFor([&] { return (QApplication::activeWindow() != nullptr) == ours; }, 20000);
}

// The desktop as Qt gives it, noting when each request for our clipboard text
// reached the program: the pace of the pastes as the program saw it.
class RecordingClipboard : public e2e::ForwardingClipboard {
 public:
  explicit RecordingClipboard(QList<qint64>& arrivals)
      : ForwardingClipboard(clipboard::ForWindowSystem()), arrivals_(arrivals) {}
  std::vector<clipboard::PasteRequest> TakeRequests() override {
    std::vector<clipboard::PasteRequest> taken = ForwardingClipboard::TakeRequests();
    for (const clipboard::PasteRequest& request : taken) arrivals_ << request.at;
    return taken;
  }

 private:
  QList<qint64>& arrivals_;
};

class RecordingPlatform : public QtPlatform {
 public:
  RecordingPlatform() : QtPlatform(std::make_unique<RecordingClipboard>(arrivals)) {}
  QList<qint64> arrivals;  // on the clock of NowMs
};

// Empty when each gap between pastes is within a quarter of `gap` below it and
// half of it above; else the gaps. A round off that pace tells nothing about it.
QString OffPace(const QList<qint64>& at, int gap) {
  QStringList gaps;
  bool kept = true;
  for (qsizetype i = 1; i < at.size(); ++i) {
    const qint64 apart = at[i] - at[i - 1];
    kept = kept && apart >= gap - gap / 4 && apart <= gap + gap / 2;
    gaps << QString::number(apart);
  }
  return kept ? QString() : QStringLiteral("pastes %1 ms apart").arg(gaps.join(QStringLiteral(", ")));
}

// Another program's offer with the given types; stays until replaced.
class Offer {
 public:
  enum class Writes { AtOnce, Never, Slowly };
  Offer(const QByteArray& text, const QStringList& types, Writes writes = Writes::AtOnce) {
    QStringList args;
    if (writes == Writes::Never) args << QStringLiteral("--hang");
    if (writes == Writes::Slowly) args << QStringLiteral("--slow");
    args << QString::fromLatin1(text.toPercentEncoding()) << types;
    process_.start(QStringLiteral(TALTROVE_WL_OFFER), args);
    ready_ = process_.waitForReadyRead(5000) && process_.readAll().trimmed() == "ready";
  }
  ~Offer() {
    process_.kill();
    process_.waitForFinished();
  }
  bool ready() const { return ready_; }
  // The reads asked of it so far.
  int sends() {
    sent_ += int(process_.readAllStandardError().count("send\n"));
    return sent_;
  }

 private:
  QProcess process_;
  bool ready_ = false;
  int sent_ = 0;
};

// What a client hands on, received on this thread as the program receives it.
struct Copies {
  explicit Copies(wayland::DataControlClient& client) {
    QObject::connect(&client, &wayland::DataControlClient::TextCopied, &context,
                     [this](const QString& text) { texts << text; }, Qt::QueuedConnection);
  }
  bool WaitFor(qsizetype n) { return QTest::qWaitFor([&] { return texts.size() >= n; }, 2000); }
  QObject context;
  QStringList texts;
};

}  // namespace

class E2eWayland : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase() { form_.reset(); }
  void runsNativelyWithTheWatchAvailable();
  void typedLinesReachWlPaste();
  void sendsOnTheTickAfterTheFocusLeft();
  void watchCollectsCopiesInOrderNoneTwice();
  void stalledSourceDoesNotFreezeTheWindow();
  void clientReadsEveryChangeOnce_data();
  void clientReadsEveryChangeOnce();
  void clientSkipsSecretsAndItsOwnOffers();
  void nothingIsTransferredUnlessRead();
  void clientOutlivesAPasteThatStopsEarly();
  void clientWaitsOnSlowButSteadyTransfers();
  void clientKnowsWhetherItsTextIsStillTheClipboards();
  void eachPasteSendsTheNextLine_data();
  void eachPasteSendsTheNextLine();
  void rowsHoldExactlyColumnsCellsWhenFloating_data();
  void rowsHoldExactlyColumnsCellsWhenFloating();
  void programChoosesWaylandItself();

 private:
  void waitForPaste(const QByteArray& expected);
  bool focusAfresh();
  void pasteRound(int gap, bool field, bool manager, QString& offPace);

  std::unique_ptr<RecordingPlatform> platform_;
  std::unique_ptr<MainForm> form_;
};

void E2eWayland::initTestCase() {
  common::SetUpApplication();
  platform_ = std::make_unique<RecordingPlatform>();
  form_ = std::make_unique<MainForm>(*platform_);
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == form_.get(); }, 5000));
  form_->Tx->setFocus();
  waitForPaste("\r\n");  // the empty line goes out at start-up
}

// A row that failed half-way leaves the ticks running and the window in front
// for the next one.
void E2eWayland::cleanup() {
  if (!QTest::currentTestFailed()) return;
  form_->Timer->start();
  if (!Workspace(1, true)) qWarning("the window did not come back");
}

// wtype's keyboard leaving reads as a loss of focus: the window is focused
// afresh, and a tick has seen it active.
bool E2eWayland::focusAfresh() {
  return Workspace(2, false) && Workspace(1, true) && QTest::qWaitFor([&] { return form_->Transfer.WasActive; }, 10000);
}

void E2eWayland::waitForPaste(const QByteArray& expected) {
  QByteArray seen;
  const bool arrived = QTest::qWaitFor([&] { return (seen = Paste()) == expected; }, 2000);
  QVERIFY2(arrived, seen.toHex(' ').constData());
}

void E2eWayland::runsNativelyWithTheWatchAvailable() {
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
  QVERIFY(form_->mnRM->isEnabled());
  QVERIFY(form_->mnRM->toolTip() == form_->mnRM->text());  // no reason given
}

void E2eWayland::typedLinesReachWlPaste() {
  Type(QStringLiteral("abc"));
  waitForPaste("abc\r\n");
  Key(QStringLiteral("Return"));
  Type(QStringLiteral("dé"));
  waitForPaste("d\xc3\xa9\r\n");
}

void E2eWayland::sendsOnTheTickAfterTheFocusLeft() {
  // The last edit before switching away goes out on the next tick, when the
  // window no longer has the focus the core protocol asks of a writer.
  // wtype's keyboard leaves with it, and Qt takes that for a loss of focus.
  QVERIFY(focusAfresh());
  form_->Timer->stop();
  form_->Tx->moveCursor(QTextCursor::End);
  form_->Tx->insertPlainText(QStringLiteral("~"));
  QVERIFY(Workspace(2, false));
  form_->Timer_Timer();
  waitForPaste("d\xc3\xa9~\r\n");
  form_->Timer->start();
  QVERIFY(Workspace(1, true));
}

void E2eWayland::watchCollectsCopiesInOrderNoneTwice() {
  if (!form_->Transfer.Opts().Watch) form_->mnRM_Click();
  QVERIFY(form_->Transfer.Opts().Watch);
  // The last line, as the rows before left it ("dé~" when they passed).
  form_->Tx->moveCursor(QTextCursor::End);
  const QByteArray sent = (form_->Tx->textCursor().block().text() + QStringLiteral("!\r\n")).toUtf8();
  Type(QStringLiteral("!"));
  waitForPaste(sent);
  const QString before = Text(*form_);
  QVERIFY(Workspace(2, false));
  // Our own sends stay out, and the clipboard still holds them without our focus.
  QTest::qWait(300);
  QCOMPARE(Text(*form_), before);
  QCOMPARE(Paste(), sent);
  QString expected = before;
  for (const QString& copied : {QStringLiteral("x"), QStringLiteral("y\nz"), QStringLiteral("y\nz"), QStringLiteral("日本語")}) {
    const bool again = expected.endsWith(QString(copied).replace(u'\n', QStringLiteral("\r\n")));
    Copy(copied);
    if (again) {
      QTest::qWait(400);
    } else {
      expected += QStringLiteral("\r\n") + QString(copied).replace(u'\n', QStringLiteral("\r\n"));
      QVERIFY2(QTest::qWaitFor([&] { return Text(*form_) == expected; }, 2000), qPrintable(Text(*form_)));
    }
  }
  QTest::qWait(300);
  QCOMPARE(Text(*form_), expected);
  QVERIFY(Workspace(1, true));
}

void E2eWayland::stalledSourceDoesNotFreezeTheWindow() {
  if (!form_->Transfer.Opts().Watch) form_->mnRM_Click();
  QVERIFY(Workspace(2, false));
  const QString before = Text(*form_);
  Offer stalled("never", {QStringLiteral("text/plain;charset=utf-8")}, Offer::Writes::Never);
  QVERIFY(stalled.ready());
  QVERIFY(Workspace(1, true));
  QElapsedTimer clock;
  clock.start();
  Type(QStringLiteral("k"));  // wtype itself waits 300 ms first
  QByteArray seen;
  QVERIFY2(QTest::qWaitFor([&] { return (seen = Paste()).contains("k"); }, 1000), seen.constData());
  qInfo("a key typed with a stalled source on the clipboard reached wl-paste after %lld ms", clock.elapsed());
  QVERIFY(Text(*form_).startsWith(before));
  QVERIFY(!Text(*form_).contains(QStringLiteral("never")));
}

void E2eWayland::clientReadsEveryChangeOnce_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("types");
  QTest::addColumn<QString>("text");
  QTest::newRow("UTF-8 under the charset type") << QByteArray("\xe3\x81\x82") << QStringList{QStringLiteral("text/plain;charset=utf-8")} << QStringLiteral("あ");
  QTest::newRow("charset in capitals, with a space")
      << QByteArray("\xe3\x81\x82") << QStringList{QStringLiteral("text/plain; charset=UTF-8")} << QStringLiteral("あ");
  QTest::newRow("X11's STRING is Latin-1") << QByteArray("caf\xe9") << QStringList{QStringLiteral("STRING")} << QStringLiteral("café");
  QTest::newRow("UTF-8 preferred over STRING")
      << QByteArray("\xc3\xa9") << QStringList{QStringLiteral("STRING"), QStringLiteral("UTF8_STRING")} << QStringLiteral("é");
  QTest::newRow("no text type reads as empty") << QByteArray("\x89PNG") << QStringList{QStringLiteral("image/png")} << QString();
}

void E2eWayland::clientReadsEveryChangeOnce() {
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, types);
  QFETCH(QString, text);
  wayland::DataControlClient client;
  client.SetReading(true);
  Copies copies(client);
  QVERIFY(client.Start());
  QCOMPARE(client.Used(), wayland::DataControlClient::Protocol::Wlr);  // sway 1.7 offers only this one
  QVERIFY(copies.WaitFor(1));  // what the clipboard holds when the client starts
  copies.texts.clear();
  Offer offer(bytes, types);
  QVERIFY(offer.ready());
  QVERIFY(copies.WaitFor(1));
  Copy(QStringLiteral("after"));
  Copy(QStringLiteral("after"));  // a new copy of the same text is a change too
  QVERIFY(copies.WaitFor(3));
  QTest::qWait(300);
  QCOMPARE(copies.texts, (QStringList{text, QStringLiteral("after"), QStringLiteral("after")}));
}

void E2eWayland::clientSkipsSecretsAndItsOwnOffers() {
  wayland::DataControlClient client;
  client.SetReadDeadline(300);
  client.SetReading(true);
  Copies copies(client);
  QVERIFY(client.Start());
  QVERIFY(copies.WaitFor(1));
  copies.texts.clear();
  Offer secret("hunter2", {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("x-kde-passwordManagerHint")});
  QVERIFY(secret.ready());
  QVERIFY(client.SetText(QStringLiteral("mine")));  // needs no window and no focus
  waitForPaste("mine");
  // Stalled: the read is given up at the deadline, and later copies still arrive in order.
  Offer stalled("never", {QStringLiteral("text/plain;charset=utf-8")}, Offer::Writes::Never);
  QVERIFY(stalled.ready());
  Copy(QStringLiteral("theirs"));
  QVERIFY(copies.WaitFor(1));
  QTest::qWait(500);
  QCOMPARE(copies.texts, QStringList{QStringLiteral("theirs")});
}

// Another program's copy costs nothing while nobody reads: neither this
// client nor the program's own (its watch off) asks the source for the text.
void E2eWayland::nothingIsTransferredUnlessRead() {
  if (form_->Transfer.Opts().Watch) form_->mnRM_Click();
  QTest::qWait(300);  // a tick has stopped the program's reader
  wayland::DataControlClient client;
  Copies copies(client);
  QVERIFY(client.Start());
  const auto since = std::chrono::steady_clock::now();
  Offer offer("copied while nobody reads", {QStringLiteral("text/plain;charset=utf-8")});
  QVERIFY(offer.ready());
  QTest::qWait(500);
  QCOMPARE(offer.sends(), 0);
  QVERIFY(copies.texts.isEmpty());
  // Armed a moment later: the copy made since is read then, once.
  client.ReadSince(since);
  QVERIFY(copies.WaitFor(1));
  QCOMPARE(copies.texts, QStringList{QStringLiteral("copied while nobody reads")});
  QCOMPARE(offer.sends(), 1);
  // Reading, each new copy is read; stopped, none.
  Copy(QStringLiteral("while reading"));
  QVERIFY(copies.WaitFor(2));
  client.SetReading(false);
  Offer later("copied after", {QStringLiteral("text/plain;charset=utf-8")});
  QVERIFY(later.ready());
  QTest::qWait(500);
  QCOMPARE(later.sends(), 0);
  // Armed again, but for copies after it: still nothing.
  client.ReadSince(std::chrono::steady_clock::now());
  QTest::qWait(500);
  QCOMPARE(later.sends(), 0);
  QCOMPARE(copies.texts, (QStringList{QStringLiteral("copied while nobody reads"), QStringLiteral("while reading")}));
}

void E2eWayland::clientOutlivesAPasteThatStopsEarly() {
  wayland::DataControlClient client;
  client.SetReading(true);
  Copies copies(client);
  QVERIFY(client.Start());
  QVERIFY(copies.WaitFor(1));
  copies.texts.clear();
  // More than a pipe holds, to a reader that leaves after one byte: the write
  // fails with a broken pipe, which must not end the program.
  int pastes = 0;
  QObject::connect(&client, &wayland::DataControlClient::OwnTextRequested, &copies.context, [&] { ++pastes; },
                   Qt::QueuedConnection);
  const QString big(1 << 20, u'x');
  QVERIFY(client.SetText(big));
  QVERIFY(QTest::qWaitFor([&] { return Paste().size() == big.size(); }, 5000));
  QVERIFY(QTest::qWaitFor([&] { return pastes >= 1; }, 1000));  // each paste is told
  QCOMPARE(e2e::Run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("wl-paste | head -c 1")}), QByteArray("x"));
  Copy(QStringLiteral("later"));
  QVERIFY(copies.WaitFor(1));
  QCOMPARE(copies.texts, QStringList{QStringLiteral("later")});
  QVERIFY(client.IsRunning());
}

// The deadline is for a transfer that stopped, not for one that takes long:
// a large text from a slow program, or to a slow paster, arrives whole.
void E2eWayland::clientWaitsOnSlowButSteadyTransfers() {
  wayland::DataControlClient client;
  client.SetReadDeadline(300);
  client.SetReading(true);
  Copies copies(client);
  QVERIFY(client.Start());
  QVERIFY(copies.WaitFor(1));
  copies.texts.clear();
  const QByteArray slow(64 * 1024, 's');  // eight pieces, 0.7 s in all
  Offer offer(slow, {QStringLiteral("text/plain;charset=utf-8")}, Offer::Writes::Slowly);
  QVERIFY(offer.ready());
  QVERIFY(QTest::qWaitFor([&] { return !copies.texts.isEmpty(); }, 5000));
  QCOMPARE(copies.texts.constFirst().size(), slow.size());
  // Our text to a paster that takes 128 KiB every 100 ms, 0.8 s in all.
  const QString big(1 << 20, u'x');
  QVERIFY(client.SetText(big));
  const QByteArray count = e2e::Run(
      QStringLiteral("sh"),
      {QStringLiteral("-c"), QStringLiteral("wl-paste -n | { for i in 1 2 3 4 5 6 7 8; do dd bs=131072 count=1 "
                                            "iflag=fullblock 2>/dev/null; sleep 0.1; done; cat; } | wc -c")});
  QCOMPARE(count.trimmed(), QByteArray::number(big.size()));
}

void E2eWayland::clientKnowsWhetherItsTextIsStillTheClipboards() {
  using namespace std::chrono_literals;
  wayland::DataControlClient client;
  QVERIFY(client.Start());
  // Asked straight after the send: the text counts once the compositor has it.
  QVERIFY(client.SetText(QStringLiteral("ours")));
  QCOMPARE(client.OwnedText(10s), std::optional<QByteArray>("ours"));
  QCOMPARE(Paste(), QByteArray("ours"));
  Copy(QStringLiteral("theirs"));
  // An answer, not the deadline running out.
  QElapsedTimer clock;
  clock.start();
  QCOMPARE(client.OwnedText(10s), std::nullopt);
  QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
  client.Stop();
  QCOMPARE(client.OwnedText(10s), std::nullopt);
}

void E2eWayland::eachPasteSendsTheNextLine_data() {
  QTest::addColumn<int>("gap");       // ms between pastes
  QTest::addColumn<bool>("field");    // Ctrl+V into a Wayland text box, else wl-paste
  QTest::addColumn<bool>("manager");  // clipman reading every change meanwhile
  QTest::newRow("wl-paste 1 s apart") << 1000 << false << false;
  QTest::newRow("wl-paste 0.4 s apart") << 400 << false << false;
  QTest::newRow("wl-paste 0.4 s apart, clipman") << 400 << false << true;
  QTest::newRow("text field 0.4 s apart") << 400 << true << false;
  QTest::newRow("text field 0.4 s apart, clipman") << 400 << true << true;
}

void E2eWayland::eachPasteSendsTheNextLine() {
  // With the option on and the window away, each paste gets the next line.
  // Data control does not say who reads.
  QFETCH(int, gap);
  QFETCH(bool, field);
  QFETCH(bool, manager);
  // A loaded machine may not keep the pace the row names: that round is run again.
  for (int round = 1; round <= 3; ++round) {
    QString offPace;
    pasteRound(gap, field, manager, offPace);
    if (QTest::currentTestFailed() || offPace.isEmpty()) return;
    qInfo("round %d: %s; once more", round, qPrintable(offPace));
  }
  QFAIL("no round kept the pace");
}

// Sets `offPace` and leaves the lines unjudged when the pastes did not come
// `gap` ms apart.
void E2eWayland::pasteRound(int gap, bool field, bool manager, QString& offPace) {
  MainForm& form = *form_;
  if (form.Transfer.Opts().Watch) form.mnRM_Click();
  QVERIFY(focusAfresh());
  const QString saved = form.Tx->toPlainText();
  const QStringList lines{QStringLiteral("one"), QStringLiteral("二"), QStringLiteral("three"), QStringLiteral("四"),
                          QStringLiteral("five")};
  auto restore = qScopeGuard([&] {
    if (form.Transfer.Opts().NextOnPaste) form.mnRP->trigger();
    if (!Workspace(1, true)) qWarning("the window did not come back");
    form.Tx->setPlainText(saved);
  });
  form.Tx->setPlainText(lines.join(u'\n'));
  form.Tx->moveCursor(QTextCursor::Start);
  if (form.Transfer.Opts().NextOnPaste) form.mnRP->trigger();
  form.mnRP->trigger();
  QVERIFY(form.Transfer.Opts().NextOnPaste);
  waitForPaste("one\r\n");
  QProcess clipman;
  QTemporaryDir home;
  if (manager) {
    // Without --no-persist clipman hands every change to a wl-copy of its
    // own, and pastes never reach the program.
    clipman.start(QStringLiteral("wl-paste"), {QStringLiteral("--watch"), QStringLiteral("clipman"), QStringLiteral("store"),
                                               QStringLiteral("--no-persist"),
                                               QStringLiteral("--histpath=") + home.filePath(QStringLiteral("history.json"))});
    QVERIFY(clipman.waitForStarted());
  }
  QProcess target;
  auto stop = qScopeGuard([&] {
    for (QProcess* p : {&clipman, &target}) {
      p->kill();
      p->waitForFinished();
    }
  });
  QVERIFY(Workspace(2, false));
  if (field) {
    target.start(QStringLiteral(TALTROVE_PASTE_TARGET), {QStringLiteral("--stamp")});
    QVERIFY(QTest::qWaitFor(
        [&] { return e2e::wl::SwayWindowOf(target.processId()).value(QStringLiteral("focused")).toBool(); }, 10000));
  }
  // Reading the same text again within 0.8 s (the check above) is what a
  // polling manager does: the first paste comes later.
  QTest::qWait(1000);
  QStringList got;
  QList<qint64> at;  // when each paste arrived, ms on the monotonic clock
  if (field) {
    // One wtype, so process starts don't bend the intervals.
    QStringList keys;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i) keys << QStringLiteral("-s") << QString::number(gap);
      keys << QStringLiteral("-M") << QStringLiteral("ctrl") << QStringLiteral("-k") << QStringLiteral("v")
           << QStringLiteral("-m") << QStringLiteral("ctrl");
    }
    e2e::wl::Wtype(keys);
    // Each line the target prints: the time of a change, then its whole text.
    QString pasted;
    QByteArray out;
    const bool arrived = QTest::qWaitFor(
        [&] {
          out += target.readAllStandardOutput();
          for (qsizetype end; (end = out.indexOf('\n')) >= 0; out.remove(0, end + 1)) {
            const QByteArray line = out.left(end);
            const qsizetype space = line.indexOf(' ');
            const QString text = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(space + 1)));
            if (text.count(u'\n') > pasted.count(u'\n')) at << line.left(space).toLongLong();
            pasted = text;
          }
          return pasted.count(u'\n') >= lines.size();
        },
        10000);
    QVERIFY2(arrived, qPrintable(pasted));
    got = pasted.split(u'\n');
    if (got.constLast().isEmpty()) got.removeLast();
  } else {
    // Each wl-paste starts once the one before has reached the program and
    // `gap` has passed since, so that a slow start does not shorten the next gap.
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i) QVERIFY(QTest::qWaitFor([&] { return platform_->Clipboard().NowMs() >= at.constLast() + gap; }, 5000));
      const qint64 started = platform_->Clipboard().NowMs();
      got << QString::fromUtf8(Paste()).chopped(2);
      const qint64 ended = platform_->Clipboard().NowMs();
      qint64 read = -1;
      const bool seen = QTest::qWaitFor(
          [&] {
            for (qint64 t : std::as_const(platform_->arrivals))
              if (t >= started && t <= ended) read = t;
            return read >= 0;
          },
          5000);
      QVERIFY2(seen, qPrintable(QStringLiteral("paste %1 did not reach the program").arg(i + 1)));
      at << read;
    }
  }
  qInfo("received: %s", qPrintable(got.join(QStringLiteral(", "))));
  offPace = OffPace(at, gap);
  if (!offPace.isEmpty()) return;
  QCOMPARE(got, lines);
  if (manager) {
    // The manager did take its copies meanwhile.
    QFile history(home.filePath(QStringLiteral("history.json")));
    QVERIFY2(history.open(QIODevice::ReadOnly), clipman.readAllStandardError().constData());
    QVERIFY(history.readAll().contains("five"));
  }
  QTest::qWait(1000);
  QCOMPARE(form.Tx->textCursor().block().text(), QStringLiteral("five"));  // the caret stays on the last line
  QCOMPARE(QString::fromUtf8(Paste()), QStringLiteral("five\r\n"));
}

void E2eWayland::rowsHoldExactlyColumnsCellsWhenFloating_data() {
  QTest::addColumn<int>("columns");
  QTest::newRow("10") << 10;
  QTest::newRow("60") << 60;
  QTest::newRow("160") << 160;
}

void E2eWayland::rowsHoldExactlyColumnsCellsWhenFloating() {
  QFETCH(int, columns);
  MainForm& form = *form_;
  const QString saved = form.Tx->toPlainText();
  form.SetColumns(columns);
  // The compositor draws its frame outside this width.
  const int width = box_rows::GridWidth(columns);
  QJsonObject node;
  QVERIFY2(QTest::qWaitFor(
               [&] {
                 node = e2e::wl::SwayNode([](const QJsonObject& n) { return n.value(QStringLiteral("name")) == QStringLiteral("Taltrove"); });
                 return form.Transfer.Opts().Columns == columns &&
                        node.value(QStringLiteral("window_rect")).toObject().value(QStringLiteral("width")).toInt() == width;
               },
               5000),
           QJsonDocument(node.value(QStringLiteral("window_rect")).toObject()).toJson(QJsonDocument::Compact).constData());
  QCOMPARE(node.value(QStringLiteral("type")).toString(), QStringLiteral("floating_con"));
  const QString fault = box_rows::GridFault(*form.Tx, columns);
  QVERIFY2(fault.isEmpty(), qPrintable(fault));
  form.Tx->setPlainText(saved);
  form.SetColumns(60);
}

void E2eWayland::programChoosesWaylandItself() {
  // The program itself, started the way a desktop starts it: no QT_QPA_PLATFORM.
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(TALTROVE_BINARY), {});
  QVERIFY(program.waitForStarted());
  QJsonObject node;
  const bool shown = QTest::qWaitFor(
      [&] {
        node = e2e::wl::SwayWindowOf(program.processId());
        return !node.isEmpty();
      },
      10000);
  program.kill();
  program.waitForFinished();
  QVERIFY(shown);
  QCOMPARE(node.value(QStringLiteral("shell")).toString(), QStringLiteral("xdg_shell"));
  QCOMPARE(node.value(QStringLiteral("type")).toString(), QStringLiteral("floating_con"));
}

QTEST_MAIN(E2eWayland)
#include "e2e_wayland.moc"
