// SPDX-License-Identifier: GPL-3.0-or-later
// Open, add and save through the menu handlers, with a scripted file dialog
// and real files.

#include "fake_platform.h"
#include "file_support.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "text_files/text_file_io.h"
#include "text_files/text_files.h"
#include "try_wait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace std::literals;

namespace {

// Turns a hex string into the exact bytes a row writes to disk or expects back.
QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }
// Takes the view's length explicitly, so a NUL inside the text (as in the control-character row,
// built with the sv suffix) stays in the string instead of ending it.
QString Text(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

using file_support::BoxText;
using file_support::Read;
using file_support::Write;

// Makes a named pipe readable and writable by the owner only. It is true only on success, and
// gives a path that exists but is not a regular file.
bool MakeFifo(const QString& path) { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }

// Runs the external chattr tool. It counts as success only if the process finished, exited
// normally and returned 0, so a missing tool or an unsupported file system reads as false.
bool Chattr(const QString& flag, const QString& path) {
  QProcess p;
  p.start(QStringLiteral("chattr"), {flag, path});
  return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A window with its own scripted desktop and a folder for its files.
struct Fixture {
  // Declared before the form because the form is built from a reference to it, and members are
  // initialised in declaration order.
  FakePlatform platform;
  MainForm form{platform};
  // Removed with its contents when the fixture goes out of scope, so each row starts from an empty
  // folder.
  QTemporaryDir dir;
  QString Path(const QString& name) const { return dir.filePath(name); }
};

// The scripted desktop with Qt's file dialog as the program shows it.
struct RealDialogPlatform : FakePlatform {
  // Only the file dialog is real; the rest of the platform stays as the fake one records it, so
  // errors and questions can still be checked.
  QtDialog real;
  Dialog& FileDialog() override { return real; }
};

// The anchor is set first and the position second with KeepAnchor. An anchor after the position
// gives a backward selection; equal values leave just a caret.
void Select(QPlainTextEdit& box, int anchor, int position) {
  QTextCursor cursor(box.document());
  cursor.setPosition(anchor);
  cursor.setPosition(position, QTextCursor::KeepAnchor);
  box.setTextCursor(cursor);
}

enum class OpenFault { Cancelled, Missing, Hidden, Folder, Pipe, DeletedDuringDialog, ReadError, TooLarge };
enum class SaveFault { Folder, Pipe, LockedFolder, SystemFolder, FileSizeLimit, MissingFolder, FileAsFolder, LongName };

}  // namespace

// QTest columns and QFETCH need a registered metatype, so the two enums can be used as row data
// only after this.
Q_DECLARE_METATYPE(OpenFault)
Q_DECLARE_METATYPE(SaveFault)

class TestTextFiles : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void openThenSave_data();
  void openThenSave();
  void saveWritesTheBoxText_data();
  void saveWritesTheBoxText();
  void unencodableCharactersAreAskedAbout_data();
  void unencodableCharactersAreAskedAbout();
  void addGoesInFrontOfTheSelection_data();
  void addGoesInFrontOfTheSelection();
  void addFollowsAClippingCollectedDuringTheDialog();
  void cancelledDialogChangesNothing_data();
  void cancelledDialogChangesNothing();
  void realDialogAsksWhereTheCommandNeedsIt_data();
  void realDialogAsksWhereTheCommandNeedsIt();
  void failedOpenKeepsText_data();
  void failedOpenKeepsText();
  void failedSaveKeepsOldFile_data();
  void failedSaveKeepsOldFile();
  void fileWorkRunsOffTheGuiThread_data();
  void fileWorkRunsOffTheGuiThread();
  void clippingDuringFileWorkIsCollectedAfterIt_data();
  void clippingDuringFileWorkIsCollectedAfterIt();
  void largeTextGoesInWhole_data();
  void largeTextGoesInWhole();

 private:
  // Set as the state folder for the whole run, and kept alive as long as the test object so the
  // path stays valid for every test.
  QTemporaryDir stateHome_;
};

// Runs once before the first test row, so both settings below hold for every test in the run.
void TestTextFiles::initTestCase() {
  // A write past the file-size limit must fail with EFBIG, not end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  // Copies made while saving go here, not into the user's own state folder.
  QVERIFY(stateHome_.isValid());
  // Set before any test saves, so every save in the run sees it.
  qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome_.path()));
}

