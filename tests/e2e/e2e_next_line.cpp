// SPDX-License-Identifier: GPL-3.0-or-later
// "貼り付けたら次の行へ" with real programs pasting: xclip -o, a Qt text box
// and a GTK entry (zenity) pasting on Ctrl+V typed by xdotool, and with
// clipboard managers running: a polling one (parcellite or ClipIt) reads
// every 500 ms, xfce4-clipman reads every form within a few ms of each change.

#include "common/appearance.h"
#include "keepers.h"
#include "line_transfer/paste_detector.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "x11_session.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QTextBlock>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>

#include <signal.h>

namespace {

const QStringList kLines{QStringLiteral("one"), QStringLiteral("二行目"), QStringLiteral("three"),
                         QStringLiteral("four"), QStringLiteral("five")};

QByteArray Sent(int line) { return kLines.at(line).toUtf8() + "\r\n"; }

// The first visible window of a process, as xdotool names it.
QString WindowOf(const QProcess& process) {
  return QString::fromLatin1(e2e::Run(QStringLiteral("xdotool"),
                                      {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--pid"), QString::number(process.processId())})
                                 .split('\n')
                                 .value(0));
}

// Programs that ask for the clipboard on another X connection than their
// window's: a small one of the test's own (split_paster.py) and LibreOffice
// Calc, pasting into A1..A5 with Ctrl+V then Down.
const QString kSplitPaster = QStringLiteral("split-paster");
const QString kCalc = QStringLiteral("localc");

QString Command(const QString& program) {
  return program == kSplitPaster ? QStringLiteral("/usr/bin/python3") : program;
}

// What the program starts with: an empty text file, or a sheet of one empty cell.
QByteArray StartingContent(const QString& program) {
  if (program != kCalc) return {};
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"\n"
         " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"\n"
         " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"\n"
         " office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\">\n"
         " <office:body><office:spreadsheet><table:table table:name=\"Sheet1\">\n"
         "  <table:table-row><table:table-cell/></table:table-row>\n"
         " </table:table></office:spreadsheet></office:body>\n"
         "</office:document>\n";
}

// Calc with a profile of its own in `dir`, no tip of the day on its first start.
QStringList Arguments(const QString& program, const QString& file, const QString& dir) {
  if (program == kSplitPaster) return {QStringLiteral(TALTROVE_E2E_DIR "/split_paster.py"), file};
  if (program != kCalc) return {file};
  QDir(dir).mkpath(QStringLiteral("profile/user"));
  QFile settings(dir + QStringLiteral("/profile/user/registrymodifications.xcu"));
  if (settings.open(QIODevice::WriteOnly)) {
    settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
                   "<item oor:path=\"/org.openoffice.Office.Common/Misc\"><prop oor:name=\"ShowTipOfTheDay\" oor:op=\"fuse\"><value>false</value></prop></item>\n"
                   "</oor:items>\n");
  }
  return {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir + QStringLiteral("/profile")).toString(),
          QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--nofirststartwizard"), file};
}

// Calc's window is its office process's, a child of the started one: found
// by the document's name in its title, which it shows once it has loaded it
// ("sheet.fods - LibreOffice Calc" in 7.4, with an em dash in 26.8).
QString WindowOf(const QProcess& process, const QString& program, const QString& file) {
  if (program != kCalc) return WindowOf(process);
  const QString title =
      u'^' + QFileInfo(file).fileName().replace(u'.', QStringLiteral("\\.")) + QStringLiteral(" (-|\u2014) ");
  QString window;
  const bool shown = QTest::qWaitFor(
      [&] {
        window = QString::fromLatin1(e2e::Run(QStringLiteral("xdotool"), {QStringLiteral("search"),
                                                                          QStringLiteral("--onlyvisible"),
                                                                          QStringLiteral("--name"), title})
                                         .split('\n')
                                         .value(0));
        return !window.isEmpty();
      },
      120000);
  return shown ? window : QString();
}

// The process that owns `window`, by its _NET_WM_PID; 0 when it names none.
qint64 ProcessOfWindow(const QString& window) {
  return e2e::Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), window}).trimmed().toLongLong();
}

