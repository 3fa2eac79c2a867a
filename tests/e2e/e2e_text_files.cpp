// SPDX-License-Identifier: GPL-3.0-or-later
// Open, add and save through Qt's real file dialogs, driven by the real
// keyboard in a real X session; the bytes on disk are the proof.

#include "common/appearance.h"
#include "file_support.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "x11_session.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using file_support::BoxText;
using file_support::Read;
using file_support::Write;

bool IsMessageBox(QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }

// The name field of a file dialog that has it focused, or null.
QLineEdit* FocusedNameField(QWidget* w) {
  if (!qobject_cast<QFileDialog*>(w)) return nullptr;
  auto* field = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  return field && field->hasFocus() ? field : nullptr;
}

// Answers the modal dialogs a command opens, step by step, each once the
// active dialog is ready for it. The command's dialog runs its own event
// loop, so the answers come from a timer inside it; the keys go out through
// xdotool without waiting, as an answer may open another modal dialog.
class DialogScript {
 public:
  struct Step {
    std::function<bool(QWidget*)> ready;  // given the active modal dialog
    QStringList xdotool;                  // one xdotool command line
    bool untilGone = false;               // sent again while the dialog stays
  };

  explicit DialogScript(QList<Step> steps) : steps_(std::move(steps)) {
    deadline_.start();
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    timer_.start();
  }
  bool Done() const { return steps_.isEmpty(); }
  bool TimedOut() const { return timedOut_; }

 private:
  void Tick() {
    if (steps_.isEmpty() || xdotool_.state() != QProcess::NotRunning) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (deadline_.hasExpired(20000)) {
      // Unwinds the command's dialogs so that the test fails instead of hanging.
      timedOut_ = true;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    Step& step = steps_.first();
    if (step.untilGone && target_) {
      if (modal != target_ || !target_->isVisible()) {
        steps_.removeFirst();
        target_ = nullptr;
        return;
      }
      if (!sent_.hasExpired(1500)) return;  // taken or not, it is still on its way
    }
    if (!modal || QApplication::activeWindow() != modal || !step.ready(modal)) return;
    xdotool_.start(QStringLiteral("xdotool"), step.xdotool);
    if (step.untilGone) {
      target_ = modal;
      sent_.start();
    } else {
      steps_.removeFirst();
    }
  }

  QList<Step> steps_;
  QTimer timer_;
  QProcess xdotool_;
  QElapsedTimer deadline_;
  QElapsedTimer sent_;
  QPointer<QWidget> target_;
  bool timedOut_ = false;
};

// Types `path` over whatever the name field holds, then presses Return until
// the dialog takes the name: while the completion list is open, Return only
// closes the list, as it does for a user.
QList<DialogScript::Step> TypeName(const QString& path) {
  return {
      {[](QWidget* w) { return FocusedNameField(w) != nullptr; },
       {QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("type"), QStringLiteral("--delay"),
        QStringLiteral("20"), path}},
      {[path](QWidget* w) {
         QLineEdit* field = FocusedNameField(w);
         return field && field->text() == path;
       },
       {QStringLiteral("key"), QStringLiteral("Return")},
       true},
  };
}

// "Yes" in the confirmation, by its mnemonic.
DialogScript::Step AnswerYes() { return {IsMessageBox, {QStringLiteral("key"), QStringLiteral("y")}}; }

}  // namespace

class E2eTextFiles : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase() {
    form_.reset();
    platform_.reset();
  }
  void openAddUndoSaveWithRealDialogs();

 private:
  // Keys for the text box, once the main window has the keyboard back.
  bool Press(const QString& keys);
  // Presses `shortcut` in the main window and lets `script` answer the dialogs.
  bool Command(const QString& shortcut, QList<DialogScript::Step> steps, const std::function<bool()>& finished);

  std::unique_ptr<QtPlatform> platform_;
  std::unique_ptr<MainForm> form_;
  QTemporaryDir dir_;
};

void E2eTextFiles::initTestCase() {
  QVERIFY(dir_.isValid());
  common::SetUpApplication();
  platform_ = std::make_unique<QtPlatform>();
  form_ = std::make_unique<MainForm>(*platform_);
  QVERIFY(e2e::ShowActive(*form_));
  form_->Tx->setFocus();
}