// Columns are the bytes on disk, the box text after opening, and the bytes after saving that text.
// Most rows round-trip unchanged; where saved differs from bytes, the row shows one code chosen
// for a character with two codes, or line endings made uniform.
void TestTextFiles::openThenSave_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("saved");

  QTest::newRow("hiragana, CR LF, ascii") << Bytes("82a00d0a61") << Text(u"\u3042\na") << Bytes("82a00d0a61");
  QTest::newRow("trail byte 5C") << Bytes("835c") << Text(u"\u30bd") << Bytes("835c");
  QTest::newRow("81 60 fullwidth tilde") << Bytes("8160") << Text(u"\uff5e") << Bytes("8160");
  QTest::newRow("NEC circled one") << Bytes("8740") << Text(u"\u2460") << Bytes("8740");
  QTest::newRow("IBM small roman one") << Bytes("fa40") << Text(u"\u2170") << Bytes("fa40");
  QTest::newRow("NEC-selected IBM kanji saved as IBM code") << Bytes("ed40") << Text(u"\u7e8a") << Bytes("fa5c");
  QTest::newRow("NEC duplicate saved as row 2 code") << Bytes("8790") << Text(u"\u2252") << Bytes("81e0");
  QTest::newRow("user-defined area") << Bytes("f040") << Text(u"\ue000") << Bytes("f040");
  // Bytes that do not decode become private-use characters carrying the byte: 0x82 becomes U+F782,
  // 0x80 becomes U+F780. Saving writes the same byte back.
  QTest::newRow("lone lead byte at the end") << Bytes("6182") << Text(u"a\uf782") << Bytes("6182");
  QTest::newRow("byte 80") << Bytes("80") << Text(u"\uf780") << Bytes("80");
  QTest::newRow("byte A0") << Bytes("a0") << Text(u"\uf7a0") << Bytes("a0");
  QTest::newRow("byte FD") << Bytes("fd") << Text(u"\uf7fd") << Bytes("fd");
  // A byte-order mark is not stripped or honoured; its bytes are read like any others and written
  // back unchanged.
  QTest::newRow("UTF-8 BOM at the start") << Bytes("efbbbf61") << Text(u"\uf7ef\uff7b\uff7fa") << Bytes("efbbbf61");
  QTest::newRow("UTF-16 BOM at the start") << Bytes("fffe61") << Text(u"\uf7ff\uf7fea") << Bytes("fffe61");
  QTest::newRow("final CR LF kept, none added") << Bytes("610d0a") << Text(u"a\n") << Bytes("610d0a");
  QTest::newRow("empty lines") << Bytes("0d0a0d0a610d0a0d0a") << Text(u"\n\na\n\n") << Bytes("0d0a0d0a610d0a0d0a");
  QTest::newRow("no-break space byte stays itself") << Bytes("61a062") << Text(u"a\uf7a0b") << Bytes("61a062");
  // LF, CR and CR LF all read as one line break, and all are saved as CR LF. That is why these
  // rows' saved bytes are longer than the input.
  QTest::newRow("LF-only lines saved with CR LF") << Bytes("610a620a") << Text(u"a\nb\n") << Bytes("610d0a620d0a");
  QTest::newRow("CR-only lines saved with CR LF") << Bytes("610d62") << Text(u"a\nb") << Bytes("610d0a62");
  // The lone CR is a break by itself and the CR LF after it is another, giving two breaks:
  // "a\n\nb".
  QTest::newRow("CR before CR LF is a line of its own") << Bytes("610d0d0a62") << Text(u"a\n\nb") << Bytes("610d0a0d0a62");
  QTest::newRow("control characters and NUL") << Bytes("000108090b0c1b7f") << Text(u"\0\x01\b\t\v\f\x1b\x7f"sv)
                                              << Bytes("000108090b0c1b7f");
  // QByteArray("") is empty but not null, so the file is written and compared as zero bytes.
  QTest::newRow("empty file empties the box") << QByteArray("") << QString() << QByteArray("");
}

// The two dialog answers are used in order: the first by open, the second by save.
void TestTextFiles::openThenSave() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  QFETCH(QByteArray, saved);
  Fixture f;
  QVERIFY(Write(f.Path("in.txt"), bytes));
  f.form.Tx->setPlainText(QStringLiteral("before\nopen"));
  f.platform.dialog.answers = {f.Path("in.txt"), f.Path("out.txt")};

  f.form.mnFO_Click();
  QCOMPARE(BoxText(f.form), text);
  // Opening puts the caret at the start of the text.
  QCOMPARE(f.form.Tx->textCursor().position(), 0);
  f.form.mnFS_Click();
  QCOMPARE(Read(f.Path("out.txt")), saved);
  // Every row's text can be encoded, so the save shows no question and no error.
  QCOMPARE(f.platform.errors, QStringList());
  QCOMPARE(f.platform.questions, QStringList());

  // One step back brings the old text.
  f.form.Tx->undo();
  QCOMPARE(BoxText(f.form), QStringLiteral("before\nopen"));
}

void TestTextFiles::saveWritesTheBoxText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("saved");

  QTest::newRow("lines joined by CR LF") << Text(u"a\nb") << QByteArray("a\r\nb");
  // U+2028 is written as a CR LF, like a real line break.
  QTest::newRow("soft line break written as a line break") << Text(u"a\u2028b") << QByteArray("a\r\nb");
  QTest::newRow("yen sign is 5C") << Text(u"\u00a5") << Bytes("5c");
  QTest::newRow("empty box, empty file") << QString() << QByteArray("");
}

void TestTextFiles::saveWritesTheBoxText() {
  QFETCH(QString, text);
  QFETCH(QByteArray, saved);
  Fixture f;
  // The text is inserted into the empty document through a cursor rather than set with
  // setPlainText.
  QTextCursor(f.form.Tx->document()).insertText(text);
  f.platform.dialog.answers = {f.Path("out.txt")};
  f.form.mnFS_Click();
  QCOMPARE(Read(f.Path("out.txt")), saved);
  QCOMPARE(f.platform.errors, QStringList());
}

