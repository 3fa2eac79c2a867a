// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window/status_panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

// Every line break becomes a space, so "a\r\nb" shows as "a b" and the panel keeps one line's
// height.
QString OneLine(const QString& text) {
  QString line = text;
  // The CR LF pair is replaced first; replacing CR and LF one at a time would turn it into two
  // spaces.
  line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  line.replace(u'\r', u' ').replace(u'\n', u' ').replace(QChar::ParagraphSeparator, u' ');
  return line;
}

// A status bar shows a line's beginning; a megabyte-long one is not laid out whole.
QString Shown(const QString& text) { return OneLine(text.left(1024)); }

// Read as a label in the status bar, named by what it shows, rather than as
// an empty frame.
class StatusPanelAccessible : public QAccessibleWidget {
 public:
  explicit StatusPanelAccessible(StatusPanel* panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return panel()->shownText();
    return QAccessibleWidget::text(t);
  }

  // The press action is put in front, so for a pressable panel it comes first, ahead of the
  // widget's own actions.
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (panel()->isPressable()) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& action) override {
    // Greyed or not, as a click.
    if (action == pressAction() && panel()->isPressable())
      emit panel()->clicked();
    else
      QAccessibleWidget::doAction(action);
  }

 private:
  // The factory creates this interface only for StatusPanel objects, so the widget is always a
  // StatusPanel.
  StatusPanel* panel() const { return static_cast<StatusPanel*>(widget()); }
};

// Any other class or object gets nullptr, which leaves its accessible interface to Qt's other
// factories and defaults.
QAccessibleInterface* CreateAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("StatusPanel") && object && object->isWidgetType())
    return new StatusPanelAccessible(static_cast<StatusPanel*>(object));
  return nullptr;
}

}  // namespace

StatusPanel::StatusPanel(const QString& text, QWidget* parent) : QFrame(parent), text_(text), shown_(Shown(text)) {
  // A function-local static runs the lambda only once, so the factory is installed by the first
  // panel however many are made.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(&CreateAccessible);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
}

void StatusPanel::setText(const QString& text) {
  if (text.size() == text_.size() && text == text_) return;
  text_ = text;
  const QString shown = Shown(text);
  // A change past the first 1024 characters, or only in the kind of line break, leaves the shown
  // line equal, so there is no repaint and no NameChanged event.
  if (shown == shown_) return;
  shown_ = shown;
  update();
  QAccessibleEvent changed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&changed);
}

bool StatusPanel::event(QEvent* event) {
  // Ahead of QWidget's own handling, which drops mouse events on a disabled widget.
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      mouse->accept();
      // clicked() fires only on a release inside the panel, so pressing and dragging off it
      // cancels the click.
      if (event->type() == QEvent::MouseButtonRelease && rect().contains(mouse->position().toPoint())) emit clicked();
      return true;
    }
  }
  return QFrame::event(event);
}

// The width serves as both size hint and maximum: the layout may shrink the panel but never widen
// it past this.
void StatusPanel::setPanelWidth(int width) {
  width_ = width;
  setMaximumWidth(width);
  updateGeometry();
}

QSize StatusPanel::sizeHint() const {
  // Both frame sides plus 2 px of padding on each side, matching the area paintEvent draws into.
  const int margin = 2 * frameWidth() + 4;
  const int natural = fontMetrics().horizontalAdvance(shown_) + margin;
  // width_ stays -1 until setPanelWidth, so until then the hint is the text's natural width.
  return {width_ >= 0 ? width_ : natural, fontMetrics().height() + margin};
}

// A zero minimum width lets the status bar squeeze the panel down to nothing, while its height
// stays one text line.
QSize StatusPanel::minimumSizeHint() const { return {0, sizeHint().height()}; }

void StatusPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  QPainter painter(this);
  const QRect area = contentsRect().adjusted(2, 0, -2, 0);
  // Text wider than the area is cut at the right with an ellipsis.
  const QString elided = fontMetrics().elidedText(shown_, Qt::ElideRight, area.width());
  style()->drawItemText(&painter, area, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), elided,
                        QPalette::WindowText);
}
