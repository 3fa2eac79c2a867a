// Open, add and save of code page 932 text files.

#include "main_window/main_form.h"

QString MainForm::ReadTextFile() { return {}; }
void MainForm::mnFO_Click() {}
void MainForm::mnFA_Click() {}
void MainForm::mnFS_Click() {}
