// SPDX-License-Identifier: GPL-3.0-or-later
// Another program that pastes: a Qt text box that prints its whole text,
// percent-encoded on one line, after every change.

#include <QApplication>
#include <QPlainTextEdit>

#include <cstdio>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QPlainTextEdit box;
  box.setWindowTitle(QStringLiteral("paste-target"));
  box.resize(300, 200);
  QObject::connect(&box, &QPlainTextEdit::textChanged, [&box] {
    std::printf("%s\n", box.toPlainText().toUtf8().toPercentEncoding().constData());
    std::fflush(stdout);
  });
  box.show();
  return QApplication::exec();
}
