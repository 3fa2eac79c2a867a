// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told about the main window: the status panels'
// names and roles, their change events (one per real change, none while
// idle), panel 3's press action and the text box's name. Offscreen, with
// accessibility switched on as a screen reader's arrival would, and its
// events caught by an update handler.

#include "common/appearance.h"
#include "fake_platform.h"
#include "main_window/main_form.h"
#include "main_window/status_panel.h"

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAction>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<QObject*, QAccessible::Event>> g_events;

void Record(QAccessibleEvent* event) { g_events.emplace_back(event->object(), event->type()); }

QAccessibleInterface* Accessible(QObject* object) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  if (!iface) qFatal("no accessible interface");
  return iface;
}

// The events each panel raised since the last clear, as "panel: type type; ...".
QString PanelEvents(const MainForm& form) {
  QStringList panels;
  for (int i = 0; i < 3; ++i) {
    QStringList types;
    for (const auto& [object, type] : g_events)
      if (object == form.Panels[i]) types << QString::number(type, 16);
    panels << types.join(u' ');
  }
  return panels.join(QStringLiteral("; "));
}

void PutCaret(QPlainTextEdit* box, int line) {
  QTextCursor cursor(box->document()->findBlockByNumber(line));
  box->setTextCursor(cursor);
}

}  // namespace

class TestAccessibility : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    common::SetUpApplication();
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);  // else no event is raised at all
    QAccessible::installUpdateHandler(&Record);
  }
  void cleanupTestCase() { QAccessible::installUpdateHandler(nullptr); }
  void panelsAreLabelsNamedByWhatTheyShow();
  void panelEvents_data();
  void panelEvents();
  void onlyPanel3OffersPress();
  void textBoxHasAName();
};

void TestAccessibility::panelsAreLabelsNamedByWhatTheyShow() {
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  QAccessibleInterface* bar = Accessible(form.Stb);
  QCOMPARE(bar->role(), QAccessible::StatusBar);
  QCOMPARE(bar->childCount(), 3);
  QStringList descriptions;
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* panel = Accessible(form.Panels[i]);
    QCOMPARE(bar->child(i), panel);
    QCOMPARE(panel->role(), QAccessible::StaticText);
    QVERIFY(!panel->text(QAccessible::Description).isEmpty());
    descriptions << panel->text(QAccessible::Description);
  }
  QCOMPARE(QSet<QString>(descriptions.begin(), descriptions.end()).size(), 3);  // each says what it is
  auto names = [&form] {
    QStringList list;
    for (StatusPanel* panel : form.Panels) list << Accessible(panel)->text(QAccessible::Name);
    return list;
  };
  QCOMPARE(names(), (QStringList{QString(), QStringLiteral("60"), QStringLiteral("CR")}));

  form.Tx->setPlainText(QStringLiteral("あいう\nabc"));
  PutCaret(form.Tx, 1);
  form.Timer_Timer();
  QTest::keyClick(form.Tx, Qt::Key_F8);
  // The sent line as the panel shows it: its break folded into a space.
  QCOMPARE(names(), (QStringList{QStringLiteral("abc "), QStringLiteral("80"), QStringLiteral("CR")}));
  QVERIFY(!Accessible(form.Panels[2])->state().disabled);
  form.mnRC->trigger();
  QVERIFY(Accessible(form.Panels[2])->state().disabled);  // heard as greyed, the line break off
  form.Timer_Timer();
  QCOMPARE(names()[0], QStringLiteral("abc"));
}

void TestAccessibility::panelEvents_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("caretLine");
  QTest::addColumn<QString>("action");
  QTest::addColumn<QString>("events");  // per panel, QAccessible::Event in hex

  const QString name = QString::number(QAccessible::NameChanged, 16);
  const QString state = QString::number(QAccessible::StateChanged, 16);
  QString longText;  // 2,000 lines of 107 characters: 214,000
  for (int i = 0; i < 2000; ++i) longText += QString(106, QChar(u'a' + i % 26)) + u'\n';
  const QString longLine(3000, u'x');

  QTest::newRow("idle with a long text") << longText << 1000 << "idle" << "; ; ";
  QTest::newRow("caret to another line") << "abc\ndef" << 0 << "down" << name + "; ; ";
  QTest::newRow("caret to a line with the same text") << "abc\nabc" << 0 << "down" << "; ; ";
  QTest::newRow("caret to another line of a long text") << longText << 1000 << "down" << name + "; ; ";
  QTest::newRow("typing a character") << "abc" << 0 << "type" << name + "; ; ";
  QTest::newRow("typing past what the panel shows") << longLine << 0 << "type" << "; ; ";
  QTest::newRow("F8, short line") << "abc" << 0 << "F8" << "; " + name + "; ";
  QTest::newRow("F8, a line folded differently") << QString(100, u'x') << 0 << "F8" << name + "; " + name + "; ";
  QTest::newRow("F6 at 60 columns already") << "abc" << 0 << "F6" << "; ; ";
  QTest::newRow("line break off") << "abc" << 0 << "break" << name + "; ; " + state;
}

void TestAccessibility::panelEvents() {
  QFETCH(QString, text);
  QFETCH(int, caretLine);
  QFETCH(QString, action);
  QFETCH(QString, events);
  FakePlatform platform;
  MainForm form(platform);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.Timer->stop();  // the ticks come from here alone
  form.Tx->setPlainText(text);
  PutCaret(form.Tx, caretLine);
  form.Timer_Timer();
  QVERIFY(!form.Panels[0]->text().isEmpty());
  g_events.clear();

  if (action == QLatin1String("down")) {
    form.Tx->moveCursor(QTextCursor::NextBlock);  // Down may stay within a wrapped line
  } else if (action == QLatin1String("type")) {
    form.Tx->moveCursor(QTextCursor::EndOfBlock);
    QTest::keyClick(form.Tx, Qt::Key_Z);
  } else if (action == QLatin1String("F8")) {
    QTest::keyClick(form.Tx, Qt::Key_F8);
  } else if (action == QLatin1String("F6")) {
    QTest::keyClick(form.Tx, Qt::Key_F6);
  } else if (action == QLatin1String("break")) {
    form.mnRC->trigger();
  } else {
    QCOMPARE(action, QStringLiteral("idle"));
  }
  // Ten ticks: a second of the exchange.
  for (int i = 0; i < 10; ++i) form.Timer_Timer();
  QCOMPARE(PanelEvents(form), events);
}

void TestAccessibility::onlyPanel3OffersPress() {
  FakePlatform platform;
  MainForm form(platform);
  for (int i = 0; i < 3; ++i) {
    QAccessibleActionInterface* actions = Accessible(form.Panels[i])->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), i == 2);
  }
}

void TestAccessibility::textBoxHasAName() {
  FakePlatform platform;
  MainForm form(platform);
  QAccessibleInterface* box = Accessible(form.Tx);
  QCOMPARE(box->role(), QAccessible::EditableText);
  QCOMPARE(box->text(QAccessible::Name), QStringLiteral("クリップボードに送る文章"));
}

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