// What was pasted, one line each: the text file's lines, or the texts of the
// sheet's first column (one paragraph a cell).
QStringList PastedLines(const QString& program, const QByteArray& content) {
  if (program != kCalc) return QString::fromUtf8(content).replace(u'\r', u'\n').split(u'\n', Qt::SkipEmptyParts);
  QStringList cells;
  QXmlStreamReader xml(content);
  bool rowStarts = false, columnA = false;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QStringView name = xml.name();
    if (name == u"table-row") {
      rowStarts = true;
    } else if (name == u"table-cell" || name == u"covered-table-cell") {
      columnA = rowStarts;
      rowStarts = false;
      if (columnA) cells << QString();
    } else if (name == u"p" && columnA) {
      cells.last() += xml.readElementText(QXmlStreamReader::IncludeChildElements);
    }
  }
  while (!cells.isEmpty() && cells.constLast().isEmpty()) cells.removeLast();
  return cells;
}

}  // namespace

class E2eNextLine : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void xclipGetsTheFiveLinesInOrder_data();
  void xclipGetsTheFiveLinesInOrder();
  void qtProgramPastesTheFiveLines();
  void gtkProgramPastesTheFiveLines();
  void realProgramPastesTheFiveLines_data();
  void realProgramPastesTheFiveLines();
  void eagerReaderInFrontMovesNothing();
  void optionOffNothingMoves();

 private:
  // The caret on the first line, sent, and the focus on the other program.
  void startOnFirstLine(const QString& focus);
  void startOnFirstLine() { startOnFirstLine(otherWindow_); }
  QStringList xclipFivePastes();
  int caretLine() const { return form_->Tx->textCursor().blockNumber(); }

  QtPlatform platform_;
  std::unique_ptr<MainForm> form_;
  QProcess other_;  // the Qt text box that pastes
  e2e::ManagerSession managers_;  // what the clipboard managers need
  QString otherWindow_;
};

void E2eNextLine::initTestCase() {
  common::SetUpApplication();
  QVERIFY(managers_.Start());
  form_ = std::make_unique<MainForm>(platform_);
  form_->Tx->setPlainText(kLines.join(u'\n'));
  form_->mnRP->trigger();
  QVERIFY(form_->Transfer.Opts().NextOnPaste);
  QVERIFY(e2e::ShowActive(*form_));

  other_.start(QStringLiteral(TALTROVE_PASTE_TARGET), {});
  QVERIFY(other_.waitForStarted());
  otherWindow_ = WindowOf(other_);
  QVERIFY(!otherWindow_.isEmpty());
}

void E2eNextLine::cleanupTestCase() {
  other_.kill();
  other_.waitForFinished();
  form_.reset();
}

void E2eNextLine::startOnFirstLine(const QString& focus) {
  QVERIFY(e2e::Activate(*form_));
  QTextCursor c = form_->Tx->textCursor();
  c.setPosition(0);
  form_->Tx->setTextCursor(c);
  QVERIFY(QTest::qWaitFor([] { return e2e::ClipboardOut() == Sent(0); }, 2000));
  QElapsedTimer sinceSent;
  sinceSent.start();
  e2e::Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), focus});
  QVERIFY(QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 5000));
  // A tick has seen the window away, and the read above is further back than
  // a poller's gap: the X server may give the next xclip the same client id,
  // and the same text read again that soon is rightly taken for polling.
  QVERIFY(QTest::qWaitFor([&] { return !form_->Transfer.WasActive && sinceSent.elapsed() > line_transfer::kPollGapMs; }, 5000));
  QCOMPARE(caretLine(), 0);
}

QStringList E2eNextLine::xclipFivePastes() {
  QStringList got;
  for (int i = 0; i < 5; ++i) {
    if (i) QTest::qWait(1000);
    got << QString::fromUtf8(e2e::ClipboardOut());
  }
  return got;
}

void E2eNextLine::xclipGetsTheFiveLinesInOrder_data() {
  QTest::addColumn<QString>("manager");
  QTest::addColumn<QStringList>("args");
  QTest::newRow("no manager") << QString() << QStringList{};
  const e2e::Program polling = e2e::PollingManager();
  QTest::addRow("%s", qPrintable(polling.command)) << polling.command << polling.args;
  QTest::newRow("xfce4-clipman") << "xfce4-clipman" << QStringList{};
}

