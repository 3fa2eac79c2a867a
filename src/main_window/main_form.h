// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one main window. Its controls, start-up, the column layout
// and the options menu are its own; the rest of the work is the subsystems'
// objects', to which its handlers (main_form.cpp) hand on, all but the
// version command, which ver_box.cpp defines:
//   line_transfer/ the clipboard exchange, its state and options, and the
//                  hold that makes its tick wait (LineTransfer)
//   text_files/    open, add and save (TextFileCommands)
//   common/        large texts going into the box (box_insertion::Inserter)
//   version_box/   the version command (mnHV_Click)
// Platform facilities come in through `Platform`, so tests can drive the
// window with fakes.

#include "line_transfer/line_transfer.h"
#include "main_window/window_sizer.h"
#include "platform/platform.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <map>
#include <memory>

class QAction;
class StatusPanel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTimer;
class TextFileCommands;
namespace box_insertion {
class Inserter;
}

class MainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainForm(Platform& platform, QWidget* parent = nullptr);
  ~MainForm() override;

  // The clipboard exchange: WasActive, LastText and the options live there.
  LineTransfer Transfer;

  // Controls.
  QPlainTextEdit* Tx = nullptr;
  QStatusBar* Stb = nullptr;
  std::array<StatusPanel*, 3> Panels{};  // status-bar panels 1..3
  QTimer* Timer = nullptr;
  QTimer* PasteLook = nullptr;  // one shot, while the option is on: a request came, or a paste is over
  QMenu* mnF = nullptr;
  QAction* mnFO = nullptr;
  QAction* mnFA = nullptr;
  QAction* mnFS = nullptr;
  QAction* mnFC = nullptr;
  QAction* mnS1 = nullptr;
  QAction* mnFX = nullptr;
  QMenu* mnR = nullptr;
  QAction* mnRM = nullptr;
  QAction* mnRC = nullptr;
  QAction* mnRD = nullptr;
  QAction* mnRS = nullptr;
  QMenu* mnRX = nullptr;
  std::map<int, QAction*> mnRXX;  // width items, by the width they stand for
  QAction* mnRP = nullptr;
  QMenu* mnH = nullptr;
  QAction* mnHV = nullptr;

  // Text files, and large texts from a paste, a drop or the watch, which go
  // in as files do.
  std::unique_ptr<TextFileCommands> TextFiles;
  std::unique_ptr<box_insertion::Inserter> Insertion;

  // The status bar's visibility is the option itself.
  bool ShowStatus() const;
  // SetColumns is running: its own resizes are ignored.
  bool InLayout() const { return inLayout_; }

  void SetColumns(int n);  // 0: as many columns as the current width holds

  // The commands, as the menus run them.
  void mnRM_Click();
  void mnRC_Click();
  void mnRD_Click();
  void mnRS_Click();
  void mnRP_Click();
  void mnFO_Click();
  void mnFA_Click();
  void mnFS_Click();
  void mnFC_Click();
  void mnFX_Click();
  void mnHV_Click();

  // The exchange's handlers.
  void SendLine();
  void Timer_Timer();
  void PasteLook_Timer();

  // Twips per device-independent pixel on the primary screen.
  double TwipsPerPixel() const { return tpp_; }
  // The width decisions, for a look from tests and the e2e report.
  const layout::WindowSizer& Sizer() const { return sizer_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void createMenus();
  void createTextBox();
  void createStatusBar();
  void createTimer();
  void armPasteLook();
  void stopTimers();
  void createInsertion();
  QAction* addToggle(QMenu* menu, const QString& caption, void (MainForm::*handler)());
  void layOutTextBox();
  layout::BoxMetrics measureTextBox() const;
  void windowSystemReported(bool state);
  void frameMayHaveChanged();
  void replaceText(const QString& text);
  void toggle(bool LineTransfer::Options::*option);
  void showOptions();

  // Start-up and layout.
  void Form_Load();
  void Form_Resize();
  void Tx_KeyDown(int key, Qt::KeyboardModifiers shift);
  void mnRXX_Click(int index);
  void Stb_PanelClick(int panel);
  // Outer (frame) width in twips.
  double OuterWidthTwips() const;

  Platform& platform_;
  double tpp_ = 15.0;
  bool inLayout_ = false;

  layout::WindowSizer sizer_;
  QSize initialClient_;  // what Form_Load centred for
  bool watchingWindow_ = false;
};