// Columns: the box text, the answer to the confirmation, the number of characters reported, the
// lines the question must contain, and the expected file.
void TestTextFiles::unencodableCharactersAreAskedAbout_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("answer");
  QTest::addColumn<int>("count");
  QTest::addColumn<QStringList>("listed");  // what each listed character's line says
  QTest::addColumn<QByteArray>("saved");    // null: the old file stays

  // Answering yes writes '?' for each character that cannot be encoded. Answering no leaves "old"
  // in place.
  QTest::newRow("accented letter, yes") << Text(u"caf\u00e9") << true << 1 << QStringList{Text(u"1 行目: 「\u00e9」(U+00E9)")}
                                        << QByteArray("caf?");
  QTest::newRow("no-break space, no") << Text(u"a\u00a0b") << false << 1 << QStringList{Text(u"1 行目: 「\u00a0」(U+00A0)")}
                                      << QByteArray();
  QTest::newRow("emoji on line 3 counts once") << Text(u"a\nb\nx\U0001F600") << true << 1
                                               << QStringList{Text(u"3 行目: 「\U0001F600」(U+1F600)")} << QByteArray("a\r\nb\r\nx?");
  // A lone surrogate is reported by its code alone, without the bracketed character.
  QTest::newRow("lone surrogate shown by its code") << Text(u"\nab\xd800") << true << 1 << QStringList{Text(u"2 行目: U+D800")}
                                                    << QByteArray("\r\nab?");
  // An escaped lone lead byte (from opening a file) before a typed letter
  // would pair with it into another character on reading.
  QTest::newRow("escaped lead byte before a typed letter, yes") << Text(u"A\uf781A") << true << 1
                                                                << QStringList{Text(u"1 行目: U+F781")} << QByteArray("A?A");
  QTest::newRow("icon-font character on a katakana byte, no") << Text(u"\n\uf7b1") << false << 1
                                                              << QStringList{Text(u"2 行目: U+F7B1")} << QByteArray();
  QTest::newRow("exactly five, all listed")
      << Text(u"\u00e9\u00e0\n\u00e8\u00ec\n\u00f2") << false << 5
      << QStringList{Text(u"1 行目: 「\u00e9」"), Text(u"1 行目: 「\u00e0」"), Text(u"2 行目: 「\u00e8」"), Text(u"2 行目: 「\u00ec」"),
                     Text(u"3 行目: 「\u00f2」")}
      << QByteArray();
  QTest::newRow("seven, five listed")
      << Text(u"\u00e9\n\u00e0\u00e8\n\n\n\u00ec\u00f2\u00f9\u00fc") << false << 7
      << QStringList{Text(u"1 行目: 「\u00e9」"), Text(u"2 行目: 「\u00e0」"), Text(u"2 行目: 「\u00e8」"), Text(u"5 行目: 「\u00ec」"),
                     Text(u"5 行目: 「\u00f2」"), Text(u"ほか 2 個")}
      << QByteArray();
}

// The file holds "old" first, so a refused save can be told apart from a written one.
void TestTextFiles::unencodableCharactersAreAskedAbout() {
  QFETCH(QString, text);
  QFETCH(bool, answer);
  QFETCH(int, count);
  QFETCH(QStringList, listed);
  QFETCH(QByteArray, saved);
  Fixture f;
  QVERIFY(Write(f.Path("out.txt"), "old"));
  QTextCursor(f.form.Tx->document()).insertText(text);
  f.platform.confirmAnswer = answer;
  f.platform.dialog.answers = {f.Path("out.txt")};

  f.form.mnFS_Click();
  // One question per save, however many characters are affected.
  QCOMPARE(f.platform.questions.size(), 1);
  const QString question = f.platform.questions.first();
  QVERIFY2(question.contains(QStringLiteral("%1 個").arg(count)), qPrintable(question));
  for (const QString& line : listed) QVERIFY2(question.contains(line), qPrintable(question));
  // At most five lines are named. The summary line appears only when the count is above five.
  QCOMPARE(question.count(QStringLiteral("行目")), std::min(count, 5));
  QCOMPARE(question.contains(QStringLiteral("ほか")), count > 5);
  // A null expected value means the old file must be untouched.
  QCOMPARE(Read(f.Path("out.txt")), saved.isNull() ? QByteArray("old") : saved);
  QCOMPARE(f.platform.errors, QStringList());
}

void TestTextFiles::addGoesInFrontOfTheSelection_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<int>("anchor");
  QTest::addColumn<int>("position");
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("after");

  // The file's text goes in at the start of the selection, which is the smaller of anchor and
  // position. The selection is not replaced.
  QTest::newRow("at the caret") << QStringLiteral("abcd") << 2 << 2 << QByteArray("XY") << QStringLiteral("abXYcd");
  QTest::newRow("before a selection") << QStringLiteral("abcd") << 1 << 3 << QByteArray("XY") << QStringLiteral("aXYbcd");
  QTest::newRow("before a backward selection") << QStringLiteral("abcd") << 3 << 1 << QByteArray("XY") << QStringLiteral("aXYbcd");
  QTest::newRow("at the start") << QStringLiteral("abcd") << 0 << 0 << QByteArray("XY") << QStringLiteral("XYabcd");
  QTest::newRow("at the end") << QStringLiteral("abcd") << 4 << 4 << QByteArray("XY") << QStringLiteral("abcdXY");
  // The file's CR LF becomes an ordinary line break in the box.
  QTest::newRow("lines into a line") << QStringLiteral("ab\ncd") << 1 << 1 << QByteArray("X\r\nY") << QStringLiteral("aX\nYb\ncd");
  QTest::newRow("into an empty box") << QString() << 0 << 0 << Bytes("82a0") << Text(u"\u3042");
  QTest::newRow("empty file adds nothing") << QStringLiteral("abcd") << 1 << 3 << QByteArray("") << QStringLiteral("abcd");
}

