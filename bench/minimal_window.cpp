// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for start-up time and memory: a bare Qt window with a text box.
#include <QApplication>
#include <QPlainTextEdit>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QPlainTextEdit box;
  box.setWindowTitle(QStringLiteral("Minimal"));
  box.resize(388, 145);
  box.show();
  return QApplication::exec();
}
