// SPDX-License-Identifier: GPL-3.0-or-later
// Large texts going into the box: exact, in one undo step, and refused whole
// when they would not fit.

#include "common/box_insertion.h"
#include "try_wait.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The box's text with its line breaks as LF.
QString BoxText(const QPlainTextEdit& box) { return box.document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'); }

constexpr qint64 kMb = qint64{1} << 20;

// A field of a /proc file given in kB ("MemAvailable:"), in bytes; -1 when absent.
qint64 KbField(const char* file, const QByteArray& field) {
  QFile proc(QString::fromLatin1(file));
  if (!proc.open(QIODevice::ReadOnly)) return -1;
  const QByteArray all = proc.readAll();
  const qsizetype at = all.indexOf("\n" + field);
  if (at < 0) return -1;
  const QByteArray value = all.mid(at + 1 + field.size(), all.indexOf('\n', at + 1) - at - 1 - field.size());
  return value.simplified().split(' ').constFirst().toLongLong() * 1024;
}
qint64 MemAvailable() { return KbField("/proc/meminfo", "MemAvailable:"); }
qint64 Used(int resource) { return KbField("/proc/self/status", resource == RLIMIT_AS ? "VmSize:" : "VmData:"); }

bool Limited() {
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) return true;
  }
  return false;
}

// Run as a helper process: "<as|data> <room in MB> <lines> <units a line>".
// Sets the limit to leave that room, puts a text of those lines into a box
// with the real memory check, and prints "in" or "refused" when the box is
// as it should then be.
constexpr char kHelper[] = "BOX_INSERTION_UNDER_LIMIT";

int InsertUnderLimit(const QByteArray& request) {
  const QList<QByteArray> args = request.split(' ');
  if (args.size() != 4) return 2;
  const int resource = args[0] == "as" ? RLIMIT_AS : RLIMIT_DATA;
  const qint64 room = args[1].toLongLong() * kMb;
  const int lines = args[2].toInt();
  const int lineUnits = args[3].toInt();
  {
    // The worker thread, its memory arena and the layout code, in place before the limit.
    QPlainTextEdit warm;
    box_insertion::Inserter warmer;
    if (!warmer.Insert(*warm.document(), 0, 0, QString(box_insertion::kLarge, u'w')).isEmpty()) return 3;
  }
  const QString text = (QString(lineUnits - 1, u'x') + u'\n').repeated(lines);
  QPlainTextEdit box;
  box.setPlainText(QStringLiteral("abcd"));
  box_insertion::Inserter inserter;

  rlimit saved{};
  if (getrlimit(resource, &saved) != 0) return 4;
  rlimit limit = saved;
  limit.rlim_cur = static_cast<rlim_t>(Used(resource) + room);
  if (setrlimit(resource, &limit) != 0) return 5;
  const QString why = inserter.Insert(*box.document(), 2, 0, text);
  if (setrlimit(resource, &saved) != 0) return 6;

  const QString shown = BoxText(box);
  const char* outcome = "neither";
  if (why.isEmpty() && shown.size() == text.size() + 4 && shown == QStringLiteral("ab") + text + QStringLiteral("cd"))
    outcome = "in";
  if (!why.isEmpty() && why.contains(QStringLiteral("メモリー")) && shown == QStringLiteral("abcd") &&
      !box.document()->isUndoAvailable())
    outcome = "refused";
  std::fputs(outcome, stdout);
  return 0;
}

}  // namespace

class TestBoxInsertion : public QObject {
  Q_OBJECT

 private slots:
  void goesInExactlyAsOneUndoStep_data();
  void goesInExactlyAsOneUndoStep();
  void textThatDoesNotFitLeavesTheBoxAlone();
  void roomIsTheLesserOfFreeMemoryAndTheLimit_data();
  void roomIsTheLesserOfFreeMemoryAndTheLimit();
  void realCheckUnderALimit_data();
  void realCheckUnderALimit();
  void exchangeIsHeldWhileALargeTextGoesIn_data();
  void exchangeIsHeldWhileALargeTextGoesIn();
};