void TestTextFiles::addGoesInFrontOfTheSelection() {
  QFETCH(QString, before);
  QFETCH(int, anchor);
  QFETCH(int, position);
  QFETCH(QByteArray, file);
  QFETCH(QString, after);
  Fixture f;
  QVERIFY(Write(f.Path("add.txt"), file));
  f.form.Tx->setPlainText(before);
  Select(*f.form.Tx, anchor, position);
  // Kept so the test can check that the same text is still selected, shifted by the insertion.
  const QString selected = f.form.Tx->textCursor().selectedText();
  f.platform.dialog.answers = {f.Path("add.txt")};

  f.form.mnFA_Click();
  QCOMPARE(BoxText(f.form), after);
  QCOMPARE(f.form.Tx->textCursor().selectedText(), selected);
  QCOMPARE(f.platform.errors, QStringList());
  // An undo step exists only when the text changed, and one undo brings back the text before the
  // add.
  QCOMPARE(f.form.Tx->document()->isUndoAvailable(), after != before);
  if (after != before) {
    f.form.Tx->undo();
    QCOMPARE(BoxText(f.form), before);
  }
}

// With the clipboard watch on, a clipping collected during the dialog goes in first. It is
// appended on a new line after "abcd", and the file's "XY" then follows the clipping. The single
// undo removes only "XY", so the clipping and the add are separate steps.
void TestTextFiles::addFollowsAClippingCollectedDuringTheDialog() {
  Fixture f;
  QVERIFY(Write(f.Path("add.txt"), "XY"));
  f.form.Tx->setPlainText(QStringLiteral("abcd"));
  Select(*f.form.Tx, 4, 4);
  // Turns on the clipboard watch the existing comment refers to.
  f.form.mnRM_Click();  // the watch on
  f.platform.dialog.answers = {f.Path("add.txt")};
  f.platform.dialog.whileOpen = [&] {
    // The dialog has taken the focus; another program puts text on the clipboard.
    f.platform.active = false;
    // The platform and the form's own record of being active are both set to inactive, as a switch
    // to another program would leave them.
    f.form.Transfer.WasActive = false;
    f.platform.clipboard = QStringLiteral("clip");
    // Calls the watch's tick directly, so the collection happens inside the open dialog.
    f.form.Timer_Timer();
  };

  f.form.mnFA_Click();
  QCOMPARE(BoxText(f.form), QStringLiteral("abcd\nclipXY"));
  f.form.Tx->undo();
  QCOMPARE(BoxText(f.form), QStringLiteral("abcd\nclip"));
}

void TestTextFiles::cancelledDialogChangesNothing_data() {
  QTest::addColumn<QString>("command");
  QTest::newRow("open") << QStringLiteral("open");
  QTest::newRow("add") << QStringLiteral("add");
  QTest::newRow("save") << QStringLiteral("save");
}

void TestTextFiles::cancelledDialogChangesNothing() {
  QFETCH(QString, command);
  Fixture f;
  f.form.Tx->setPlainText(QStringLiteral("keep"));
  // The preset name checks that a cancelled dialog's name is not taken over by the handler.
  f.platform.dialog.FileName = QStringLiteral("untouched");  // Cancel follows: no answers
  if (command == QLatin1String("open")) f.form.mnFO_Click();
  if (command == QLatin1String("add")) f.form.mnFA_Click();
  if (command == QLatin1String("save")) f.form.mnFS_Click();
  // Each command shows the dialog exactly once, and a cancel leaves the name, the box and the
  // error list unchanged.
  QCOMPARE(f.platform.dialog.shown, 1);
  QCOMPARE(f.platform.dialog.FileName, QStringLiteral("untouched"));
  QCOMPARE(BoxText(f.form), QStringLiteral("keep"));
  QCOMPARE(f.platform.errors, QStringList());
}

void TestTextFiles::realDialogAsksWhereTheCommandNeedsIt_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<bool>("exists");  // the name typed is an existing file
  QTest::addColumn<bool>("asked");   // a message stops the dialog; it is answered No (or OK)
  QTest::addColumn<QString>("box");  // the box afterwards
  QTest::newRow("open takes an existing file without a word") << "open" << true << false << "file";
  QTest::newRow("open refuses a missing file in the dialog") << "open" << false << true << "keep";
  QTest::newRow("add refuses a missing file in the dialog") << "add" << false << true << "keep";
  QTest::newRow("save asks before replacing a file") << "save" << true << true << "keep";
  QTest::newRow("save asks before creating a file") << "save" << false << true << "keep";
}

