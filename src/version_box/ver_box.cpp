// SPDX-License-Identifier: GPL-3.0-or-later
#include "version_box/ver_box.h"

#include "common/appearance.h"
#include "common/geometry.h"
#include "main_window/main_form.h"
#include "version.h"
#include "version_box/version_text.h"

#include <QLabel>
#include <QPushButton>

VerBox::VerBox(double tpp, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  const auto px = [tpp](int twips) { return common::TwipsToPixels(twips, tpp); };
  const auto place = [&px](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(px(x), px(y), px(width), px(height));
  };
  setWindowTitle(QStringLiteral("Taltrove"));
  setFixedSize(px(3855), px(1230));
  move(px(4560), px(2715));

  Image1 = new QLabel(this);
  place(Image1, 180, 195, 480, 480);
  Image1->setPixmap(common::ProgramIcon().pixmap(px(480), px(480)));
  Image1->setAccessibleName(QStringLiteral("Taltrove のアイコン"));

  Label2 = new QLabel(QStringLiteral("Taltrove"), this);
  place(Label2, 870, 165, 2490, 300);
  Label2->setFont(common::TitleFont());

  Label1 = new QLabel(QStringLiteral("Version 0.00.0000"), this);
  place(Label1, 2475, 450, 1335, 240);

  Command1 = new QPushButton(QStringLiteral("OK"), this);
  place(Command1, 1380, 765, 990, 390);
  Command1->setDefault(true);  // Enter; Esc and the title bar's close go through reject()
  connect(Command1, &QPushButton::clicked, this, &VerBox::Command1_Click);

  Form_Load();
}

void VerBox::Form_Load() {
  Label1->setText(version_box::VersionText(version::kMajor, version::kMinor, version::kRevision));
  // A screen reader announces the box by its title and description; the
  // labels are never focused, so they are heard only from here.
  setAccessibleDescription(Label2->text() + u' ' + Label1->text());
}

void VerBox::Command1_Click() { accept(); }

// OK is the cancel button too: Esc and the title bar's close press it.
void VerBox::reject() { Command1_Click(); }

void MainForm::mnHV_Click() {
  VerBox box(TwipsPerPixel(), this);
  box.exec();
}
