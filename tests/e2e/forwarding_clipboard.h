// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A desktop clipboard that hands every call on to the real one, for tests
// that count or note some of them by overriding those alone.

#include "clipboard/desktop_clipboard.h"

#include <memory>
#include <utility>

namespace e2e {

class ForwardingClipboard : public clipboard::DesktopClipboard {
 public:
  explicit ForwardingClipboard(std::unique_ptr<clipboard::DesktopClipboard> inner) : inner_(std::move(inner)) {
    connect(inner_.get(), &DesktopClipboard::ReadDone, this, &DesktopClipboard::ReadDone);
  }
  bool Write(const QString& text) override { return inner_->Write(text); }
  ClipboardReader& Watch() override { return inner_->Watch(); }
  std::optional<QString> Read() override { return inner_->Read(); }
  QString WatchUnavailable() override { return inner_->WatchUnavailable(); }
  bool CanReadOnce() override { return inner_->CanReadOnce(); }
  void ReadOnce() override { inner_->ReadOnce(); }
  std::vector<clipboard::PasteRequest> TakeRequests() override { return inner_->TakeRequests(); }
  void NotifyRequests(std::function<void()> recorded) override { inner_->NotifyRequests(std::move(recorded)); }
  qint64 NowMs() override { return inner_->NowMs(); }
  void Keep() override { inner_->Keep(); }

 private:
  std::unique_ptr<clipboard::DesktopClipboard> inner_;
};

}  // namespace e2e
