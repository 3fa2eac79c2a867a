// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_transfer/paste_detector.h"

#include <QTest>

#include <algorithm>
#include <vector>

using line_transfer::PasteDetector;

namespace {

// A request stream as the tick sees it. Tokens, in time order:
//   w@T     the program writes its text at T (also done after every advance)
//   x@T#R   a text request from client R at T;  o@T#R  any other target
//   -@T +@T the option off or the window active from T on / armed again
//   end@T   the last line is reached: advances write nothing more
// The program ticks every 100 ms from 0; the result is the ticks at which
// the caret advanced, space-separated.
QString Run(const QString& script) {
  struct Step {
    char kind;
    qint64 at;
    quint32 requestor;
  };
  std::vector<Step> steps;
  for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
    const qsizetype at = token.indexOf(u'@');
    const qsizetype hash = token.indexOf(u'#');
    const QString kind = token.left(at);
    const qint64 time = token.mid(at + 1, hash < 0 ? -1 : hash - at - 1).toLongLong();
    const quint32 requestor = hash < 0 ? 0 : token.mid(hash + 1).toUInt();
    steps.push_back({kind == u"end" ? 'e' : kind.at(0).toLatin1(), time, requestor});
  }
  const qint64 last = steps.empty() ? 0 : steps.back().at;
  PasteDetector detector;
  bool armed = true, atEnd = false;
  QStringList advances;
  auto step = steps.begin();
  for (qint64 tick = 0; tick <= last + 2000; tick += 100) {
    for (; step != steps.end() && step->at <= tick; ++step) {
      switch (step->kind) {
        case 'w': detector.Wrote(step->at); break;
        case 'x': detector.Requested(step->at, step->requestor, true, armed); break;
        case 'o': detector.Requested(step->at, step->requestor, false, armed); break;
        case '-': armed = false; break;
        case '+': armed = true; break;
        case 'e': atEnd = true; break;
        default: qFatal("bad token in %s", qPrintable(script));
      }
    }
    if (detector.Due(tick, armed)) {
      advances << QString::number(tick);
      if (!atEnd) detector.Wrote(tick);
    }
  }
  return advances.join(u' ');
}

}  // namespace

class TestPasteDetector : public QObject {
  Q_OBJECT

 private slots:
  void textTargets_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("text");
    for (const char* t : {"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT", "text/plain", "text/plain;charset=utf-8"})
      QTest::newRow(t) << QByteArray(t) << true;
    for (const char* t : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "text/html", "text/plainx",
                          "text/uri-list", "image/png", ""})
      QTest::newRow(t) << QByteArray(t) << false;
  }
  void textTargets() {
    QFETCH(QByteArray, target);
    QFETCH(bool, text);
    QCOMPARE(line_transfer::IsTextTarget(target), text);
  }

  void requestStreams_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("advances");
    // Patterns seen from xclip -o, a Qt and a GTK text box (Ctrl+V), and the
    // managers xfce4-clipman (reads every form within 5 ms of a change) and
    // parcellite (TARGETS and UTF8_STRING every 500 ms, changed or not).
    QTest::newRow("manager read right after the write") << "w@0 o@1#9 x@2#9 x@3#9 x@4#9 o@2#8" << "";
    QTest::newRow("manager read just inside its window") << "w@0 x@149#9" << "";
    QTest::newRow("text request just after the window") << "w@0 x@150#1" << "400";
    QTest::newRow("single paste (xclip)") << "w@0 x@1010#1" << "1300";
    QTest::newRow("targets then text (Qt)") << "w@0 o@1000#1 x@1002#1" << "1300";
    QTest::newRow("text form only (GTK)") << "w@0 x@1000#1" << "1200";
    QTest::newRow("browser-style triple request") << "w@0 o@1000#1 x@1010#1 x@1040#1 x@1150#1" << "1300";
    QTest::newRow("targets only") << "w@0 o@1000#1 o@2000#1 o@3000#2" << "";
    QTest::newRow("two pastes 1 s apart") << "w@0 x@1000#1 x@2000#1" << "1200 2200";
    QTest::newRow("five pastes 1 s apart, two programs")
        << "w@0 x@1000#1 x@2000#2 x@3000#1 o@4000#2 x@4001#2 x@5000#1" << "1200 2200 3200 4300 5200";
    QTest::newRow("second paste inside the manager window is missed") << "w@0 x@1000#1 x@1300#2" << "1200";
    QTest::newRow("double paste counts once; the paste 1 s later counts") << "w@0 x@1000#1 x@1500#1 x@2500#1"
                                                                          << "1200 2700";
    QTest::newRow("a pending paste takes in a quick second one") << "w@0 x@1000#1 x@1080#2" << "1200";
    QTest::newRow("polling manager never counts once known")
        << "-@0 x@50#9 x@550#9 +@900 x@1050#9 x@1100#1 x@1550#9 x@2050#9 x@2100#1 x@2550#9 x@3050#9 x@3100#1"
        << "1300 2300 3300";
    QTest::newRow("poller that stopped counts again") << "-@0 x@50#9 x@550#9 +@600 x@2000#9" << "2200";
    QTest::newRow("window active or option off") << "-@0 x@1000#1 x@2000#2" << "";
    QTest::newRow("deactivated while the paste is pending") << "w@0 x@1000#1 -@1100 +@1300" << "";
    QTest::newRow("armed again later") << "-@0 x@1000#1 +@1500 x@2000#1" << "2200";
    QTest::newRow("last line: nothing written, pastes still counted") << "w@0 end@0 x@1000#1 x@2000#1"
                                                                       << "1200 2200";
    QTest::newRow("no write yet") << "x@10#1" << "300";
  }
  void requestStreams() {
    QFETCH(QString, script);
    QFETCH(QString, advances);
    QCOMPARE(Run(script), advances);
  }
};

QTEST_APPLESS_MAIN(TestPasteDetector)
#include "test_paste_detector.moc"