// Qt's own file dialog, as the program shows it, with a name typed in and
// taken; each message it shows in between is answered No (or OK), and the
// dialog then cancelled.
void TestTextFiles::realDialogAsksWhereTheCommandNeedsIt() {
  QFETCH(QString, command);
  QFETCH(bool, exists);
  QFETCH(bool, asked);
  QFETCH(QString, box);
  // Qt's own dialog is shown modally, so the scripting has to come from a timer rather than from
  // preset answers.
  RealDialogPlatform platform;
  MainForm form(platform);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("named.txt"));
  if (exists) QVERIFY(Write(path, "file"));
  form.Tx->setPlainText(QStringLiteral("keep"));

  QStringList messages;
  bool named = false;
  QElapsedTimer since;
  since.start();
  // Polls every 20 ms for the active modal widget. It keeps firing inside the nested event loops
  // that the dialog and any message box run.
  QTimer answer;
  answer.setInterval(20);
  connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* message = qobject_cast<QMessageBox*>(modal)) {
      messages << message->text();
      QTest::keyClick(message, Qt::Key_Escape);
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      // If the name field is not found, the dialog is rejected at once. The test then fails at
      // QVERIFY(named) instead of hanging.
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      // On a later visit, after a name was taken and any message answered, the dialog is
      // cancelled. The 10-second limit also ends a dialog that never gets a name.
      if (named || !name || since.hasExpired(10000)) {
        dialog->reject();
        return;
      }
      name->setText(path);
      named = true;
      // Queued: a message it shows runs its own loop, in which this timer goes on.
      QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }
  });
  answer.start();
  if (command == QLatin1String("open")) form.mnFO_Click();
  if (command == QLatin1String("add")) form.mnFA_Click();
  if (command == QLatin1String("save")) form.mnFS_Click();
  // Stopped once the handler has returned, so the timer cannot act on a later test.
  answer.stop();

  QVERIFY(named);
  QCOMPARE(messages.size(), asked ? 1 : 0);
  if (asked) QVERIFY2(messages[0].contains(QStringLiteral("named.txt")), qPrintable(messages[0]));
  QCOMPARE(BoxText(form), box);
  // The file exists afterwards exactly when it did before: open and add create nothing, and a
  // refused save does not write.
  QCOMPARE(QFileInfo::exists(path), exists);  // nothing created
  if (exists) QCOMPARE(Read(path), QByteArray("file"));  // nor replaced
  QCOMPARE(platform.errors, QStringList());
}

// The reason is a substring the one error message must contain.
void TestTextFiles::failedOpenKeepsText_data() {
  QTest::addColumn<OpenFault>("fault");
  QTest::addColumn<QString>("reason");  // empty: no message at all

  QTest::newRow("cancelled") << OpenFault::Cancelled << QString();
  QTest::newRow("missing file") << OpenFault::Missing << QStringLiteral("見つかりません");
  QTest::newRow("hidden file counts as missing") << OpenFault::Hidden << QStringLiteral("隠しファイル");
  QTest::newRow("folder") << OpenFault::Folder << QStringLiteral("フォルダー");
  QTest::newRow("named pipe") << OpenFault::Pipe << QStringLiteral("通常のファイルではありません");
  QTest::newRow("deleted while the dialog was open") << OpenFault::DeletedDuringDialog << QStringLiteral("見つかりません");
  // Offset 0 of a process's memory is unmapped: EIO, in the user's language.
  QTest::newRow("read error") << OpenFault::ReadError << QString::fromLocal8Bit(std::strerror(EIO));
  QTest::newRow("too large") << OpenFault::TooLarge << QStringLiteral("大きすぎます");
}

void TestTextFiles::failedOpenKeepsText() {
  QFETCH(OpenFault, fault);
  QFETCH(QString, reason);
  // Each fault is tried with both open and add, each in a fresh fixture, through a pointer to
  // member function.
  for (auto handler : {&MainForm::mnFO_Click, &MainForm::mnFA_Click}) {
    Fixture f;
    QString path = f.Path("file.txt");
    switch (fault) {
      case OpenFault::Cancelled:
        QVERIFY(Write(path, "new"));
        // The file is there, but the dialog's answer is an empty name, and no message of any kind
        // is expected.
        path.clear();
        break;
      case OpenFault::Missing:
        break;
      case OpenFault::Hidden:
        // The leading dot makes the file hidden. The message must say so.
        path = f.Path(".file.txt");
        QVERIFY(Write(path, "new"));
        break;
      case OpenFault::Folder:
        QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("file.txt")));
        break;
      case OpenFault::Pipe:
        QVERIFY(MakeFifo(path));
        break;
      case OpenFault::DeletedDuringDialog:
        QVERIFY(Write(path, "new"));
        // The file is removed while the dialog is shown, so it existed when chosen and is gone
        // when read.
        f.platform.dialog.whileOpen = [path] { QFile::remove(path); };
        break;
      case OpenFault::ReadError:
        // A normal file whose reading fails for any user: offset 0 of a process's memory is unmapped.
        path = QStringLiteral("/proc/self/mem");
        break;
      case OpenFault::TooLarge: {
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 600 × 1024 × 1024 bytes = 629,145,600, the size the row expects to be refused as too
        // large.
        QVERIFY(big.resize(qint64{600} * 1024 * 1024));  // sparse: no disk space used
        break;
      }
    }
    f.form.Tx->setPlainText(QStringLiteral("keep\nme"));
    f.platform.dialog.answers = {path};

    (f.form.*handler)();
    QCOMPARE(BoxText(f.form), QStringLiteral("keep\nme"));
    QVERIFY(!f.form.Tx->document()->isUndoAvailable());
    if (reason.isEmpty()) {
      QCOMPARE(f.platform.errors, QStringList());
    } else {
      QCOMPARE(f.platform.errors.size(), 1);
      const QString& message = f.platform.errors.first();
      // The message must name the path in native separators. The reason is matched
      // case-insensitively, since system error text may differ in case.
      QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
      QVERIFY2(message.contains(reason, Qt::CaseInsensitive), qPrintable(message));
    }
  }
}

