// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt_platform.h"

#include "common/clipboard_types.h"
#include "platform/clipboard_keeper.h"
#include "platform/wayland/data_control_client.h"
#include "platform/wayland/wayland_clipboard_reader.h"
#include "platform/x11_clipboard_probe.h"
#include "platform/x11_clipboard_reader.h"
#include "platform/x11_request_watch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QThread>

#include <optional>
#include <utility>

namespace {
const QString kCaption = QStringLiteral("Taltrove");

// The keeper owns the clipboard within a few milliseconds; longer means it is stuck.
constexpr std::chrono::milliseconds kKeeperDeadline{1000};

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

QtPlatform::QtPlatform() = default;

QtPlatform::~QtPlatform() = default;

wayland::DataControlClient* QtPlatform::DataControl() {
  if (!dataControlTried_ && QGuiApplication::platformName() == QLatin1String("wayland")) {
    dataControlTried_ = true;
    auto client = std::make_unique<wayland::DataControlClient>();
    if (client->Start()) {
      // Queued to this thread; each copy arrives once, in order.
      QObject::connect(client.get(), &wayland::DataControlClient::TextCopied, client.get(),
                       [this](const QString& text) { selection_ = text; });
      dataControl_ = std::move(client);
    } else {
      dataControlReason_ = client->Reason();
    }
  }
  return dataControl_ && dataControl_->IsRunning() ? dataControl_.get() : nullptr;
}

QString QtPlatform::WatchUnavailable() {
  if (DataControl() || QGuiApplication::platformName() != QLatin1String("wayland")) return {};
  return dataControlReason_.isEmpty() ? QStringLiteral("Wayland の画面との接続が切れました。") : dataControlReason_;
}

std::optional<QString> QtPlatform::ReadClipboard() {
  // The client's thread has read every change already; the tick takes the latest.
  if (DataControl()) return selection_;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Connected on the first read: only the watch reads, and most runs never do.
  if (!probeTried_ && QGuiApplication::platformName() == QLatin1String("xcb")) {
    probeTried_ = true;
    probe_ = X11ClipboardProbe::Connect();
  }
  if (probe_ && !clipboard->ownsClipboard() && !probe_->OwnerAnswers()) return std::nullopt;
  return clipboard->text(QClipboard::Clipboard);
}

ClipboardReader& QtPlatform::ClipboardWatch() {
  // Made on first use: most runs never watch.
  if (!reader_) {
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
      reader_ = X11ClipboardReader::ForApplication();
    else if (wayland::DataControlClient* client = DataControl())
      reader_ = std::make_unique<wayland::WaylandClipboardReader>(*client);
    else
      reader_ = std::make_unique<NoClipboardReader>(QStringLiteral("この画面では使えません"));
  }
  return *reader_;
}

bool QtPlatform::WriteClipboard(const QString& text) {
  // Through data control the send works without the keyboard focus too: on the
  // tick after the window went inactive, and at exit.
  if (wayland::DataControlClient* client = DataControl()) {
    if (!client->SetText(text)) return false;
    selection_ = text;  // our own offer is not read back
    return true;
  }
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text, QClipboard::Clipboard);
  // Where the platform can tell, a write that did not make us the owner failed.
  return QGuiApplication::platformName() != QLatin1String("xcb") || clipboard->ownsClipboard();
}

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

std::vector<ClipboardRequest> QtPlatform::TakeClipboardRequests() {
  // Watching starts with the first call; until then nothing asks.
  if (!requestWatchTried_) {
    requestWatchTried_ = true;
    if (wayland::DataControlClient* client = DataControl()) {
      // Data control tells neither who asks nor when by the asker's clock; our
      // source offers text only, so every request it passes on is for the text.
      QObject::connect(client, &wayland::DataControlClient::OwnTextRequested, client, [this] {
        waylandRequests_.push_back({QByteArray(clipboard_types::kTextPlainUtf8), 0, 0, NowMs()});
        recorded();
      });
    } else {
      requestWatch_ = X11RequestWatch::Install([this] { recorded(); });
    }
  }
  if (requestWatch_) return requestWatch_->Take();
  return std::exchange(waylandRequests_, {});
}

void QtPlatform::NotifyClipboardRequests(std::function<void()> recorded) { requestRecorded_ = std::move(recorded); }

void QtPlatform::recorded() const {
  if (requestRecorded_) requestRecorded_();
}

void QtPlatform::KeepClipboard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
  bool kept = false;  // by the keeper, which Qt must not take the clipboard back from
  if (wayland::DataControlClient* client = DataControl()) {
    // Our latest send while it is still the clipboard's; else a copy made in
    // the box, which Qt offers itself.
    std::optional<QByteArray> text = client->OwnedText(kKeeperDeadline);
    if (!text && clipboard->ownsClipboard()) text = clipboard->text(QClipboard::Clipboard).toUtf8();
    const QString keeper = platform::ClipboardKeeperPath();
    kept = text && !keeper.isEmpty() &&
           platform::StartClipboardKeeper(keeper, *text, kKeeperDeadline, platform::KeeperSession::Wayland);
  } else if (x11 && clipboard->ownsClipboard()) {
    const QString keeper = platform::ClipboardKeeperPath();
    kept = !keeper.isEmpty() &&
           platform::StartClipboardKeeper(keeper, clipboard->text(QClipboard::Clipboard).toUtf8(), kKeeperDeadline);
    if (kept) {
      // Until Qt has read the server's word that the keeper took the
      // clipboard, it still counts itself the owner, and an owner hands the
      // clipboard to a clipboard manager at exit, waiting up to 5 s for it.
      QElapsedTimer waited;
      waited.start();
      while (clipboard->ownsClipboard() && waited.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (clipboard->ownsClipboard()) QThread::msleep(1);
      }
    }
  }
  // The box's selection (PRIMARY) is let go rather than handed to a
  // clipboard manager, which could hold up the exit for seconds. On Wayland
  // it would go with the program anyway; letting go frees what it held.
  if (clipboard->ownsSelection()) clipboard->clear(QClipboard::Selection);
  // What is left for a clipboard manager (where no keeper took it): the box
  // leaves its context menu's copy as data rendered only when asked for,
  // which needs the text engine, and a manager asking during shutdown would
  // abort the program. The same text as plain text stays available without it.
  for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection}) {
    const bool owned = mode == QClipboard::Clipboard ? !kept && clipboard->ownsClipboard() : clipboard->ownsSelection();
    if (owned) clipboard->setText(clipboard->text(mode), mode);
  }
}
