// SPDX-License-Identifier: GPL-3.0-or-later
// The exchange and the watch as a native Wayland client, in a real headless
// sway session (scripts/waysession.sh) with wl-clipboard, wtype and swaymsg
// on the other side. A regular Wayland client sees the clipboard only while
// it has the keyboard focus; these tests take the focus away on purpose.

#include "box_rows.h"
#include "common/appearance.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "platform/wayland/data_control_client.h"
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

// Another workspace takes the window's focus, as switching to another program would.
bool Workspace(int n, bool ours) {
  e2e::Run(QStringLiteral("swaymsg"), {QStringLiteral("workspace"), QString::number(n)});
  return QTest::qWaitFor([&] { return (QApplication::activeWindow() != nullptr) == ours; }, 5000);
}

// Another program's offer with the given types; stays until replaced.
class Offer {
 public:
  Offer(const QByteArray& text, const QStringList& types, bool hang = false) {
    QStringList args;
    if (hang) args << QStringLiteral("--hang");
    args << QString::fromLatin1(text.toPercentEncoding()) << types;
    process_.start(QStringLiteral(TALTROVE_WL_OFFER), args);
    ready_ = process_.waitForReadyRead(5000) && process_.readAll().trimmed() == "ready";
  }
  ~Offer() {
    process_.kill();
    process_.waitForFinished();
  }
  bool ready() const { return ready_; }

 private:
  QProcess process_;
  bool ready_ = false;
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
  void cleanupTestCase() { form_.reset(); }
  void runsNativelyWithTheWatchAvailable();
  void typedLinesReachWlPaste();
  void sendsOnTheTickAfterTheFocusLeft();
  void watchCollectsCopiesInOrderNoneTwice();
  void stalledSourceDoesNotFreezeTheWindow();
  void clientReadsEveryChangeOnce_data();
  void clientReadsEveryChangeOnce();
  void clientSkipsSecretsAndItsOwnOffers();
  void clientOutlivesAPasteThatStopsEarly();
  void clientKnowsWhetherItsTextIsStillTheClipboards();
  void eachPasteSendsTheNextLine_data();
  void eachPasteSendsTheNextLine();
  void rowsHoldExactlyColumnsCellsWhenFloating_data();
  void rowsHoldExactlyColumnsCellsWhenFloating();
  void programChoosesWaylandItself();

 private:
  void waitForPaste(const QByteArray& expected);

  std::unique_ptr<QtPlatform> platform_;
  std::unique_ptr<MainForm> form_;
};

void E2eWayland::initTestCase() {
  common::SetUpApplication();
  platform_ = std::make_unique<QtPlatform>();
  form_ = std::make_unique<MainForm>(*platform_);
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == form_.get(); }, 5000));
  form_->Tx->setFocus();
  waitForPaste("\r\n");  // the empty line goes out at start-up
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
  // wtype's keyboard leaves with it, and Qt takes that for a loss of focus:
  // the window is focused afresh first.
  QVERIFY(Workspace(2, false));
  QVERIFY(Workspace(1, true));
  QVERIFY(QTest::qWaitFor([&] { return form_->WasActive; }, 1000));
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
  form_->mnRM_Click();
  QVERIFY(form_->Watch);
  Type(QStringLiteral("!"));
  waitForPaste("d\xc3\xa9~!\r\n");
  const QString before = Text(*form_);
  QVERIFY(Workspace(2, false));
  // Our own sends stay out, and the clipboard still holds them without our focus.
  QTest::qWait(300);
  QCOMPARE(Text(*form_), before);
  QCOMPARE(Paste(), QByteArray("d\xc3\xa9~!\r\n"));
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
  if (!form_->Watch) form_->mnRM_Click();
  QVERIFY(Workspace(2, false));
  const QString before = Text(*form_);
  Offer stalled("never", {QStringLiteral("text/plain;charset=utf-8")}, true);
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
  Copies copies(client);
  QVERIFY(client.Start());
  QVERIFY(copies.WaitFor(1));
  copies.texts.clear();
  Offer secret("hunter2", {QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("x-kde-passwordManagerHint")});
  QVERIFY(secret.ready());
  QVERIFY(client.SetText(QStringLiteral("mine")));  // needs no window and no focus
  waitForPaste("mine");
  // Stalled: the read is given up at the deadline, and later copies still arrive in order.
  Offer stalled("never", {QStringLiteral("text/plain;charset=utf-8")}, true);
  QVERIFY(stalled.ready());
  Copy(QStringLiteral("theirs"));
  QVERIFY(copies.WaitFor(1));
  QTest::qWait(500);
  QCOMPARE(copies.texts, QStringList{QStringLiteral("theirs")});
}

void E2eWayland::clientOutlivesAPasteThatStopsEarly() {
  wayland::DataControlClient client;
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
  MainForm& form = *form_;
  if (form.Watch) form.mnRM_Click();
  // wtype's keyboard leaving reads as a loss of focus: focus the window afresh.
  QVERIFY(Workspace(2, false));
  QVERIFY(Workspace(1, true));
  const QString saved = form.Tx->toPlainText();
  const QStringList lines{QStringLiteral("one"), QStringLiteral("二"), QStringLiteral("three"), QStringLiteral("四"),
                          QStringLiteral("five")};
  auto restore = qScopeGuard([&] {
    if (form.NextOnPaste) form.mnRP->trigger();
    if (!Workspace(1, true)) qWarning("the window did not come back");
    form.Tx->setPlainText(saved);
  });
  form.Tx->setPlainText(lines.join(u'\n'));
  form.Tx->moveCursor(QTextCursor::Start);
  if (form.NextOnPaste) form.mnRP->trigger();
  form.mnRP->trigger();
  QVERIFY(form.NextOnPaste);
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
    target.start(QStringLiteral(TALTROVE_PASTE_TARGET), {});
    QVERIFY(QTest::qWaitFor(
        [&] { return e2e::wl::SwayWindowOf(target.processId()).value(QStringLiteral("focused")).toBool(); }, 10000));
  }
  // Reading the same text again within 0.8 s (the check above) is what a
  // polling manager does: the first paste comes later.
  QTest::qWait(1000);
  QStringList got;
  if (field) {
    // One wtype, so process starts don't bend the intervals.
    QStringList keys;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i) keys << QStringLiteral("-s") << QString::number(gap);
      keys << QStringLiteral("-M") << QStringLiteral("ctrl") << QStringLiteral("-k") << QStringLiteral("v")
           << QStringLiteral("-m") << QStringLiteral("ctrl");
    }
    e2e::wl::Wtype(keys);
    QString pasted;
    const bool arrived = QTest::qWaitFor(
        [&] {
          const QList<QByteArray> out = target.readAllStandardOutput().trimmed().split('\n');
          if (!out.constLast().isEmpty()) pasted = QString::fromUtf8(QByteArray::fromPercentEncoding(out.constLast()));
          return pasted.count(u'\n') >= lines.size();
        },
        3000);
    QVERIFY2(arrived, qPrintable(pasted));
    got = pasted.split(u'\n');
    if (got.constLast().isEmpty()) got.removeLast();
  } else {
    QElapsedTimer clock;
    clock.start();
    for (qsizetype i = 0; i < lines.size(); ++i) {
      QVERIFY(QTest::qWaitFor([&] { return clock.elapsed() >= i * gap; }, 5000));
      got << QString::fromUtf8(Paste()).chopped(2);
    }
  }
  qInfo("received: %s", qPrintable(got.join(QStringLiteral(", "))));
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
                 return form.Columns == columns &&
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
