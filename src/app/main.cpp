#include "common/appearance.h"
#include "main_window/main_form.h"
#include "platform/qt_platform.h"
#include "version.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Taltrove"));
  QApplication::setApplicationVersion(QString::fromLatin1(version::kString));
  // The column arithmetic is checked against Fusion's frame and scroll-bar metrics.
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setWindowIcon(common::ProgramIcon());

  // Qt's own texts (file dialog, message boxes, the text box's menu) in Japanese.
  QTranslator qtTranslator;
  if (qtTranslator.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTranslator);

  QtPlatform platform;
  MainForm form(platform);
  form.show();
  return QApplication::exec();
}
