// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 clipboard reader on its own, in a real X server: what it hands on is
// exactly the other programs' texts, in the best form they offer, never a text
// whose owner offers the password managers' hint (whatever the hint would
// say), never the program's own.

#include "clipboard_owner.h"
#include "clipboard/x11/x11_clipboard_reader.h"
#include "x11_session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

namespace {

using e2e::ClipboardOwner;

// Everything a reader hands on, in order.
struct Collected {
  explicit Collected(ClipboardReader& reader) {
    QObject::connect(&reader, &ClipboardReader::TextChanged, &context, [this](const QString& t) { texts << t; });
  }
  // Waits for `text` to arrive; a text that should have been left out arrives
  // before it, since the reader takes owners in order.
  bool WaitFor(const QString& text) { return QTest::qWaitFor([&] { return texts.contains(text); }, 5000); }
  QObject context;
  QStringList texts;
};

}  // namespace

class E2eX11Reader : public QObject {
  Q_OBJECT

 private slots:
  // UTF-8 whenever the owner offers it: its STRING form lost what Latin-1 lacks.
  void textArrivesInItsBestForm_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF8_STRING only") << "text" << QStringLiteral("日本語のテキスト");
    QTest::newRow("STRING only, Latin-1") << "string" << QStringLiteral("café crème");
    QTest::newRow("STRING listed before UTF8_STRING") << "utf8-and-string" << QStringLiteral("日本語のテキスト");
  }
  void textArrivesInItsBestForm() {
    QFETCH(QString, mode);
    QFETCH(QString, text);
    auto reader = X11ClipboardReader::Connect({});
    QVERIFY(reader);
    Collected collected(*reader);
    reader->Start();
    ClipboardOwner owner;
    QVERIFY(owner.Start(mode, text));
    QVERIFY2(QTest::qWaitFor([&] { return !collected.texts.isEmpty(); }, 5000), owner.LogText());
    QCOMPARE(collected.texts, QStringList{text});
  }

  // A stopped reader asks nothing of another program's copy; started a
  // moment later with the time the window was left, it reads the copy made
  // since. Stopped again, it asks nothing of the next one.
  void nothingIsAskedWhileStopped() {
    auto reader = X11ClipboardReader::Connect({});
    QVERIFY(reader);
    Collected collected(*reader);
    const auto since = std::chrono::steady_clock::now();
    ClipboardOwner owner;
    QVERIFY(owner.Start(QStringLiteral("text"), QStringLiteral("copied while stopped")));
    QTest::qWait(500);
    QCOMPARE(owner.LogText(), QByteArray());
    reader->StartSince(since);
    QVERIFY2(collected.WaitFor(QStringLiteral("copied while stopped")), owner.LogText());
    reader->Stop();
    ClipboardOwner later;
    QVERIFY(later.Start(QStringLiteral("text"), QStringLiteral("copied after")));
    QTest::qWait(500);
    QCOMPARE(later.LogText(), QByteArray());
    QCOMPARE(collected.texts, QStringList{QStringLiteral("copied while stopped")});
  }

  void secretOwnerIsNeverCollected_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("hint answered: secret") << "secret";
    QTest::newRow("hint answered: another value") << "hint-other";
    QTest::newRow("hint listed, never answered") << "hint-silent";
  }
  void secretOwnerIsNeverCollected() {
    QFETCH(QString, mode);
    X11ClipboardReader::Options options;
    options.stepDeadline = std::chrono::milliseconds(300);
    auto reader = X11ClipboardReader::Connect(options);
    QVERIFY(reader);
    Collected collected(*reader);
    reader->Start();
    {
      ClipboardOwner secret;
      QVERIFY(secret.Start(mode));
      // The watch asks for the formats and for nothing more: the hint among
      // them is enough.
      const QByteArrayList watch{"asked TARGETS"};
      QVERIFY2(secret.WaitForLog(watch.size()), secret.LogText());
      // A paste read waits for the watch's read to end (one thread does both),
      // answered or past its deadline; a paste is the user's own and takes the text.
      QSignalSpy done(reader.get(), &X11ClipboardReader::ReadDone);
      reader->ReadOnce();
      QVERIFY(QTest::qWaitFor([&] { return done.size() == 1; }, 10000));
      const QByteArrayList paste{"asked TARGETS", "asked UTF8_STRING", "served 1"};
      QVERIFY2(secret.WaitForLog(watch.size() + paste.size()), secret.LogText());
      QCOMPARE(secret.LogText(), (watch + paste).join(" | "));
    }
    ClipboardOwner after;
    QVERIFY(after.Start(QStringLiteral("text"), QStringLiteral("after the secret")));
    QVERIFY2(collected.WaitFor(QStringLiteral("after the secret")), qPrintable(collected.texts.join(u'|')));
    QCOMPARE(collected.texts, QStringList{QStringLiteral("after the secret")});
  }

  // The reader of the program's own display knows the program's own owners by
  // their resource ids: its sends are never read back, others' copies between
  // them always are.
  void ownChangesAreNeverReadBack() {
    auto reader = X11ClipboardReader::ForApplication();
    QVERIFY(reader);
    QVERIFY(reader->IsAvailable());
    Collected collected(*reader);
    reader->Start();
    QClipboard* clipboard = QGuiApplication::clipboard();
    QStringList expected;
    for (int round = 0; round < 2; ++round) {
      clipboard->setText(QStringLiteral("ours %1").arg(round));
      QVERIFY(QTest::qWaitFor([&] { return e2e::ClipboardOut() == QStringLiteral("ours %1").arg(round).toUtf8(); }, 3000));
      ClipboardOwner theirs;
      const QString text = QStringLiteral("theirs %1").arg(round);
      QVERIFY(theirs.Start(QStringLiteral("text"), text));
      expected << text;
      QVERIFY2(collected.WaitFor(text), qPrintable(collected.texts.join(u'|')));
    }
    clipboard->setText(QStringLiteral("ours last"));
    QVERIFY(QTest::qWaitFor([&] { return e2e::ClipboardOut() == "ours last"; }, 3000));
    QTest::qWait(500);  // a read of our own would have come by now
    QCOMPARE(collected.texts, expected);
  }
};

QTEST_MAIN(E2eX11Reader)
#include "e2e_x11_reader.moc"
