#include "main_window/window_sizer.h"

#include "main_window/layout.h"

#include <algorithm>
#include <cmath>

namespace layout {

namespace {

// Cell widths come from font metrics in floating point; a width that holds
// n cells to within this much holds them.
constexpr double kEpsilon = 1e-6;

int FloorCells(double px, double cell) {
  if (!(cell > 0) || !(px > 0)) return 0;
  const double cells = std::floor(px / cell + kEpsilon);
  return cells >= kMaxColumns ? kMaxColumns : static_cast<int>(cells);
}

}  // namespace

int WindowSizer::WidthFor(int columns) const {
  return metrics_.chromePx + static_cast<int>(std::ceil(columns * metrics_.cellPx - kEpsilon)) + kSlackPx;
}

bool WindowSizer::OnGrid(int clientWidth, int columns) const {
  return std::abs(clientWidth - WidthFor(columns)) <= metrics_.roundingPx;
}

int WindowSizer::ColumnsAtOrBelow(int clientWidth) const {
  return ClampColumns(
      FloorCells(clientWidth + metrics_.roundingPx - metrics_.chromePx - kSlackPx, metrics_.cellPx));
}

int WindowSizer::CellsShown(int clientWidth) const {
  return ClampColumns(FloorCells(clientWidth - metrics_.chromePx, metrics_.cellPx));
}

std::optional<WindowSizer::Layout> WindowSizer::Request(int n, int clientWidth, WindowState state) {
  if (state == WindowState::Minimized) return std::nullopt;
  Layout out;
  if (state == WindowState::Maximized) {
    if (n != 0) {
      // The width is set once the window system reports the normal state.
      wanted_ = ClampColumns(n);
      out.columns = *wanted_;
      out.restore = true;
      return out;
    }
    // Only the inside follows a maximised width: count what the box shows.
    out.columns = wanted_ ? *wanted_ : ClampColumns(CellsShown(clientWidth));
    return out;
  }
  if (n == 0) {
    n = ColumnsAtOrBelow(clientWidth);
    // The window system would not take the grid width: keep what it granted
    // rather than ask again, and count the cells it shows.
    if (refused_ && clientWidth == refused_->granted &&
        (WidthFor(n) == refused_->asked || refusalsInARow_ >= kRefusalsBeforeGivingIn)) {
      out.columns = ClampColumns(CellsShown(clientWidth));
      return out;
    }
  }
  out.columns = ClampColumns(n);
  if (!OnGrid(clientWidth, out.columns)) out.ask = WidthFor(out.columns);
  return out;
}

void WindowSizer::Asked(int clientWidth) { pending_ = clientWidth; }

WindowSizer::Action WindowSizer::Reported(int clientWidth, WindowState state) {
  const WindowState before = state_;
  state_ = state;
  if (state == WindowState::Minimized) return {};
  if (state == WindowState::Normal && wanted_) {
    // Restored after a width was chosen while maximised: apply it now.
    const qint16 columns = *wanted_;
    wanted_.reset();
    pending_.reset();
    lastWidth_ = clientWidth;
    return {true, columns};
  }
  const bool userResize = !lastWidth_ || clientWidth != *lastWidth_ || state != before;
  lastWidth_ = clientWidth;
  if (pending_ && state == WindowState::Normal) {
    const int asked = *pending_;
    pending_.reset();
    if (std::abs(clientWidth - asked) <= metrics_.roundingPx) {
      refused_.reset();
      refusalsInARow_ = 0;
      return {};
    }
    refused_ = Refusal{asked, clientWidth};
    ++refusalsInARow_;
    return {true, 0};
  }
  pending_.reset();
  if (userResize) {
    refused_.reset();
    refusalsInARow_ = 0;
  }
  // A report of the same width (a height change, a repeat) is laid out too:
  // it asks for nothing unless the width is off the grid.
  return {true, 0};
}

bool WindowSizer::FrameReported(QMargins frame) {
  frame_ = frame;
  if (framed_ || frame.isNull()) return false;
  framed_ = true;
  return true;
}

}  // namespace layout