void TestTextFiles::failedSaveKeepsOldFile_data() {
  QTest::addColumn<SaveFault>("fault");
  QTest::addColumn<QString>("reason");  // empty: whatever the system says

  // Gives the system's text for an error number, in the local encoding, as the message is expected
  // to quote it.
  const auto system = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
  QTest::newRow("folder chosen") << SaveFault::Folder << QStringLiteral("フォルダー");
  QTest::newRow("named pipe chosen") << SaveFault::Pipe << QStringLiteral("通常のファイルではありません");
  QTest::newRow("new name in a folder that refuses new entries") << SaveFault::LockedFolder << system(EPERM);
  // Read-only or not, sysfs takes no new files from anyone.
  QTest::newRow("folder of the kernel's") << SaveFault::SystemFolder << QString();
  // Over a chosen file: the save's whole message, down to the file being unchanged, reaches the user.
  QTest::newRow("file size limit reached")
      << SaveFault::FileSizeLimit << system(EFBIG) + QStringLiteral("\nファイルは元の内容のままです。");
  QTest::newRow("missing folder in the name") << SaveFault::MissingFolder << system(ENOENT);
  QTest::newRow("file used as a folder in the name") << SaveFault::FileAsFolder << system(ENOTDIR);
  QTest::newRow("name too long") << SaveFault::LongName << system(ENAMETOOLONG);
}