void TestBoxInsertion::goesInExactlyAsOneUndoStep_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("replaced");
  QTest::addColumn<QString>("lead");
  QTest::addColumn<QString>("expected");
  const QString before = QStringLiteral("abcd");
  const qsizetype piece = qsizetype{1} << 18;
  const QString large = QString(3 * piece + 5, u'y');
  QTest::newRow("small, at the caret") << QStringLiteral("XY") << 2 << 0 << QString() << QStringLiteral("abXYcd");
  QTest::newRow("small, in place of a selection") << QStringLiteral("XY") << 1 << 2 << QString() << QStringLiteral("aXYd");
  QTest::newRow("small, after a line break") << QStringLiteral("XY") << 4 << 0 << QStringLiteral("\r\n")
                                              << QStringLiteral("abcd\nXY");
  QTest::newRow("large, in pieces, in place of a selection")
      << large << 1 << 2 << QString() << QStringLiteral("a") + large + QStringLiteral("d");
  QTest::newRow("large, after a line break") << large << 4 << 0 << QStringLiteral("\r\n")
                                             << before + QStringLiteral("\n") + large;
  QString crlf = QString(piece - 1, u'z') + QStringLiteral("\r\n") + QString(piece, u'w');
  QString crlfOut = crlf;
  crlfOut.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTest::newRow("large, CR LF across a piece's end") << crlf << 0 << 0 << QString() << crlfOut + before;
  QString lines;
  for (int i = 0; i < 50000; ++i) lines += QStringLiteral("%1 line\n").arg(i, 7, 10, QChar(u'0'));
  QTest::newRow("large, lines ending with LF") << lines << 0 << 4 << QString() << lines;
  QTest::newRow("large, lines after a line break into an empty box")
      << lines << 0 << 4 << QStringLiteral("\r\n") << QStringLiteral("\n") + lines;
  const QString pair = QStringLiteral("\U0001F600");
  QString surrogates = QString(piece - 1, u'z') + pair + QString(10, u'w');
  QTest::newRow("large, a surrogate pair across a piece's end") << surrogates << 0 << 0 << QString() << surrogates + before;
}

void TestBoxInsertion::goesInExactlyAsOneUndoStep() {
  QFETCH(QString, text);
  QFETCH(int, position);
  QFETCH(int, replaced);
  QFETCH(QString, lead);
  QFETCH(QString, expected);
  QPlainTextEdit box;
  box.setPlainText(QStringLiteral("abcd"));
  box_insertion::Inserter inserter;
  inserter.Fits = [](qsizetype, qsizetype) { return true; };
  QCOMPARE(inserter.Insert(*box.document(), position, replaced, text, lead), QString());
  QCOMPARE(BoxText(box).size(), expected.size());
  QVERIFY(BoxText(box) == expected);
  box.undo();
  QCOMPARE(BoxText(box), QStringLiteral("abcd"));
}

void TestBoxInsertion::textThatDoesNotFitLeavesTheBoxAlone() {
  QPlainTextEdit box;
  box.setPlainText(QStringLiteral("abcd"));
  box_insertion::Inserter inserter;
  qsizetype asked = 0;
  inserter.Fits = [&](qsizetype units, qsizetype) {
    asked = units;
    return false;
  };
  const QString large(box_insertion::kLarge + 7, u'y');
  const QString why = inserter.Insert(*box.document(), 2, 1, large, QStringLiteral("\r\n"));
  QVERIFY(why.contains(QStringLiteral("メモリー")));
  QCOMPARE(asked, large.size() + 2);
  QCOMPARE(BoxText(box), QStringLiteral("abcd"));
  QVERIFY(!box.document()->isUndoAvailable());
}

void TestBoxInsertion::roomIsTheLesserOfFreeMemoryAndTheLimit_data() {
  QTest::addColumn<int>("resource");  // -1: no limit
  QTest::addColumn<qint64>("roomMb");  // the limit's room; 0: twice what the system has free
  QTest::addColumn<QString>("expected");  // "free" or "room"
  QTest::newRow("no limit: what the system has free") << -1 << qint64{0} << QStringLiteral("free");
  QTest::newRow("address-space limit below what is free: its room") << int{RLIMIT_AS} << qint64{256} << QStringLiteral("room");
  QTest::newRow("data limit below what is free: its room") << int{RLIMIT_DATA} << qint64{256} << QStringLiteral("room");
  QTest::newRow("address-space limit above what is free: what is free")
      << int{RLIMIT_AS} << qint64{0} << QStringLiteral("free");
}

// What this process may still take, read with the real /proc files and limits.
void TestBoxInsertion::roomIsTheLesserOfFreeMemoryAndTheLimit() {
  QFETCH(int, resource);
  QFETCH(qint64, roomMb);
  QFETCH(QString, expected);
  if (Limited()) QSKIP("this process already runs under a memory limit");
  const qint64 freeBefore = MemAvailable();
  QVERIFY(freeBefore > 0);
  if (freeBefore < 4 * 256 * kMb) QSKIP("less than 1 GB of memory free");
  const qint64 room = roomMb > 0 ? roomMb * kMb : 2 * freeBefore;
  qint64 available = 0;
  if (resource < 0) {
    available = box_insertion::BytesAvailable();
  } else {
    rlimit saved{};
    QCOMPARE(getrlimit(resource, &saved), 0);
    rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(Used(resource) + room);
    QCOMPARE(setrlimit(resource, &limit), 0);
    available = box_insertion::BytesAvailable();
    QCOMPARE(setrlimit(resource, &saved), 0);
  }
  const qint64 freeAfter = MemAvailable();
  const QString seen = QStringLiteral("%1 MB available, %2 to %3 MB free, room %4 MB")
                           .arg(available / kMb)
                           .arg(freeBefore / kMb)
                           .arg(freeAfter / kMb)
                           .arg(room / kMb);
  if (expected == QLatin1String("room")) {
    // What the process took between the two readings of its size is small.
    QVERIFY2(available > room - 8 * kMb && available <= room + 8 * kMb, qPrintable(seen));
  } else {
    // Other programs take and give back memory meanwhile.
    QVERIFY2(available > std::min(freeBefore, freeAfter) * 9 / 10 && available < std::max(freeBefore, freeAfter) * 11 / 10,
             qPrintable(seen));
  }
}

