// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decides the main window's width from the column count and the window
// system's reports. Pure: no widget, no clock.
//
// Widths are the client width in device-independent pixels: the frame is the
// window manager's and whatever it is, the client width alone decides how many
// cells the text box shows. The outer width is the client width plus the frame.
//
// The window system's answer to a request is the first size report after a
// request actually went out; any other report is the user's resize.

#include <QMargins>
#include <QtGlobal>

#include <optional>

namespace layout {

enum class WindowState { Normal, Maximized, Minimized };

// What the text box needs around its text, and its cell.
struct BoxMetrics {
  double cellPx = 6.0;  // one half-width cell
  int chromePx = 24;    // client width the text never gets: box frame, scroll bar, document margins
  // At a fractional scale the toolkit maps a width to device pixels edge by
  // edge, and the width reported back may be a pixel off the one asked for.
  int roundingPx = 0;
};

class WindowSizer {
 public:
  // Beyond the last cell, so rounding in the text layout never costs a cell.
  static constexpr int kSlackPx = 2;
  // A relayout after this many refusals in a row keeps what was granted.
  static constexpr int kRefusalsBeforeGivingIn = 2;

  void SetMetrics(BoxMetrics metrics) { metrics_ = metrics; }
  const BoxMetrics& Metrics() const { return metrics_; }

  // Client width that shows exactly `columns` cells. Widths within
  // roundingPx of it show them too (the slack covers that) and count as it.
  int WidthFor(int columns) const;
  bool OnGrid(int clientWidth, int columns) const;
  // Columns a client width snaps to: the widest grid width at or below it.
  int ColumnsAtOrBelow(int clientWidth) const;
  // Whole cells a client width shows.
  int CellsShown(int clientWidth) const;

  struct Layout {
    qint16 columns = 0;
    std::optional<int> ask;  // client width to request
    bool restore = false;    // leave the maximised state first
    bool normal = false;     // the window's size is the program's to set
  };
  // SetColumns: `n` 0 takes the count from the window. `toolkitState` is the
  // state the toolkit believes in, which runs ahead of the window system's
  // report when the program itself changes it; either one being special
  // counts. nullopt while minimised: nothing changes.
  std::optional<Layout> Request(int n, int clientWidth, WindowState toolkitState);
  // The request for `clientWidth` went out to the window system.
  void Asked(int clientWidth);

  struct Action {
    bool relayout = false;
    int columns = 0;  // for SetColumns; 0 takes them from the window
  };
  // The window system reported the client width, or the window state. A
  // relayout is to run once the reports at hand have all been taken in: a
  // window manager may report a restore's state and size in either order.
  Action SizeReported(int clientWidth);
  Action StateReported(WindowState state);

  // The frame as the window manager reports it (it may come late and change
  // with a theme). True the first time a frame shows up: the window is then
  // centred again for its outer size.
  bool FrameReported(QMargins frame);
  QMargins Frame() const { return frame_; }
  int OuterWidth(int clientWidth) const { return clientWidth + frame_.left() + frame_.right(); }

  bool AwaitingAnswer() const { return pending_.has_value(); }

 private:
  Action Restored();

  struct Refusal {
    int asked = 0;
    int granted = 0;
  };

  BoxMetrics metrics_;
  std::optional<int> pending_;      // asked, not yet answered
  std::optional<Refusal> refused_;  // the last refusal, until a request succeeds or the user resizes
  int refusalsInARow_ = 0;
  std::optional<int> lastWidth_;    // last reported client width
  WindowState state_ = WindowState::Normal;
  std::optional<qint16> wanted_;    // columns to apply once the window is restored
  int maximisedWidth_ = 0;
  bool restoring_ = false;          // restored; the restored size not reported yet
  QMargins frame_;
  bool framed_ = false;
};

}  // namespace layout
