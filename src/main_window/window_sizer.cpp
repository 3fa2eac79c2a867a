// SPDX-License-Identifier: GPL-3.0-or-later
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

std::optional<WindowSizer::Layout> WindowSizer::Request(int n, int clientWidth, WindowState toolkitState) {
  const auto either = [&](WindowState special) { return state_ == special || toolkitState == special; };
  if (either(WindowState::Minimized)) return std::nullopt;
  Layout out;
  // Until a restore's size is reported the width is still the maximised one.
  if (either(WindowState::Maximized) || restoring_) {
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
      out.normal = true;
      return out;
    }
  }
  out.columns = ClampColumns(n);
  out.normal = true;
  if (!OnGrid(clientWidth, out.columns)) out.ask = WidthFor(out.columns);
  return out;
}

void WindowSizer::Asked(int clientWidth) { pending_ = clientWidth; }

WindowSizer::Action WindowSizer::StateReported(WindowState state) {
  const WindowState before = state_;
  state_ = state;
  if (state == WindowState::Minimized) return {};
  refused_.reset();
  refusalsInARow_ = 0;
  if (state == WindowState::Maximized) {
    if (before != WindowState::Maximized) maximisedWidth_ = lastWidth_.value_or(0);
    restoring_ = false;
    return {true, 0};
  }
  if (before == WindowState::Maximized && !(lastWidth_ && *lastWidth_ < maximisedWidth_)) {
    // Restored, and the restored size is yet to come: lay out with that.
    restoring_ = true;
    return {};
  }
  return Restored();
}

WindowSizer::Action WindowSizer::Restored() {
  restoring_ = false;
  pending_.reset();
  if (wanted_) {
    // A width chosen while maximised.
    const qint16 columns = *wanted_;
    wanted_.reset();
    return {true, columns};
  }
  return {true, 0};
}

WindowSizer::Action WindowSizer::SizeReported(int clientWidth) {
  if (state_ == WindowState::Minimized) return {};
  const bool changed = !lastWidth_ || clientWidth != *lastWidth_;
  lastWidth_ = clientWidth;
  if (state_ == WindowState::Maximized) {
    // Maximising widens: the widest width seen is the maximised one. A
    // narrower one is the restore, reported before its state.
    maximisedWidth_ = std::max(maximisedWidth_, clientWidth);
    return {true, 0};
  }
  if (restoring_ || wanted_) return Restored();
  if (pending_) {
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
  if (changed) {
    // The user's resize.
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