// A manager's reads go on meanwhile; none of them counts as a paste.
void E2eNextLine::xclipGetsTheFiveLinesInOrder() {
  QFETCH(QString, manager);
  QFETCH(QStringList, args);
  if (!manager.isEmpty() && QStandardPaths::findExecutable(manager).isEmpty())
    QSKIP(qPrintable(manager + QStringLiteral(" is not installed")));
  QProcess managerProcess;
  auto stop = qScopeGuard([&] {
    managerProcess.terminate();
    if (!managerProcess.waitForFinished(3000)) managerProcess.kill();
    managerProcess.waitForFinished();
  });
  if (!manager.isEmpty()) {
    managers_.Give(managerProcess);
    managerProcess.start(manager, args);
    QVERIFY(managerProcess.waitForStarted());
    // A span: a polling manager is told from a paste by its reads of our text
    // again and again, which only the program sees; it polls a few times first.
    QTest::qWait(1500);
  }
  startOnFirstLine();
  QStringList expected;
  for (int i = 0; i < 5; ++i) expected << QString::fromUtf8(Sent(i));
  QCOMPARE(xclipFivePastes(), expected);
  QVERIFY(QTest::qWaitFor([&] { return caretLine() == 4; }, 1000));
  // Past the last line the caret stays and the last line stays on the clipboard
  // (spans, not waits).
  QTest::qWait(1000);
  QCOMPARE(e2e::ClipboardOut(), Sent(4));
  QTest::qWait(500);
  QCOMPARE(caretLine(), 4);
  QCOMPARE(form_->Tx->toPlainText(), kLines.join(u'\n'));
  QVERIFY2(manager.isEmpty() || managerProcess.state() == QProcess::Running, "the clipboard manager quit");
}

void E2eNextLine::qtProgramPastesTheFiveLines() {
  startOnFirstLine();
  other_.readAllStandardOutput();
  for (int i = 0; i < 5; ++i) {
    if (i) QTest::qWait(1000);
    e2e::Key(QStringLiteral("ctrl+v"));
  }
  QString pasted;
  const bool arrived = QTest::qWaitFor(
      [&] {
        const QList<QByteArray> lines = other_.readAllStandardOutput().trimmed().split('\n');
        if (!lines.constLast().isEmpty()) pasted = QString::fromUtf8(QByteArray::fromPercentEncoding(lines.constLast()));
        return pasted.count(u'\n') == 5;
      },
      3000);
  QVERIFY2(arrived, qPrintable(pasted));
  QCOMPARE(pasted, kLines.join(u'\n') + u'\n');
}

void E2eNextLine::gtkProgramPastesTheFiveLines() {
  if (QStandardPaths::findExecutable(QStringLiteral("zenity")).isEmpty()) QSKIP("zenity is not installed");
  QProcess entry;
  entry.start(QStringLiteral("zenity"), {QStringLiteral("--entry")});
  QVERIFY(entry.waitForStarted());
  auto stop = qScopeGuard([&] {
    entry.kill();
    entry.waitForFinished();
  });
  const QString window = WindowOf(entry);
  QVERIFY(!window.isEmpty());
  startOnFirstLine(window);
  for (int i = 0; i < 5; ++i) {
    if (i) QTest::qWait(1000);
    e2e::Key(QStringLiteral("ctrl+v"));
  }
  QTest::qWait(300);  // the last paste lands in the entry, which shows nothing outside
  e2e::Key(QStringLiteral("Return"));  // zenity prints the entry's text
  QVERIFY(QTest::qWaitFor([&] { return entry.state() == QProcess::NotRunning; }, 5000));
  QByteArray expected;
  for (int i = 0; i < 5; ++i) expected += Sent(i);  // the entry keeps CR LF as it is
  QCOMPARE(entry.readAllStandardOutput(), expected + '\n');
}

