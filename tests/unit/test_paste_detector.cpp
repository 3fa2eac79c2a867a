// SPDX-License-Identifier: GPL-3.0-or-later
#include "line_transfer/paste_detector.h"

#include <QTest>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using line_transfer::PasteDetector;

namespace {

// A request stream as the checks see it. Tokens, in time order:
//   w@T      the program writes its text at T (also done after every advance)
//   x@T#R    a text request from client R at T;  o@T#R  any other target
//   A@T#R    from T on the active window belongs to client R (0: unknown, as
//            at the start)
//   x@T#R:P  o@T#R:P  A@T#R:P  the same, client R of process P (unknown
//            without ":P")
//   -@T +@T  the program's window active from T on / away again
//   off@T on@T  the option off / on again (on at the start)
//   end@T    the last line is reached: advances write nothing more
class Stream {
 public:
  explicit Stream(const QString& script) : script_(script) {
    for (const QString& token : script.split(u' ', Qt::SkipEmptyParts)) {
      const qsizetype at = token.indexOf(u'@');
      const qsizetype hash = token.indexOf(u'#');
      const qint64 time = token.mid(at + 1, hash < 0 ? -1 : hash - at - 1).toLongLong();
      const QStringList who = hash < 0 ? QStringList{} : token.mid(hash + 1).split(u':');
      steps_.push_back({token.left(at), time, who.value(0).toUInt(), who.value(1).toUInt()});
    }
    next_ = steps_.begin();
  }
  qint64 Last() const { return steps_.empty() ? 0 : steps_.back().at; }
  // When the next step comes; none after the last.
  std::optional<qint64> Next() const { return next_ == steps_.end() ? std::nullopt : std::optional(next_->at); }
  // Plays the steps up to `now`; true when requests came among them.
  bool PlayUntil(qint64 now) {
    const std::size_t before = requests_.size();
    for (; next_ != steps_.end() && next_->at <= now; ++next_) {
      const QString& kind = next_->kind;
      if (kind == u"w") {
        detector.Wrote(next_->at);
      } else if (kind == u"x" || kind == u"o") {
        requests_.push_back(*next_);
        requests_.back().activeClient = activeClient_;
        requests_.back().activeProcess = activeProcess_;
      } else if (kind == u"A") {
        activeClient_ = next_->client;
        activeProcess_ = next_->process;
      } else if (kind == u"-" || kind == u"+") {
        active_ = kind == u"-";
      } else if (kind == u"off" || kind == u"on") {
        option_ = kind == u"on";
      } else if (kind == u"end") {
        atEnd_ = true;
      } else {
        qFatal("bad token in %s", qPrintable(script_));
      }
    }
    return requests_.size() > before;
  }
  // One check at `now`, as the program makes it: the window's state first,
  // then the requests that came since the last check. True when the caret
  // advanced.
  bool Check(qint64 now) {
    detector.Seen(now, active_);
    for (const Step& r : std::exchange(requests_, {}))
      detector.Requested({r.at, r.client, r.activeClient, r.kind == u"x", r.process, r.activeProcess}, option_);
    if (!detector.Due(now, option_, active_)) return false;
    if (!atEnd_) detector.Wrote(now);
    return true;
  }

  PasteDetector detector;

