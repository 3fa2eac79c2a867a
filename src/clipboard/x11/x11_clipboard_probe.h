// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tells, without blocking the window, whether the program that owns the X11
// CLIPBOARD selection answers requests. Qt's own read waits up to 15 s for
// an owner that never answers, on every call; this asks for TARGETS on a
// connection of its own and waits at most a short deadline, once per owner.

#include <chrono>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

class X11ClipboardProbe {
 public:
  // nullptr when there is no X display to talk to.
  static std::unique_ptr<X11ClipboardProbe> Connect(std::chrono::milliseconds deadline = std::chrono::milliseconds(50));
  ~X11ClipboardProbe();
  X11ClipboardProbe(const X11ClipboardProbe&) = delete;
  X11ClipboardProbe& operator=(const X11ClipboardProbe&) = delete;

  // True when a read would be answered promptly: no owner, or an owner that
  // answered a TARGETS request. An owner that missed the deadline is asked
  // once; later calls only check, without waiting, whether it has answered
  // since, until another window takes the clipboard.
  bool OwnerAnswers();

 private:
  X11ClipboardProbe(xcb_connection_t* connection, uint32_t window, uint32_t clipboard, uint32_t targets,
                    uint32_t property, std::chrono::milliseconds deadline);
  void SendRequest();
  bool AnswerArrived(int waitMs);

  xcb_connection_t* connection_;
  uint32_t window_;
  uint32_t clipboard_;
  uint32_t targets_;
  uint32_t property_;
  std::chrono::milliseconds deadline_;
  uint32_t silentOwner_ = 0;  // owner whose answer is still outstanding
};
