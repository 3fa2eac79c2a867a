#include "fake_platform.h"
#include "main_window/main_form.h"

#include <QtTest>

class TestMainForm : public QObject {
  Q_OBJECT
 private slots:
  void startsWithDefaults();
};

void TestMainForm::startsWithDefaults() {
  FakePlatform platform;
  MainForm form(platform);
  QCOMPARE(form.Columns, 60);
}

QTEST_MAIN(TestMainForm)
#include "test_main_form.moc"