 private:
  struct Step {
    QString kind;
    qint64 at;
    quint32 client;
    quint32 process;
    quint32 activeClient = 0;  // of requests: the active window's client and process then
    quint32 activeProcess = 0;
  };
  QString script_;
  std::vector<Step> steps_;
  std::vector<Step>::iterator next_;
  std::vector<Step> requests_;
  bool active_ = false, option_ = true, atEnd_ = false;
  quint32 activeClient_ = 0, activeProcess_ = 0;
};

// The program checks every 20 ms from 0; the result is the checks at which
// the caret advanced, space-separated.
QString Run(const QString& script) {
  Stream stream(script);
  QStringList advances;
  for (qint64 check = 0; check <= stream.Last() + 2000; check += 20) {
    stream.PlayUntil(check);
    if (stream.Check(check)) advances << QString::number(check);
  }
  return advances.join(u' ');
}

// The program checks as it does without a polling timer: as soon as requests
// have come, at its 100 ms tick, and at the time NextLook names, looked up
// again after every check. The result is the times the caret advanced;
// besides, "early@T" where a look at NextLook's time found the paste still
// going on, nothing else having happened since it was named (a wake-up for
// nothing), and "spin@T" where NextLook named a time not after the check
// that asked (the timer would fire again and again).
QString RunByEvents(const QString& script) {
  constexpr qint64 kTickMs = 100;
  Stream stream(script);
  QStringList advances;
  qint64 look = -1;  // none
  qint64 now = 0;
  while (now <= stream.Last() + 2000) {
    const bool requested = stream.PlayUntil(now);
    const bool looked = look == now;
    if (requested || now % kTickMs == 0 || looked) {
      if (stream.Check(now)) {
        advances << QString::number(now);
      } else if (looked && !requested && stream.detector.NextLook()) {
        advances << QStringLiteral("early@%1").arg(now);
      }
      look = stream.detector.NextLook().value_or(-1);
      if (look >= 0 && look <= now) {
        advances << QStringLiteral("spin@%1").arg(now);
        look = -1;
      }
    }
    qint64 next = (now / kTickMs + 1) * kTickMs;
    if (const std::optional<qint64> step = stream.Next()) next = std::min(next, *step);
    if (look >= 0) next = std::min(next, look);
    now = next;
  }
  return advances.join(u' ');
}

}  // namespace

class TestPasteDetector : public QObject {
  Q_OBJECT

 private slots:
  void requestStreams_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("advances");
    // Clients not known to be the active window's: xclip -o, and the
    // managers xfce4-clipman (reads every form within 5 ms of a change) and
    // parcellite (TARGETS and UTF8_STRING every 500 ms, changed or not).
    QTest::newRow("manager read right after the write") << "w@0 o@1#9 x@2#9 x@3#9 x@4#9 o@2#8" << "";
    QTest::newRow("manager read just inside its window") << "w@0 x@149#9" << "";
    QTest::newRow("text request just after the window") << "w@0 x@150#1" << "220";
    QTest::newRow("single paste (xclip)") << "w@0 x@1010#1" << "1080";
    QTest::newRow("targets then text") << "w@0 o@1000#1 x@1002#1" << "1080";
    QTest::newRow("requests over 40 ms: one paste, the late read a manager's") << "w@0 o@1000#1 x@1010#1 x@1040#1 x@1150#1"
                                                                            << "1120";
    // The late read belongs to the first paste, not to a second read: the
    // client is no poller, and its next paste 0.9 s after the first counts.
    QTest::newRow("a read 140 ms into a paste makes no poller")
        << "w@0 o@1000#1 x@1010#1 x@1040#1 x@1150#1 x@1900#1" << "1120 1980";
    QTest::newRow("targets only") << "w@0 o@1000#1 o@2000#1 o@3000#2" << "";
    QTest::newRow("two pastes 1 s apart") << "w@0 x@1000#1 x@2000#1" << "1080 2080";
    QTest::newRow("five pastes 1 s apart, two programs")
        << "w@0 x@1000#1 x@2000#2 x@3000#1 o@4000#2 x@4001#2 x@5000#1" << "1080 2080 3080 4080 5080";
    QTest::newRow("another client 0.3 s later") << "w@0 x@1000#1 x@1300#2" << "1080 1380";
    QTest::newRow("another client inside the manager window is missed") << "w@0 x@1000#1 x@1100#2" << "1080";
    QTest::newRow("same client behind again within 0.8 s is taken for a poller")
        << "w@0 x@1000#1 x@1500#1 x@2500#1" << "1080 2580";
    QTest::newRow("a pending paste takes in a quick second one") << "w@0 x@1000#1 x@1040#2" << "1080";
    QTest::newRow("polling manager never counts once known")
        << "-@0 x@50#9 x@550#9 +@900 x@1050#9 x@1100#1 x@1550#9 x@2050#9 x@2100#1 x@2550#9 x@3050#9 x@3100#1"
        << "1180 2180 3180";
    QTest::newRow("poller that stopped counts again") << "-@0 x@50#9 x@550#9 +@600 x@2000#9" << "2080";
    QTest::newRow("window active") << "-@0 x@1000#1 x@2000#2" << "";
    QTest::newRow("option off") << "off@0 w@0 x@1000#1 A@1500#5 x@2000#5" << "";
    QTest::newRow("window back while the paste is pending") << "w@0 x@1000#1 -@1040 +@1300" << "";
    QTest::newRow("armed again later") << "-@0 x@1000#1 +@1500 x@2000#1" << "2080";
    QTest::newRow("first paste 50 ms after leaving the window") << "-@0 w@0 +@1000 x@1050#1" << "1120";
    QTest::newRow("last line: nothing written, pastes still counted") << "w@0 end@0 x@1000#1 x@2000#1"
                                                                       << "1080 2080";
    QTest::newRow("no write yet") << "x@10#1" << "80";
    // Faults that once went through.
    QTest::newRow("target lists never make a poller") << "w@0 o@1000#1 x@1500#1" << "1580";
    QTest::newRow("a poller reading every 500 ms is never forgotten")
        << "-@0 x@0#9 x@500#9 +@600 x@1000#9 x@1500#9 x@2000#9 x@2500#9 x@3000#9" << "";
    QTest::newRow("a poller seen while the window was active stays one after")
        << "-@0 x@50#9 x@550#9 x@1050#9 +@1100 x@1550#9 x@2050#9" << "";

