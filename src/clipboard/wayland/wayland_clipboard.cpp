// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/wayland/wayland_clipboard.h"

#include "clipboard/clipboard_keeper.h"
#include "clipboard/wayland/data_control_client.h"
#include "clipboard/wayland/wayland_clipboard_reader.h"

#include <QClipboard>
#include <QGuiApplication>

#include <utility>

namespace wayland {
WaylandClipboard::WaylandClipboard(std::unique_ptr<DataControlClient> client, QObject* parent)
    : QtClipboard({}, parent),
      client_(std::move(client)),
      reader_(std::make_unique<WaylandClipboardReader>(*client_)) {}

WaylandClipboard::~WaylandClipboard() = default;

bool WaylandClipboard::Write(const QString& text) {
  // Through data control the send works without the keyboard focus too: on the
  // tick after the window went inactive, and at exit. Once the connection is
  // lost, Qt's clipboard is what is left.
  if (client_->IsRunning()) return client_->SetText(text);
  return QtClipboard::Write(text);
}

ClipboardReader& WaylandClipboard::Watch() { return *reader_; }

QString WaylandClipboard::WatchUnavailable() {
  return client_->IsRunning() ? QString() : DataControlClient::ConnectionLost();
}

std::vector<clipboard::PasteRequest> WaylandClipboard::TakeRequests() {
  // Watching starts with the first call; until then nothing asks.
  if (!requestsTaken_) {
    requestsTaken_ = true;
    // Data control tells neither who asks nor when by the asker's clock; our
    // source offers text only, so every request it passes on is for the text.
    connect(client_.get(), &DataControlClient::OwnTextRequested, this, [this] {
      clipboard::PasteRequest request;
      request.at = NowMs();
      request.text = true;
      requests_.push_back(request);
      if (recorded_) recorded_();
    });
  }
  return std::exchange(requests_, {});
}

void WaylandClipboard::Keep() {
  bool kept = false;  // by the keeper, which Qt must not take the clipboard back from
  if (client_->IsRunning()) {
    // Our latest send while it is still the clipboard's; else a copy made in
    // the box, which Qt offers itself.
    QClipboard* clipboard = QGuiApplication::clipboard();
    std::optional<QByteArray> text = client_->OwnedText(clipboard::kKeeperDeadline);
    if (!text && clipboard->ownsClipboard()) text = clipboard->text(QClipboard::Clipboard).toUtf8();
    const QString keeper = clipboard::ClipboardKeeperPath();
    kept = text && !keeper.isEmpty() &&
           clipboard::StartClipboardKeeper(keeper, *text, clipboard::kKeeperDeadline, clipboard::KeeperSession::Wayland);
  }
  LetGo(kept);
}

}  // namespace wayland