void TestBoxInsertion::realCheckUnderALimit_data() {
  QTest::addColumn<QString>("limit");
  QTest::addColumn<int>("lines");
  QTest::addColumn<int>("lineUnits");
  QTest::addColumn<QString>("outcome");
  // The limit leaves 96 MB. A line of 1000 code units takes 4400 bytes in the
  // box, one of 10 takes 440: 13000 and 130000 of them take 57 MB, 32000 and
  // 320000 take 141 MB.
  QTest::newRow("address-space limit: long lines needing 0.6 of the room go in")
      << QStringLiteral("as") << 13000 << 1000 << QStringLiteral("in");
  QTest::newRow("address-space limit: long lines needing 1.4 times the room are refused")
      << QStringLiteral("as") << 32000 << 1000 << QStringLiteral("refused");
  QTest::newRow("address-space limit: short lines needing 0.6 of the room go in")
      << QStringLiteral("as") << 130000 << 10 << QStringLiteral("in");
  QTest::newRow("address-space limit: short lines needing 1.4 times the room are refused")
      << QStringLiteral("as") << 320000 << 10 << QStringLiteral("refused");
  QTest::newRow("data limit: short lines needing 0.6 of the room go in")
      << QStringLiteral("data") << 130000 << 10 << QStringLiteral("in");
  QTest::newRow("data limit: long lines needing 1.4 times the room are refused")
      << QStringLiteral("data") << 32000 << 1000 << QStringLiteral("refused");
}

// The real memory check, in a helper process under a memory limit: a text
// that fits goes in whole, one that does not is refused before the box is
// touched, whether its size is in its characters or in its lines.
void TestBoxInsertion::realCheckUnderALimit() {
  QFETCH(QString, limit);
  QFETCH(int, lines);
  QFETCH(int, lineUnits);
  QFETCH(QString, outcome);
  if (Limited()) QSKIP("this process already runs under a memory limit");
  if (MemAvailable() < 1024 * kMb) QSKIP("less than 1 GB of memory free: the system's room, not the limit's, would decide");
  QProcess helper;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QString::fromLatin1(kHelper), QStringLiteral("%1 96 %2 %3").arg(limit).arg(lines).arg(lineUnits));
  helper.setProcessEnvironment(environment);
  helper.start(QCoreApplication::applicationFilePath(), {});
  QVERIFY(helper.waitForFinished(300000));
  const QString errors = QString::fromLocal8Bit(helper.readAllStandardError());
  QVERIFY2(helper.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("the helper crashed: ") + errors));
  QVERIFY2(helper.exitCode() == 0, qPrintable(QStringLiteral("the helper ended with %1: %2").arg(helper.exitCode()).arg(errors)));
  QCOMPARE(QString::fromLatin1(helper.readAllStandardOutput()), outcome);
}

void TestBoxInsertion::exchangeIsHeldWhileALargeTextGoesIn_data() {
  QTest::addColumn<bool>("fits");
  QTest::newRow("goes in") << true;
  QTest::newRow("refused") << false;
}

// The exchange is held while a large text goes in, though the window handles
// events between its pieces, and free again after, a refused text included.
void TestBoxInsertion::exchangeIsHeldWhileALargeTextGoesIn() {
  QFETCH(bool, fits);
  QPlainTextEdit box;
  box.setPlainText(QStringLiteral("abcd"));
  BusyHold hold;
  bool inserting = false;
  int passesHeld = 0;
  int passesFree = 0;
  QTimer pass;
  pass.setInterval(0);  // due at every pass of the event loop
  connect(&pass, &QTimer::timeout, [&] {
    if (inserting) ++(hold.Held() ? passesHeld : passesFree);
  });
  box_insertion::Inserter inserter(&hold);
  inserter.Fits = [fits](qsizetype, qsizetype) { return fits; };
  // Lines, which the box lays out quickly: a single line this long takes seconds.
  const QString large = (QString(99, u'y') + u'\n').repeated(2 * box_insertion::kLarge / 100);
  pass.start();

  inserting = true;
  const QString why = inserter.Insert(*box.document(), 2, 0, large);
  inserting = false;
  QCOMPARE(why.isEmpty(), fits);
  QVERIFY(passesHeld > 0);
  QCOMPARE(passesFree, 0);
  QVERIFY(!hold.Held());
  QCOMPARE(BoxText(box).size(), fits ? large.size() + 4 : 4);
}

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  if (const QByteArray request = qgetenv(kHelper); !request.isEmpty()) return InsertUnderLimit(request);
  app.setAttribute(Qt::AA_Use96Dpi, true);
  TestBoxInsertion test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "test_box_insertion.moc"
