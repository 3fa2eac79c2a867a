// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Busy while a file command or a large text's way into the box runs. Those
// hand control back to the event loop so the window paints, but the
// exchange's tick waits meanwhile, as it would for a command that never let
// go: nothing is collected into a text about to be replaced, nor a
// half-loaded line sent. Taken for a scope; holds nest, and the last one's end
// releases it.

class BusyHold {
 public:
  BusyHold() = default;
  BusyHold(const BusyHold&) = delete;
  BusyHold& operator=(const BusyHold&) = delete;

  bool Held() const { return count_ > 0; }

  // Held from here to the end of the scope; a null hold holds nothing.
  class Scope {
   public:
    explicit Scope(BusyHold* hold) : hold_(hold) {
      if (hold_) ++hold_->count_;
    }
    ~Scope() {
      if (hold_) --hold_->count_;
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    BusyHold* hold_;
  };

 private:
  int count_ = 0;
};
