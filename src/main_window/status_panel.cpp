// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window/status_panel.h"

#include <QPainter>
#include <QStyle>

namespace {

QString OneLine(const QString& text) {
  QString line = text;
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  line.replace(u'\r', u' ').replace(u'\n', u' ').replace(QChar::ParagraphSeparator, u' ');
  return line;
}

}  // namespace

StatusPanel::StatusPanel(const QString& text, QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setText(text);
}

void StatusPanel::setText(const QString& text) {
  if (text.size() == text_.size() && text == text_) return;
  text_ = text;
  // A status bar shows a line's beginning; a megabyte-long one is not laid out whole.
  shown_ = OneLine(text.left(1024));
  update();
}

void StatusPanel::setPanelWidth(int width) {
  width_ = width;
  setMaximumWidth(width);
  updateGeometry();
}

QSize StatusPanel::sizeHint() const {
  const int margin = 2 * frameWidth() + 4;
  const int natural = fontMetrics().horizontalAdvance(shown_) + margin;
  return {width_ >= 0 ? width_ : natural, fontMetrics().height() + margin};
}

QSize StatusPanel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void StatusPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QRect area = contentsRect().adjusted(2, 0, -2, 0);
  const QString elided = fontMetrics().elidedText(shown_, Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), elided,
                        QPalette::WindowText);
}