void TestTextFiles::failedSaveKeepsOldFile() {
  QFETCH(SaveFault, fault);
  QFETCH(QString, reason);
  Fixture f;
  QDir folder(f.dir.path());
  // The file that must survive. The path is what the dialog answers, and it is the same file
  // unless a case below changes it.
  QString old = f.Path("old.txt");  // the file the save would replace, if any
  QString path = old;
  QVERIFY(Write(old, "old contents"));
  QString unlock;  // a folder to make writable again afterwards
  // The original limit is kept so it can be restored. The limited flag says whether it still needs
  // restoring.
  rlimit savedLimit{};
  bool limited = false;

  switch (fault) {
    case SaveFault::Folder:
      path = f.Path("folder");
      QVERIFY(folder.mkdir(QStringLiteral("folder")));
      break;
    case SaveFault::Pipe:
      path = f.Path("pipe");
      QVERIFY(MakeFifo(path));
      break;
    case SaveFault::LockedFolder:
      // Permission bits do not stop root; the immutable attribute does.
      QVERIFY(folder.mkdir(QStringLiteral("locked")));
      old = f.Path("locked/old.txt");
      path = f.Path("locked/new.txt");
      QVERIFY(Write(old, "old contents"));
      // The locked folder is recorded for unlocking only after chattr succeeded, so cleanup
      // reverses only what was applied.
      if (!Chattr(QStringLiteral("+i"), f.Path("locked"))) QSKIP("the file system has no immutable attribute");
      unlock = f.Path("locked");
      break;
    case SaveFault::SystemFolder:
      path = QStringLiteral("/sys/taltrove-save-test.txt");
      break;
    case SaveFault::FileSizeLimit:
      QCOMPARE(getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
      break;
    case SaveFault::MissingFolder:
      path = f.Path("none/new.txt");
      break;
    case SaveFault::FileAsFolder:
      path = f.Path("old.txt/new.txt");
      break;
    case SaveFault::LongName:
      // A 300-character name, above the usual 255-byte limit for one path component, so the system
      // is expected to refuse it with ENAMETOOLONG.
      path = f.Path(QString(300, u'a'));
      break;
  }
  // A snapshot of the target's folder, including hidden and system entries, taken before the save
  // so a left-behind temporary file would show in the comparison below.
  const QStringList entries = QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
  // Runs on every exit, including an early return from a failed check. It restores the size limit
  // and clears the immutable attribute so the temporary folder can be deleted.
  auto cleanup = qScopeGuard([&] {
    if (limited) setrlimit(RLIMIT_FSIZE, &savedLimit);
    if (!unlock.isEmpty()) Chattr(QStringLiteral("-i"), unlock);
  });

  // Larger than the size limit.
  const QString text = QString(200 * 1024, u'x');
  // 200 × 1024 = 204,800 characters, well above the 16 × 1024 = 16,384-byte soft limit set below.
  f.form.Tx->setPlainText(text);
  f.platform.dialog.answers = {path};
  // Only the soft limit is lowered, and only just before the save, so the test's own setup writes
  // are not limited.
  if (fault == SaveFault::FileSizeLimit) {
    rlimit small = savedLimit;
    small.rlim_cur = 16 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    limited = true;
  }
  f.form.mnFS_Click();
  // Restored straight after the save, and the flag is cleared so the guard does not restore it
  // again.
  if (limited) {
    setrlimit(RLIMIT_FSIZE, &savedLimit);
    limited = false;
  }

  QCOMPARE(f.platform.errors.size(), 1);
  const QString& message = f.platform.errors.first();
  QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
  QVERIFY2(message.contains(reason), qPrintable(message));
  // Everything after the first line of the message must be more than one character, so an
  // empty-reason row still needs some reason shown.
  QVERIFY2(message.section(u'\n', 1).size() > 1, qPrintable(message));  // a reason follows the name
  QCOMPARE(BoxText(f.form), text);
  QCOMPARE(Read(old), QByteArray("old contents"));
  // Nothing new beside the target: no temporary file left behind.
  QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entries);
  struct stat st {};
  // The pipe is still a pipe and the folder still a folder: the failed save did not replace them.
  if (fault == SaveFault::Pipe) QVERIFY(stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
  if (fault == SaveFault::Folder) QVERIFY(QFileInfo(path).isDir());
}

// Columns: whether the command is a save, the file name, the box afterwards, and the bytes a save
// writes.
void TestTextFiles::fileWorkRunsOffTheGuiThread_data() {
  QTest::addColumn<bool>("save");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("after");       // the box once the command is done
  QTest::addColumn<QByteArray>("written");  // what a save writes
  // What a file brings in goes through the same line rule as a paste.
  QTest::newRow("open") << false << QStringLiteral("any.txt") << QStringLiteral("read from any.txt\nx") << QByteArray();
  // What changes in the box meanwhile is not part of the save.
  QTest::newRow("save") << true << QStringLiteral("out.txt") << QStringLiteral("at the command\nchanged meanwhile")
                        << QByteArray("at the command");
}

// The window keeps painting and ticking under a busy cursor while a file is
// read, or the text is encoded and written, on another thread. A file's text
// goes into the box only once it is read; a save writes the text as it was at
// the command.
void TestTextFiles::fileWorkRunsOffTheGuiThread() {
  QFETCH(bool, save);
  QFETCH(QString, name);
  QFETCH(QString, after);
  QFETCH(QByteArray, written);
  Fixture f;
  f.form.Tx->setPlainText(QStringLiteral("at the command"));
  f.platform.dialog.answers = {f.Path(name)};
  // The probe releases the semaphore once for each busy tick on the GUI thread. The reader or
  // writer waits up to 10 s to take one, so it goes ahead only after the GUI thread has handled an
  // event.
  QSemaphore guiRan;
  QThread* workThread = nullptr;
  QByteArray bytes;
  // Each blocks until the GUI thread has handled an event; a blocked GUI thread fails there.
  f.form.TextFiles->Reader = [&](const QString& path) -> text_files::ReadResult {
    workThread = QThread::currentThread();
    if (!guiRan.tryAcquire(1, 10000)) return {std::nullopt, QStringLiteral("the GUI thread stood still")};
    // U+2028 between the parts is expected to become a line break: "read from any.txt\nx".
    return {QStringLiteral("read from ") + QFileInfo(path).fileName() + QChar(0x2028) + QStringLiteral("x"), {}};
  };
  f.form.TextFiles->Writer = [&](const QString& path, QByteArrayView view) -> QString {
    workThread = QThread::currentThread();
    if (!guiRan.tryAcquire(1, 10000)) return QStringLiteral("the GUI thread stood still");
    // Keeps the exact bytes handed to the writer, so the test can check what the save encoded as
    // well as what reached the disk.
    bytes = view.toByteArray();
    return text_files::WriteWhole(path, view);
  };
  int busyTicks = 0;
  QTimer probe;
  // A tick counts only while the wait cursor is set, that is, while the command is busy.
  probe.setInterval(1);
  connect(&probe, &QTimer::timeout, [&] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (!cursor || cursor->shape() != Qt::WaitCursor) return;
    if (save) {
      // The box is changed on the first busy tick, so the written bytes show whether the save used
      // the text as it was at the command.
      if (++busyTicks == 1) f.form.Tx->appendPlainText(QStringLiteral("changed meanwhile"));
    } else {
      // If the file's text is already in the box, the tick releases nothing and the reader times
      // out with an error.
      if (BoxText(f.form) != QStringLiteral("at the command")) return;  // the text went in too early
      ++busyTicks;
    }
    guiRan.release();
  });
  probe.start();

  save ? f.form.mnFS_Click() : f.form.mnFO_Click();
  probe.stop();
  QCOMPARE(f.platform.errors, QStringList());
  QVERIFY(workThread != nullptr);
  // The file work ran on a thread other than the test's GUI thread.
  QVERIFY(workThread != QThread::currentThread());
  QVERIFY(busyTicks > 0);
  if (save) {
    QCOMPARE(bytes, written);
    QCOMPARE(Read(f.Path(name)), written);
  }
  QCOMPARE(BoxText(f.form), after);
  // The busy cursor is gone once the command returns.
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestTextFiles::clippingDuringFileWorkIsCollectedAfterIt_data() {
  QTest::addColumn<bool>("save");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("done");        // the box once the command is done
  QTest::addColumn<QByteArray>("written");  // what a save writes
  QTest::newRow("open") << false << QStringLiteral("any.txt") << QStringLiteral("file") << QByteArray();
  QTest::newRow("save") << true << QStringLiteral("out.txt") << QStringLiteral("text") << QByteArray("text");
}

// The exchange waits while a file is read and goes in, or is written, as if
// the command had not handed control back: a clipping that another program
// put on the clipboard meanwhile is collected after the command's end, not
// into the text an opened file replaces.
void TestTextFiles::clippingDuringFileWorkIsCollectedAfterIt() {
  QFETCH(bool, save);
  QFETCH(QString, name);
  QFETCH(QString, done);
  QFETCH(QByteArray, written);
  Fixture f;
  f.form.Tx->setPlainText(QStringLiteral("text"));
  f.form.mnRM_Click();  // the watch on
  f.platform.dialog.answers = {f.Path(name)};
  // The clipboard changes while the dialog is open, but no tick is run by hand here. Collection
  // has to wait for the command to finish.
  f.platform.dialog.whileOpen = [&] {
    f.platform.active = false;  // the user has switched to another program, which copies
    f.form.Transfer.WasActive = false;
    f.platform.clipboard = QStringLiteral("clip");
  };
  // 350 ms spans several watch ticks. A tick that collected during this time would put "clip" into
  // the text that the opened file then replaces.
  f.form.TextFiles->Reader = [&](const QString&) -> text_files::ReadResult {
    QThread::msleep(350);  // several ticks long
    return {QStringLiteral("file"), {}};
  };
  f.form.TextFiles->Writer = [&](const QString& path, QByteArrayView bytes) {
    QThread::msleep(350);
    return text_files::WriteWhole(path, bytes);
  };
  save ? f.form.mnFS_Click() : f.form.mnFO_Click();
  // Right after the command returns, the clipping has not gone in yet.
  QCOMPARE(BoxText(f.form), done);
  if (save) QCOMPARE(Read(f.Path(name)), written);
  // The clipping arrives later, on its own line after the command's text.
  TRY_COMPARE(BoxText(f.form), done + QStringLiteral("\nclip"));
}

void TestTextFiles::largeTextGoesInWhole_data() {
  QTest::addColumn<bool>("add");
  QTest::newRow("open") << false;
  QTest::newRow("add") << true;
}

// A text of several pieces: the window handles events between them, the
// pieces join without a seam, and one undo takes all of it back.
void TestTextFiles::largeTextGoesInWhole() {
  QFETCH(bool, add);
  Fixture f;
  QString text;
  // Each line is 17 UTF-16 units. The loop repeats it until the text passes 2,097,152 + 100,000
  // units.
  const QString line = QStringLiteral("0123456789あいうえお\r\n");
  while (text.size() < (2 << 20) + 100000) text += line;
  // A CR LF and a surrogate pair right across the places a piece may end.
  text.replace((1 << 20) - 1, 2, QStringLiteral("\r\n"));
  // 2 << 20 is 2,097,152, so the surrogate pair occupies units 2,097,151 and 2,097,152. Likewise
  // the CR LF above sits at units 1,048,575 and 1,048,576.
  text.replace((2 << 20) - 1, 2, QStringLiteral("\U0001F600"));
  QString expected = text;
  expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // For add, the caret sits between 'a' and 'b', so the file's text is expected between them.
  if (add) expected = u'a' + expected + u'b';
  f.form.Tx->setPlainText(QStringLiteral("ab"));
  Select(*f.form.Tx, 1, 1);
  // The reader hands back the text directly, so no file of that name is needed.
  f.form.TextFiles->Reader = [&](const QString&) -> text_files::ReadResult { return {text, {}}; };
  f.platform.dialog.answers = {f.Path("big.txt")};
  int midway = 0;
  QTimer probe;
  // An interval of 0 fires whenever the event loop is free. Each tick that sees the document more
  // than 10 characters long but still over 1,048,576 characters short of full counts as a midway
  // view.
  probe.setInterval(0);
  connect(&probe, &QTimer::timeout, [&] {
    const int n = f.form.Tx->document()->characterCount();
    midway += n > 10 && n < expected.size() - (1 << 20);
  });
  probe.start();

  add ? f.form.mnFA_Click() : f.form.mnFO_Click();
  probe.stop();
  // At least one midway tick shows that events were handled between pieces.
  QVERIFY(midway > 0);
  QCOMPARE(BoxText(f.form).size(), expected.size());
  // The sizes were compared first, so a length mismatch is reported as a number. The contents are
  // then checked with a plain equality.
  QVERIFY(BoxText(f.form) == expected);
  f.form.Tx->undo();
  // A single undo removes every piece, bringing back the box's "ab".
  QCOMPARE(BoxText(f.form), QStringLiteral("ab"));
}

// Creates the application object the widgets need. The .moc include follows because the Q_OBJECT
// class is declared in this file.
QTEST_MAIN(TestTextFiles)
#include "test_text_files.moc"
