// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One panel of the status bar: a sunken frame showing its text on one line.
// text() returns exactly what was set, line breaks included; only the
// display folds them, so the bar keeps its height.
// Assistive technology reads the shown line as the panel's name, and hears
// of it once for each change of that line; a pressable panel offers a press
// action that does what a click does.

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
  // The line shown, as a screen reader reads it.
  const QString& shownText() const { return shown_; }
  // Clicks arrive as clicked() whether or not the panel is enabled: a greyed
  // panel still takes them. Pressable also offers them to assistive technology.
  void setPressable(bool pressable) { pressable_ = pressable; }
  bool isPressable() const { return pressable_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void clicked();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QString shown_;
  int width_ = -1;
  bool pressable_ = false;
};
