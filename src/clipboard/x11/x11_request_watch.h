// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Within the X11 clipboard: sees the requests other X11 clients send for
// the CLIPBOARD selection while the program owns it, on Qt's own connection
// and before Qt answers them; Qt still answers every one. Each request
// carries the asking client and the client of the active window
// (_NET_ACTIVE_WINDOW) when it came, their processes where the server tells
// them (the X-Resource extension), and whether the target asks for the text.

#include "clipboard/paste_request.h"

#include <QByteArray>

#include <QAbstractNativeEventFilter>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct xcb_connection_t;

class X11RequestWatch : public QAbstractNativeEventFilter {
 public:
  // nullptr unless the application runs on X11. `recorded` runs after each
  // request it records, before Qt answers the request.
  static std::unique_ptr<X11RequestWatch> Install(std::function<void()> recorded = {});
  ~X11RequestWatch() override;
  X11RequestWatch(const X11RequestWatch&) = delete;
  X11RequestWatch& operator=(const X11RequestWatch&) = delete;

  // The requests seen since the last call, oldest first.
  std::vector<clipboard::PasteRequest> Take();

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  X11RequestWatch(xcb_connection_t* connection, quint32 clipboard, quint32 activeWindow, bool resources,
                  std::function<void()> recorded);
  QByteArray AtomName(quint32 atom);
  quint32 ActiveWindow();  // 0 when no window manager names one
  quint32 ProcessOf(quint32 window);  // of the window's client; 0 when not known
  void Forget(quint32 window);

  xcb_connection_t* connection_;
  quint32 clipboard_;
  quint32 activeWindow_;  // the _NET_ACTIVE_WINDOW atom
  quint32 root_ = 0;
  quint32 ownIdBase_, ownIdMask_;  // window ids of this program's own connection
  quint32 ownProcess_;  // 0 when not known
  bool resources_;  // the server has X-Resource 1.2, which tells a client's process
  std::unordered_map<quint32, QByteArray> names_;
  std::unordered_map<quint32, quint32> processes_;  // by client; 0: the server does not know
  std::vector<clipboard::PasteRequest> seen_;
  std::function<void()> recorded_;
};
