// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt_platform.h"

#include "clipboard/for_window_system.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>

#include <utility>

namespace {
const QString kCaption = QStringLiteral("Taltrove");

// Qt's file dialog, made to close its name completion list before it answers.
// Were the list still holding the keyboard when a confirmation opens or the
// window manager hands the focus back to the main window, Qt would lose track
// of which window is active. A list that opens once the dialog has gone (when
// a folder finishes loading) is closed right away for the same reason.
class FileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void accept() override {
    CloseCompletions();
    QFileDialog::accept();
  }

  void done(int result) override {
    CloseCompletions();
    QFileDialog::done(result);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !isVisible() && watched->isWidgetType())
      QMetaObject::invokeMethod(static_cast<QWidget*>(watched), &QWidget::hide, Qt::QueuedConnection);
    return QFileDialog::eventFilter(watched, event);
  }

 private:
  void CloseCompletions() {
    for (QCompleter* completer : findChildren<QCompleter*>()) {
      QWidget* list = completer->popup();
      list->installEventFilter(this);
      list->hide();
    }
  }
};

}  // namespace

QtDialog::QtDialog() = default;
QtDialog::~QtDialog() { delete dialog_.data(); }

QFileDialog& QtDialog::Prepare(QWidget* parent) {
  if (!dialog_) {
    // Qt's own dialog: the same keyboard and the same confirmations on every desktop.
    dialog_ = new FileDialog(parent);
    dialog_->setOption(QFileDialog::DontUseNativeDialog);
  }
  dialog_->setParent(parent, dialog_->windowFlags());
  dialog_->setOption(QFileDialog::ReadOnly, false);
  return *dialog_;
}

bool QtDialog::ShowOpen(QWidget* parent) {
  QFileDialog& d = Prepare(parent);
  d.setAcceptMode(QFileDialog::AcceptOpen);
  d.setFileMode((Flags & FileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
  FileName = d.selectedFiles().constFirst();
  return true;
}

bool QtDialog::ShowSave(QWidget* parent) {
  QFileDialog& d = Prepare(parent);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setFileMode(QFileDialog::AnyFile);
  d.setOption(QFileDialog::DontConfirmOverwrite, !(Flags & OverwritePrompt));
  for (;;) {
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    const QString name = d.selectedFiles().constFirst();
    if ((Flags & CreatePrompt) && !QFileInfo::exists(name)) {
      const auto answer = QMessageBox::question(
          &d, d.windowTitle(),
          QStringLiteral("%1 は存在しません。\nファイルを作成しますか?").arg(QFileInfo(name).fileName()));
      if (answer != QMessageBox::Yes) continue;  // back to the dialog, as the user expects
    }
    FileName = name;
    return true;
  }
}

QtPlatform::QtPlatform() : QtPlatform(clipboard::ForWindowSystem()) {}

QtPlatform::QtPlatform(std::unique_ptr<clipboard::DesktopClipboard> clipboard) : clipboard_(std::move(clipboard)) {}

QtPlatform::~QtPlatform() = default;

bool QtPlatform::IsActiveWindow(const QWidget* window) { return QApplication::activeWindow() == window; }

ScreenInfo QtPlatform::PrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  return {screen->geometry().size(), screen->logicalDotsPerInch()};
}

void QtPlatform::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, kCaption, text);
}

bool QtPlatform::Confirm(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, kCaption, text) == QMessageBox::Yes;
}