    // The program in front (client 5 owns the active window) pastes: its
    // requests come from its own client, often from a hidden window.
    QTest::newRow("terminal in front, 0.3 s apart")
        << "A@0#5 w@0 x@1000#5 x@1300#5 x@1600#5 x@1900#5 x@2200#5" << "1080 1380 1680 1980 2280";
    QTest::newRow("editor in front, targets and text 0.4 s apart")
        << "A@0#5 w@0 o@1000#5 x@1003#5 o@1400#5 x@1403#5 o@1800#5 x@1803#5" << "1080 1480 1880";
    QTest::newRow("browser in front: 18 requests in 35 ms") << "A@0#5 w@0 o@1000#5 o@1002#5 o@1004#5 x@1006#5 o@1009#5 o@1011#5 o@1013#5 o@1015#5 o@1017#5 o@1019#5 o@1021#5 o@1023#5 o@1025#5 o@1027#5 o@1029#5 o@1031#5 o@1033#5 o@1035#5" << "1120";
    QTest::newRow("spreadsheet in front: targets on every change, four text reads a paste")
        << "A@0#5 w@0 o@2#5 x@1000#5 x@1001#5 x@1003#5 x@1005#5 o@1082#5 x@1400#5 x@1401#5 x@1403#5 x@1405#5 o@1482#5"
        << "1080 1480";
    QTest::newRow("in front, first paste 50 ms after leaving the window") << "-@0 w@0 +@1000 A@1000#5 x@1050#5"
                                                                          << "1120";
    QTest::newRow("in front, before the window is seen to have left") << "-@0 w@0 A@1000#5 x@1050#5 +@1200"
                                                                      << "1120";
    QTest::newRow("in front, mirroring every change, never pastes")
        << "A@0#5 w@0 x@1#5 w@1000 o@1002#5 x@1014#5 w@2000 x@2099#5" << "";
    QTest::newRow("in front, a read 100 ms after the write pastes") << "A@0#5 w@0 x@100#5" << "180";
    QTest::newRow("in front, target lists alone never paste") << "A@0#5 w@0 o@1000#5 o@1300#5 o@1600#5" << "";
    QTest::newRow("in front, pastes though it polled while behind")
        << "-@0 x@0#5 x@500#5 +@600 A@800#5 x@1000#5 x@1300#5" << "1080 1380";
    QTest::newRow("in front, a manager behind still ignored")
        << "A@0#5 w@0 x@1000#5 o@1082#9 x@1083#9 x@1084#9" << "1080";
    QTest::newRow("in front 0.4 s apart with a poller behind")
        << "-@0 x@0#9 x@500#9 +@600 A@600#5 x@1000#9 x@1100#5 x@1500#9 x@1500#5 x@1900#5 x@2000#9" << "1180 1580 1980";

