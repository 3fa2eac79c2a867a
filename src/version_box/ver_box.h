// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version box: program name, icon and version, closed by OK, Enter or Esc.

#include <QDialog>

class QLabel;
class QPushButton;

class VerBox : public QDialog {
  Q_OBJECT

 public:
  // `twipsPerPixel` places and sizes the box on the main window's screen.
  VerBox(double twipsPerPixel, QWidget* parent);

  QLabel* Image1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* Command1 = nullptr;

  void Form_Load();
  void Command1_Click();

 public slots:
  void reject() override;
};
