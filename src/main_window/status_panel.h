// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One panel of the status bar: a sunken frame showing its text on one line.
// text() returns exactly what was set, line breaks included; only the
// display folds them, so the bar keeps its height.

#include <QFrame>
#include <QString>

class StatusPanel : public QFrame {
  Q_OBJECT

 public:
  explicit StatusPanel(const QString& text, QWidget* parent = nullptr);
  const QString& text() const { return text_; }
  void setText(const QString& text);
  // The width the panel asks for; it may be squeezed below it, never grows past it.
  void setPanelWidth(int width);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QString shown_;
  int width_ = -1;
};