    // The program in front (process 50, its window on client 5) asks on
    // another connection (client 6), as a spreadsheet does; such a paste is
    // over 200 ms after it began at the soonest, and 70 ms after its last
    // request.
    QTest::newRow("in front on another connection, 0.4 s apart")
        << "A@0#5:50 w@0 x@1000#6:50 x@1400#6:50 x@1800#6:50 x@2200#6:50 x@2600#6:50" << "1200 1600 2000 2400 2800";
    // Calc 7.4 (as measured): the target list, the text 100 ms later and again
    // 100 ms after that, which it pastes; on a loaded machine the second read
    // came 150 ms after the first.
    QTest::newRow("in front on another connection, two text reads 100 ms apart, the line after the second")
        << "A@0#5:50 w@0 o@1000#6:50 x@1100#6:50 x@1200#6:50 x@1440#6:50 x@1540#6:50 x@1880#6:50 x@1980#6:50"
        << "1300 1640 2080";
    QTest::newRow("in front on another connection, two text reads 150 ms apart, the line after the second")
        << "A@0#5:50 w@0 o@1000#6:50 x@1050#6:50 x@1200#6:50 x@1440#6:50 x@1590#6:50" << "1280 1660";
    QTest::newRow("in front on another connection, first paste 50 ms after the switch, then 0.4 s apart")
        << "-@0 w@0 A@1000#5:50 x@1050#6:50 +@1100 x@1450#6:50 x@1850#6:50" << "1260 1660 2060";
    QTest::newRow("in front on another connection, a read 100 ms after the write pastes") << "A@0#5:50 w@0 x@100#6:50"
                                                                                          << "300";
    QTest::newRow("in front on another connection, mirroring every change, never pastes")
        << "A@0#5:50 w@0 x@1#6:50 w@1000 o@1002#6:50 x@1014#6:50 w@2000 x@2099#6:50" << "";
    QTest::newRow("in front on another connection, target lists alone never paste")
        << "A@0#5:50 w@0 o@1000#6:50 o@1400#6:50 o@1800#6:50" << "";
    QTest::newRow("in front, one paste over both connections counts once")
        << "A@0#5:50 w@0 x@1000#6:50 x@1010#5:50 x@1400#5:50 x@1410#6:50" << "1200 1480";
    QTest::newRow("in front, its own connection with a process known on one side only")
        << "A@0#5:50 w@0 x@1000#5 x@1400#5 A@1500#5 x@1800#5:50" << "1080 1480 1880";
    QTest::newRow("requestor's process unknown: another connection is not the program in front")
        << "A@0#5:50 w@0 x@1000#6 x@1400#6 x@1800#6" << "1080";
    QTest::newRow("active window's process unknown: another connection is not the program in front")
        << "A@0#5 w@0 x@1000#6:50 x@1400#6:50 x@1800#6:50" << "1080";
    QTest::newRow("another process (a child of the one in front) polling is no paste")
        << "A@0#5:50 w@0 x@1000#6:51 x@1400#6:51 x@1800#6:51" << "1080";
    QTest::newRow("in front on another connection, a manager of another process still ignored")
        << "A@0#5:50 w@0 x@1000#6:50 o@1202#9:60 x@1203#9:60 x@1400#6:50 o@1602#9:60 x@1603#9:60" << "1200 1600";

