// SPDX-License-Identifier: GPL-3.0-or-later
#include "version.h"
#include "version_box/version_text.h"

#include <QStringList>
#include <QTest>

class TestVersionText : public QObject {
  Q_OBJECT

 private slots:
  // Minor is zero-padded to two digits and revision to four, major not at all; wider values are
  // printed whole, so 123 and 65535 are not cut.
  void versionText_data() {
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("expected");
    QTest::newRow("minor and revision padded") << 2 << 4 << 17 << "Version 2.04.0017";
    QTest::newRow("wider numbers kept whole") << 10 << 123 << 5 << "Version 10.123.0005";
    QTest::newRow("all zero") << 0 << 0 << 0 << "Version 0.00.0000";
    QTest::newRow("exactly the widths") << 9 << 99 << 9999 << "Version 9.99.9999";
    QTest::newRow("revision past four digits") << 1 << 0 << 65535 << "Version 1.00.65535";
  }

  void versionText() {
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, expected);
    QCOMPARE(version_box::VersionText(major, minor, revision), expected);
  }

  // The header carries the fields of the project version in their places:
  // the box shows major, minor and the fourth.
  void generatedHeaderCarriesTheProjectVersion() {
    // TALTROVE_PROJECT_VERSION must hold exactly four dot-separated fields, or the size check
    // fails before any field is compared.
    const QStringList parts = QStringLiteral(TALTROVE_PROJECT_VERSION).split(u'.');
    QCOMPARE(parts.size(), 4);
    QCOMPARE(QString::fromLatin1(version::kString), QStringLiteral(TALTROVE_PROJECT_VERSION));
    QCOMPARE(version::kMajor, parts[0].toInt());
    QCOMPARE(version::kMinor, parts[1].toInt());
    // The third field lands in kBuild, which VersionText does not take.
    QCOMPARE(version::kBuild, parts[2].toInt());
    QCOMPARE(version::kRevision, parts[3].toInt());
  }
};

// Runs without a QApplication; formatting needs no display.
QTEST_APPLESS_MAIN(TestVersionText)
#include "test_version_text.moc"