bool E2eTextFiles::Press(const QString& keys) {
  if (!e2e::Activate(*form_)) return false;
  form_->Tx->setFocus();
  e2e::Key(keys);
  return true;
}

bool E2eTextFiles::Command(const QString& shortcut, QList<DialogScript::Step> steps,
                           const std::function<bool()>& finished) {
  DialogScript script(std::move(steps));
  if (!Press(shortcut)) return false;
  const bool ok = QTest::qWaitFor(
      [&] { return script.TimedOut() || (script.Done() && !QApplication::activeModalWidget() && finished()); }, 30000);
  if (!ok || script.TimedOut()) {
    qWarning("%s: %s", qPrintable(shortcut), script.Done() ? "dialogs answered, result missing" : "dialogs not answered");
    return false;
  }
  return true;
}

void E2eTextFiles::openAddUndoSaveWithRealDialogs() {
  MainForm& form = *form_;
  const QString first = dir_.filePath(QStringLiteral("first.txt"));
  const QString second = dir_.filePath(QStringLiteral("second.txt"));
  const QString saved = dir_.filePath(QStringLiteral("saved.txt"));
  // あい / abc / ① ; then XY and ソ (its trail byte is a backslash).
  QVERIFY(Write(first, QByteArray::fromHex("82a082a2") + "\r\nabc\r\n" + QByteArray::fromHex("8740")));
  QVERIFY(Write(second, "XY" + QByteArray::fromHex("835c")));
  const QString opened = QStringLiteral("あい\nabc\n①");
  const QString added = QStringLiteral("あいXYソ\nabc\n①");

  QVERIFY(Command(QStringLiteral("ctrl+o"), TypeName(first), [&] { return BoxText(form) == opened; }));
  QCOMPARE(form.Tx->textCursor().position(), 0);

  // At the end of the first line.
  QVERIFY(Press(QStringLiteral("End")));
  QVERIFY(QTest::qWaitFor([&] { return form.Tx->textCursor().position() == 2; }, 3000));
  QVERIFY(Command(QStringLiteral("ctrl+a"), TypeName(second), [&] { return BoxText(form) == added; }));

  // The add is one step back, the open one more.
  QVERIFY(Press(QStringLiteral("ctrl+z")));
  QVERIFY(QTest::qWaitFor([&] { return BoxText(form) == opened; }, 3000));
  QVERIFY(Press(QStringLiteral("ctrl+z")));
  QVERIFY(QTest::qWaitFor([&] { return BoxText(form).isEmpty(); }, 3000));
  QVERIFY(Command(QStringLiteral("ctrl+o"), TypeName(first), [&] { return BoxText(form) == opened; }));
  QVERIFY(Press(QStringLiteral("End")));
  QVERIFY(QTest::qWaitFor([&] { return form.Tx->textCursor().position() == 2; }, 3000));
  QVERIFY(Command(QStringLiteral("ctrl+a"), TypeName(second), [&] { return BoxText(form) == added; }));

  // A new name: the dialog asks before creating the file.
  const QByteArray addedBytes = QByteArray::fromHex("82a082a25859835c") + "\r\nabc\r\n" + QByteArray::fromHex("8740");
  QVERIFY(Command(QStringLiteral("ctrl+s"), TypeName(saved) << AnswerYes(), [&] { return QFile::exists(saved); }));
  QCOMPARE(Read(saved), addedBytes);

  // The same name again: the dialog asks before replacing it.
  QVERIFY(Press(QStringLiteral("ctrl+End")));
  e2e::Type(QStringLiteral("z"));
  QVERIFY(QTest::qWaitFor([&] { return BoxText(form) == added + u'z'; }, 3000));
  QVERIFY(Command(QStringLiteral("ctrl+s"), TypeName(saved) << AnswerYes(),
                  [&] { return Read(saved) == addedBytes + "z"; }));
}

QTEST_MAIN(E2eTextFiles)
#include "e2e_text_files.moc"