void E2eNextLine::realProgramPastesTheFiveLines_data() {
  QTest::addColumn<QString>("program");
  QTest::addColumn<int>("interval");  // ms between the paste keys
  QTest::addColumn<int>("first");     // ms from the switch to the first paste key
  QTest::addColumn<QString>("manager");
  for (const char* program : {"xterm", "mousepad", "featherpad"}) {
    for (int interval : {1200, 400, 300})
      QTest::addRow("%s, %d ms", program, interval) << QString::fromLatin1(program) << interval << 1000 << QString();
    QTest::addRow("%s, first paste 50 ms after the switch", program)
        << QString::fromLatin1(program) << 400 << 50 << QString();
  }
  const QString polling = e2e::PollingManager().command;
  QTest::addRow("xterm, 300 ms, %s", qPrintable(polling)) << "xterm" << 300 << 1000 << polling;
  QTest::newRow("xterm, 300 ms, xfce4-clipman") << "xterm" << 300 << 1000 << "xfce4-clipman";
  QTest::addRow("mousepad, 400 ms, %s", qPrintable(polling)) << "mousepad" << 400 << 1000 << polling;
  QTest::newRow("featherpad, 400 ms, xfce4-clipman") << "featherpad" << 400 << 1000 << "xfce4-clipman";
  for (const QString& program : {kSplitPaster, kCalc}) {
    QTest::addRow("%s, 400 ms", qPrintable(program)) << program << 400 << 1000 << QString();
    QTest::addRow("%s, first paste 50 ms after the switch", qPrintable(program)) << program << 400 << 50 << QString();
  }
}

// A terminal (Ctrl+Shift+V into `cat > file`), a GTK and a Qt editor (Ctrl+V,
// then Ctrl+S) paste five times; the file must hold the five lines in order.
void E2eNextLine::realProgramPastesTheFiveLines() {
  QFETCH(QString, program);
  QFETCH(int, interval);
  QFETCH(int, first);
  QFETCH(QString, manager);
  if (QStandardPaths::findExecutable(Command(program)).isEmpty())
    QSKIP(qPrintable(program + QStringLiteral(" is not installed")));
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString file = dir.filePath(program == kCalc ? QStringLiteral("sheet.fods") : QStringLiteral("pasted.txt"));
  {
    QFile empty(file);
    QVERIFY(empty.open(QIODevice::WriteOnly));
    QVERIFY(empty.write(StartingContent(program)) >= 0);
  }
  QProcess managerProcess;
  auto stopManager = qScopeGuard([&] {
    managerProcess.terminate();
    if (!managerProcess.waitForFinished(3000)) managerProcess.kill();
    managerProcess.waitForFinished();
  });
  if (!manager.isEmpty()) {
    const e2e::Program polling = e2e::PollingManager();
    managers_.Give(managerProcess);
    managerProcess.start(manager, manager == polling.command ? polling.args : QStringList{});
    QVERIFY(managerProcess.waitForStarted());
    // A span: a polling manager is told from a paste by its reads of our text
    // again and again, which only the program sees; it polls a few times first.
    QTest::qWait(1500);
  }

  QProcess other;
  // Each editor with a home of its own: no earlier session, no other instance.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), dir.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  other.setProcessEnvironment(env);
  QString pasteKey = QStringLiteral("ctrl+v");
  if (program == u"xterm") {
    pasteKey = QStringLiteral("ctrl+shift+v");
    other.start(program, {QStringLiteral("-xrm"),
                          QStringLiteral("XTerm*VT100.translations: #override Ctrl Shift <Key>V: insert-selection(CLIPBOARD)"),
                          QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("cat > \"$0\""), file});
  } else {
    other.start(Command(program), Arguments(program, file, dir.path()));
  }
  QVERIFY(other.waitForStarted());
  auto stopOther = qScopeGuard([&] {
    other.kill();
    other.waitForFinished();
  });
  const QString window = WindowOf(other, program, file);
  QVERIFY(!window.isEmpty());
  // Calc's office process is not the one started.
  const qint64 windowProcess = ProcessOfWindow(window);
  auto stopWindowProcess = qScopeGuard([&] {
    if (windowProcess > 0 && windowProcess != other.processId()) ::kill(static_cast<pid_t>(windowProcess), SIGKILL);
  });
  // The window manager focuses a new window once it is up: then it takes keys.
  QVERIFY(QTest::qWaitFor([&] { return e2e::HasKeyboardFocus(window); }, 10000));

  QVERIFY(e2e::Activate(*form_));
  form_->Tx->setPlainText(kLines.join(u'\n'));
  QVERIFY(QTest::qWaitFor([] { return e2e::ClipboardOut() == Sent(0); }, 2000));
  // A span: the first paste, 50 ms after the switch in one row, must come
  // later after the line went out than a manager takes its copy.
  QTest::qWait(300);
  // One xdotool run switches and keeps the schedule, so the start of a process
  // never stretches or squeezes an interval; this process answers the pastes
  // meanwhile.
  const auto seconds = [](int ms) { return QString::number(ms / 1000.0, 'f', 3); };
  // In Calc, Down goes on to the next cell for the next paste.
  const QStringList pasteKeys = program == kCalc ? QStringList{pasteKey, QStringLiteral("Down")} : QStringList{pasteKey};
  QStringList keys = QStringList{QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
                                 QStringLiteral("sleep"), seconds(first), QStringLiteral("key")} + pasteKeys;
  for (int i = 1; i < 5; ++i) keys << QStringLiteral("sleep") << seconds(interval) << QStringLiteral("key") << pasteKeys;
  e2e::Run(QStringLiteral("xdotool"), keys);
  // cat and the split paster write each line as it comes; the editors save
  // on Ctrl+S, again and again until the last paste has landed (never to the
  // split paster: a Ctrl+S it leaves unread would reach this program).
  const bool saves = program != u"xterm" && program != kSplitPaster;
  QElapsedTimer sinceSave;
  QStringList lines;
  const bool saved = QTest::qWaitFor(
      [&] {
        if (saves && (!sinceSave.isValid() || sinceSave.elapsed() > 500)) {
          // To the editor's window by name: a Ctrl+S that reached this
          // program instead would open its modal save dialog.
          QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                                             window, QStringLiteral("key"), QStringLiteral("ctrl+s")});
          sinceSave.start();
        }
        QFile pasted(file);
        if (!pasted.open(QIODevice::ReadOnly)) return false;
        lines = PastedLines(program, pasted.readAll());
        return lines == kLines;
      },
      program == kCalc ? 30000 : 8000);
  QVERIFY2(saved, qPrintable(lines.join(u'|')));
  QCOMPARE(caretLine(), 4);
  QVERIFY2(manager.isEmpty() || managerProcess.state() == QProcess::Running, "the clipboard manager quit");
}

