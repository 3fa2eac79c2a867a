// SPDX-License-Identifier: GPL-3.0-or-later
// The X11 clipboard reader on its own, in a real X server: what it hands on is
// exactly the other programs' texts, never a text an owner marked secret (even
// when it never says how secret), never the program's own.

#include "platform/x11_clipboard_reader.h"
#include "x11_session.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>

namespace {

const QString kOwner = QStringLiteral(TALTROVE_E2E_DIR "/clipboard_owner.py");

struct Owner {
  QProcess process;
  bool start(const QString& mode, const QString& arg = {}) {
    process.start(QStringLiteral("/usr/bin/python3"), {kOwner, mode, arg});
    return process.waitForReadyRead(5000) && process.readLine().trimmed() == "owner";
  }
  ~Owner() {
    process.kill();
    process.waitForFinished();
  }
};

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
  void secretOwnerIsNeverCollected_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("hint answered: secret") << "secret";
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
      Owner secret;
      QVERIFY(secret.start(mode));
      // Past the deadline of an unanswered hint, so a read has been tried.
      QTest::qWait(800);
    }
    Owner after;
    QVERIFY(after.start(QStringLiteral("text"), QStringLiteral("after the secret")));
    QVERIFY2(collected.WaitFor(QStringLiteral("after the secret")), qPrintable(collected.texts.join(u'|')));
    QCOMPARE(collected.texts, QStringList{QStringLiteral("after the secret")});
  }

  // The reader of the program's own display knows the program's own owners by
  // their resource ids: its sends are never read back, others' copies between
  // them always are.
  void ownChangesAreNeverReadBack() {
    auto reader = X11ClipboardReader::ForApplication();
    QVERIFY(reader->IsAvailable());
    Collected collected(*reader);
    reader->Start();
    QClipboard* clipboard = QGuiApplication::clipboard();
    QStringList expected;
    for (int round = 0; round < 2; ++round) {
      clipboard->setText(QStringLiteral("ours %1").arg(round));
      QVERIFY(QTest::qWaitFor([&] { return e2e::ClipboardOut() == QStringLiteral("ours %1").arg(round).toUtf8(); }, 3000));
      Owner theirs;
      const QString text = QStringLiteral("theirs %1").arg(round);
      QVERIFY(theirs.start(QStringLiteral("text"), text));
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
