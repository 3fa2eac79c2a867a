// SPDX-License-Identifier: GPL-3.0-or-later
// Another program that pastes: a Qt text box that prints its whole text,
// percent-encoded on one line, after every change. With --stamp each line
// starts with the time of the change (ms on the monotonic clock) and a space,
// for tests that check the pace the pastes came at.

#include <QApplication>
#include <QPlainTextEdit>

#include <chrono>
#include <cstdio>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QPlainTextEdit box;
  box.setWindowTitle(QStringLiteral("paste-target"));
  box.resize(300, 200);
  const bool stamp = app.arguments().contains(QStringLiteral("--stamp"));
  QObject::connect(&box, &QPlainTextEdit::textChanged, [&box, stamp] {
    if (stamp) {
      using namespace std::chrono;
      std::printf("%lld ", static_cast<long long>(
                               duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()));
    }
    std::printf("%s\n", box.toPlainText().toUtf8().toPercentEncoding().constData());
    std::fflush(stdout);
  });
  box.show();
  return QApplication::exec();
}