    // Nobody named (client 0), as data control tells it: wl-paste, a Wayland
    // text field by Ctrl+V (up to two reads a paste), clipman copying each
    // change within a few ms.
    QTest::newRow("unnamed, 1 s apart") << "-@0 w@0 +@100 x@1000 x@2000 x@3000" << "1080 2080 3080";
    QTest::newRow("unnamed, 0.4 s apart") << "-@0 w@0 +@100 x@1000 x@1400 x@1800 x@2200 x@2600"
                                           << "1080 1480 1880 2280 2680";
    QTest::newRow("unnamed, 0.3 s apart") << "-@0 w@0 +@100 x@1000 x@1300 x@1600 x@1900 x@2200"
                                           << "1080 1380 1680 1980 2280";
    QTest::newRow("unnamed, text field reading twice a paste, 0.4 s apart")
        << "-@0 w@0 +@100 x@1000 x@1004 x@1400 x@1404 x@1800 x@1804" << "1080 1480 1880";
    QTest::newRow("unnamed, 0.4 s apart, a manager copying each change")
        << "-@0 w@0 x@3 +@100 x@1000 x@1084 x@1400 x@1484 x@1800 x@1884" << "1080 1480 1880";
    QTest::newRow("unnamed, a manager's copy then a paste 0.4 s later") << "w@0 x@5 x@400" << "480";
    QTest::newRow("unnamed, a poller reading the same text every 500 ms never counts")
        << "-@0 w@0 x@0 x@500 +@600 x@1000 x@1500 x@2000 x@2500" << "";
    QTest::newRow("unnamed, a poller first heard while away counts until the text stops changing")
        << "-@0 w@0 +@100 x@1000 x@1500 end@1500 x@2000 x@2500 x@3000" << "1080 1580";
    QTest::newRow("unnamed, the same text read again within 0.8 s polls") << "-@0 w@0 x@500 +@600 x@900 x@1300"
                                                                           << "";
    QTest::newRow("unnamed, a poller stopped, pastes count again")
        << "-@0 w@0 x@0 x@500 +@600 x@2000 x@2400" << "2080 2480";
  }
  void requestStreams() {
    QFETCH(QString, script);
    QFETCH(QString, advances);
    QCOMPARE(Run(script), advances);
  }

  // Without polling, the program looks when NextLook says: exactly when the
  // paste is over (70 ms after its last request, and for the program in front
  // asking on another connection no sooner than 200 ms after it began), never
  // before, and not as late as the next tick. Each row's end lies between
  // ticks, so a late look shows.
  void looksWhenThePasteIsOver_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("advances");
    QTest::newRow("one read, 70 ms after it") << "w@0 x@1013#1" << "1083";
    QTest::newRow("targets then text, 70 ms after the text") << "w@0 o@1000#1 x@1002#1" << "1072";
    QTest::newRow("in front, requests over 40 ms, 70 ms after the last")
        << "A@0#5 w@0 o@1000#5 x@1003#5 o@1020#5 x@1040#5" << "1110";
    QTest::newRow("a request of its own at the end puts it off") << "w@0 x@1010#1 x@1080#1" << "1150";
    QTest::newRow("another client's request does not put it off") << "w@0 x@1010#1 x@1050#2" << "1080";
    QTest::newRow("in front 0.3 s apart, each 70 ms after it")
        << "A@0#5 w@0 x@1010#5 x@1310#5 x@1610#5" << "1080 1380 1680";
    QTest::newRow("in front on another connection, 200 ms after it began") << "A@0#5:50 w@0 x@1010#6:50" << "1210";
    QTest::newRow("in front on another connection, 70 ms after a read past 200 ms")
        << "A@0#5:50 w@0 o@1010#6:50 x@1060#6:50 x@1210#6:50" << "1280";
    QTest::newRow("in front on another connection 0.4 s apart")
        << "A@0#5:50 w@0 x@1010#6:50 x@1410#6:50 x@1810#6:50" << "1210 1610 2010";
    QTest::newRow("unnamed, read twice a paste") << "-@0 w@0 +@100 x@1010 x@1014 x@1410 x@1414" << "1084 1484";
    QTest::newRow("window back before the end: dropped, no advance") << "w@0 x@1010#1 -@1040 +@1300" << "";
    QTest::newRow("option off before the end: dropped, no advance") << "w@0 x@1010#1 off@1040 on@1200" << "";
    QTest::newRow("a poller behind: nothing pending, no look")
        << "-@0 x@50#9 x@550#9 +@600 x@1050#9 x@1550#9 x@2050#9" << "";
  }
  void looksWhenThePasteIsOver() {
    QFETCH(QString, script);
    QFETCH(QString, advances);
    QCOMPARE(RunByEvents(script), advances);
  }
};

QTEST_APPLESS_MAIN(TestPasteDetector)
#include "test_paste_detector.moc"
