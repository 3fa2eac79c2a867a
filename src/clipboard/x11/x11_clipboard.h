// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clipboard on X11: Qt's QClipboard for writing, a reader of its own for
// the watch and for pastes into the box, a probe that keeps the tick's read
// from waiting on a silent owner, the requests of other programs' pastes as
// Qt receives them, and the keeper at exit.

#include "clipboard/fallback/qt_clipboard.h"

#include <memory>

class X11ClipboardProbe;
class X11ClipboardReader;
class X11RequestWatch;

namespace clipboard {

class X11Clipboard : public QtClipboard {
  Q_OBJECT

 public:
  explicit X11Clipboard(QObject* parent = nullptr);
  ~X11Clipboard() override;
  bool Write(const QString& text) override;
  ClipboardReader& Watch() override;
  std::optional<QString> Read() override;
  bool CanReadOnce() override;
  void ReadOnce() override;
  std::vector<PasteRequest> TakeRequests() override;
  void NotifyRequests(std::function<void()> recorded) override { recorded_ = std::move(recorded); }
  void Keep() override;

 private:
  X11ClipboardReader* reader();

  std::unique_ptr<X11ClipboardProbe> probe_;
  bool probeTried_ = false;
  std::unique_ptr<X11ClipboardReader> reader_;
  bool readerTried_ = false;
  NoClipboardReader noReader_;
  std::unique_ptr<X11RequestWatch> requestWatch_;
  bool requestWatchTried_ = false;
  std::function<void()> recorded_;
};

}  // namespace clipboard
