// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/x11/x11_clipboard.h"

#include "clipboard/clipboard_keeper.h"
#include "clipboard/x11/x11_clipboard_probe.h"
#include "clipboard/x11/x11_clipboard_reader.h"
#include "clipboard/x11/x11_request_watch.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>


namespace clipboard {
X11Clipboard::X11Clipboard(QObject* parent) : QtClipboard({}, parent) {}

X11Clipboard::~X11Clipboard() = default;

bool X11Clipboard::Write(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(text, QClipboard::Clipboard);
  // A write that did not make us the owner failed.
  return clipboard->ownsClipboard();
}

X11ClipboardReader* X11Clipboard::reader() {
  // Made on first use: most runs never watch nor paste.
  if (!readerTried_) {
    readerTried_ = true;
    reader_ = X11ClipboardReader::ForApplication();
    if (reader_) connect(reader_.get(), &X11ClipboardReader::ReadDone, this, &DesktopClipboard::ReadDone);
  }
  return reader_.get();
}

ClipboardReader& X11Clipboard::Watch() {
  if (X11ClipboardReader* watch = reader()) return *watch;
  return noReader_;
}

std::optional<QString> X11Clipboard::Read() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Connected on the first read: only the watch reads, and most runs never do.
  if (!probeTried_) {
    probeTried_ = true;
    probe_ = X11ClipboardProbe::Connect();
  }
  if (probe_ && !clipboard->ownsClipboard() && !probe_->OwnerAnswers()) return std::nullopt;
  return clipboard->text(QClipboard::Clipboard);
}

bool X11Clipboard::CanReadOnce() { return reader() != nullptr; }

void X11Clipboard::ReadOnce() {
  if (X11ClipboardReader* paste = reader())
    paste->ReadOnce();
  else
    emit ReadDone(false, QString());
}

std::vector<PasteRequest> X11Clipboard::TakeRequests() {
  // Watching starts with the first call; until then nothing asks.
  if (!requestWatchTried_) {
    requestWatchTried_ = true;
    requestWatch_ = X11RequestWatch::Install([this] {
      if (recorded_) recorded_();
    });
  }
  return requestWatch_ ? requestWatch_->Take() : std::vector<PasteRequest>{};
}

void X11Clipboard::Keep() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  bool kept = false;  // by the keeper, which Qt must not take the clipboard back from
  if (clipboard->ownsClipboard()) {
    const QString keeper = ClipboardKeeperPath();
    kept = !keeper.isEmpty() &&
           StartClipboardKeeper(keeper, clipboard->text(QClipboard::Clipboard).toUtf8(), kKeeperDeadline);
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
  LetGo(kept);
}

}  // namespace clipboard
