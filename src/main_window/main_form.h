// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's one main window. It owns every control and all state; the
// handlers of each subsystem are its member functions, defined in
// main_form.cpp and handing on to the subsystem's object, all but the version
// command, which ver_box.cpp defines:
//   main_window/   start-up, column layout, options, clear and exit
//   line_transfer/ SendLine, the 100 ms tick and the paste timer (LineTransfer)
//   text_files/    open, add and save (TextFileCommands)
//   version_box/   the version command (mnHV_Click)
// Platform facilities come in through `Platform`, so tests can drive the
// window with fakes.

#include "line_transfer/line_transfer.h"
#include "main_window/window_sizer.h"
#include "platform/platform.h"

#include <QMainWindow>
#include <QString>

#include <array>
#include <cstdint>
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

  // The clipboard exchange; WasActive and LastText are its state.
  LineTransfer Transfer;

  // State. The handlers read and write these directly.
  bool& WasActive = Transfer.WasActive;  // active at the previous tick
  bool InLayout = false;    // SetColumns is running: its own resizes are ignored
  bool Watch = false;       // collect clipboard texts while inactive
  bool AddBreak = false;    // end the sent line with CR LF
  bool Fold = false;        // fold the sent line at Columns
  bool ShowStatus = false;  // status bar shown
  bool NextOnPaste = false;  // a paste elsewhere moves on to the next line
  qint16 Columns = 0;       // line width in half-width cells, >= 10 once set
  QString& LastText = Transfer.LastText;  // last text put on or taken from the clipboard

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

  // Start-up and layout (main_window/).
  void Form_Load();
  void Form_Resize();
  void SetColumns(int n);  // 0: as many columns as the current width holds
  void Tx_KeyDown(int key, Qt::KeyboardModifiers shift);
  void mnRXX_Click(int index);

  // Options and simple commands (main_window/).
  void mnRM_Click();
  void mnRC_Click();
  void mnRD_Click();
  void mnRS_Click();
  void mnRP_Click();
  void Stb_PanelClick(int panel);
  void mnFC_Click();
  void mnFX_Click();

  // Clipboard exchange (line_transfer/).
  void SendLine();
  void Timer_Timer();
  void PasteLook_Timer();

  // Text files (text_files/).
  std::unique_ptr<TextFileCommands> TextFiles;
  QString ReadTextFile();
  void mnFO_Click();
  void mnFA_Click();
  void mnFS_Click();

  // Large texts from a paste, a drop or the watch go in as files do.
  std::unique_ptr<box_insertion::Inserter> Insertion;

  // Version box (version_box/).
  void mnHV_Click();

  // Twips per device-independent pixel on the primary screen.
  double TwipsPerPixel() const { return tpp_; }
  // The width decisions, for a look from tests and the e2e report.
  const layout::WindowSizer& Sizer() const { return sizer_; }
  // Outer (frame) width in twips.
  double OuterWidthTwips() const;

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
  LineTransfer::Options transferOptions() const { return {Columns, Fold, AddBreak, Watch, NextOnPaste}; }

  Platform& platform_;
  double tpp_ = 15.0;

  layout::WindowSizer sizer_;
  QSize initialClient_;  // what Form_Load centred for
  bool watchingWindow_ = false;
};
