// SPDX-License-Identifier: GPL-3.0-or-later
// Which clipboard offers the watch leaves alone: those a password manager marked.

#include "common/clipboard_types.h"

#include <QtTest>

#include <string>
#include <string_view>
#include <vector>

class TestClipboardTypes : public QObject {
  Q_OBJECT

 private slots:
  // Which requests for the program's clipboard are pastes of its text.
  void textTargets_data() {
    // A target name for which RequestsText should return true exactly when it asks for text.
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("text");
    // The six names accepted as text requests: the X11 text atoms and the two text/plain MIME
    // names.
    for (const char* t : {"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT", "text/plain", "text/plain;charset=utf-8"})
      QTest::newRow(t) << QByteArray(t) << true;
    // Metadata requests, other types, a longer name with text/plain as its prefix, and the empty
    // name, all of which must be refused.
    for (const char* t : {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "text/html", "text/plainx",
                          "text/uri-list", "image/png", ""})
      QTest::newRow(t) << QByteArray(t) << false;
  }
  void textTargets() {
    QFETCH(QByteArray, target);
    QFETCH(bool, text);
    // The string_view takes an explicit size, so the check cannot depend on a terminating NUL.
    QCOMPARE(clipboard_types::RequestsText(std::string_view(target.constData(), std::size_t(target.size()))), text);
  }

  void passwordManagersCopiesAreLeftAlone_data() {
    QTest::addColumn<QStringList>("offered");
    // True when the hint type is among the offered names.
    QTest::addColumn<bool>("marked");
    QTest::newRow("hint absent") << QStringList{"TARGETS", "UTF8_STRING", "text/plain;charset=utf-8"} << false;
    QTest::newRow("hint among the text types")
        << QStringList{"text/plain;charset=utf-8", "x-kde-passwordManagerHint", "UTF8_STRING"} << true;
    QTest::newRow("hint alone") << QStringList{"x-kde-passwordManagerHint"} << true;
    QTest::newRow("nothing offered") << QStringList{} << false;
    // These three rows show the match is case-sensitive, is not a prefix match, and does not trim
    // spaces.
    QTest::newRow("names are exact: other case") << QStringList{"text/plain", "X-KDE-PasswordManagerHint"} << false;
    QTest::newRow("names are exact: longer name")
        << QStringList{"text/plain", "x-kde-passwordManagerHint-not"} << false;
    QTest::newRow("names are exact: with a space") << QStringList{"text/plain", " x-kde-passwordManagerHint"} << false;
  }
  void passwordManagersCopiesAreLeftAlone() {
    QFETCH(QStringList, offered);
    QFETCH(bool, marked);
    // As the Wayland client has them, and as the X11 reader names the atoms it knows.
    QCOMPARE(clipboard_types::MarkedByPasswordManager(offered), marked);
    // owned holds the std::string copies, and the string_views in names point into them, so owned
    // has to be filled first and outlive names.
    std::vector<std::string> owned;
    for (const QString& type : offered) owned.push_back(type.toStdString());
    const std::vector<std::string_view> names(owned.begin(), owned.end());
    // The same answer is expected from the string_view overload as from the QStringList one.
    QCOMPARE(clipboard_types::MarkedByPasswordManager(names), marked);
  }
};

// No application object is created, since these checks need no event loop.
QTEST_APPLESS_MAIN(TestClipboardTypes)
#include "test_clipboard_types.moc"