// A program in front that reads the text on every clipboard change (as a
// remote-desktop viewer does) is no paste: each line that goes out after a
// paste is read at once, and the caret must still move once a paste.
void E2eNextLine::eagerReaderInFrontMovesNothing() {
  QProcess reader;
  reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALTROVE_E2E_DIR "/eager_reader.py")});
  QVERIFY(reader.waitForStarted());
  auto stop = qScopeGuard([&] {
    reader.kill();
    reader.waitForFinished();
  });
  QVERIFY(QTest::qWaitFor([&] { return reader.canReadLine(); }, 5000));
  QCOMPARE(reader.readLine().trimmed(), QByteArray("ready"));
  const QString window = WindowOf(reader);
  QVERIFY(!window.isEmpty());
  startOnFirstLine(window);
  reader.readAllStandardOutput();  // the reads before the pastes
  QStringList got;
  for (int i = 0; i < 3; ++i) {
    got << QString::fromUtf8(e2e::ClipboardOut());
    QTest::qWait(1200);
  }
  const QList<QByteArray> reads = reader.readAllStandardOutput().trimmed().split('\n');
  qInfo("eager reads (ms after the change, text): %s", reads.join(" / ").constData());
  QCOMPARE(got, (QStringList{QString::fromUtf8(Sent(0)), QString::fromUtf8(Sent(1)), QString::fromUtf8(Sent(2))}));
  QCOMPARE(caretLine(), 3);
  // It did read each new line, soon after it went out.
  QCOMPARE(reads.size(), 3);
  QCOMPARE(reads.constLast().split(' ').value(1), Sent(3).toHex());
}

void E2eNextLine::optionOffNothingMoves() {
  form_->mnRP->trigger();
  QVERIFY(!form_->Transfer.Opts().NextOnPaste);
  startOnFirstLine();
  QCOMPARE(xclipFivePastes(), QStringList(5, QString::fromUtf8(Sent(0))));
  QTest::qWait(500);
  QCOMPARE(caretLine(), 0);
}

QTEST_MAIN(E2eNextLine)
#include "e2e_next_line.moc"
