// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The longest time the window's event loop went without serving a 5 ms timer:
// what a user sees as a freeze while something runs.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class StallMeter {
 public:
  StallMeter() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Mark(); });
  }

  // Starts a measurement afresh.
  void Start() {
    clock_.start();
    last_ = 0;
    longest_ = 0;
    timer_.start();
  }
  // The longest gap so far, counting the one still open.
  qint64 Longest() {
    Mark();
    return longest_;
  }
  // Ends the measurement; the longest gap in ms.
  qint64 Stop() {
    timer_.stop();
    return Longest();
  }
  // Since Start, in ms.
  qint64 Elapsed() const { return clock_.elapsed(); }

 private:
  void Mark() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }

  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};
