// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window/main_form.h"

#include "common/box_insertion.h"
#include "common/center_form.h"
#include "common/appearance.h"
#include "common/geometry.h"
#include "main_window/layout.h"
#include "main_window/status_panel.h"
#include "main_window/text_box.h"
#include "text_files/text_files.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

class InLayoutScope {
 public:
  explicit InLayoutScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~InLayoutScope() { flag_ = false; }
  InLayoutScope(const InLayoutScope&) = delete;
  InLayoutScope& operator=(const InLayoutScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

MainForm::MainForm(Platform& platform, QWidget* parent)
    : QMainWindow(parent), Transfer(platform, this), platform_(platform) {
  tpp_ = common::TwipsPerPixel(platform_.PrimaryScreen().logicalDpi);
  setWindowTitle(QStringLiteral("Taltrove"));
  setWindowIcon(common::ProgramIcon());
  createTextBox();
  createMenus();
  createStatusBar();
  Transfer.Attach(Tx);
  connect(&Transfer, &LineTransfer::Sent, Panels[0], &StatusPanel::setText);
  connect(&Transfer, &LineTransfer::OptionsChanged, this, &MainForm::showOptions);
  createTimer();
  TextFiles = std::make_unique<TextFileCommands>(*this, *Tx, platform_, &Transfer.Hold());
  createInsertion();
  // However the program ends: the exit command or closing the window.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { platform_.Clipboard().Keep(); });
  // The initial client area, replaced by the column width in Form_Load.
  initialClient_ = QSize(common::TwipsToPixels(5235, tpp_), common::TwipsToPixels(2175, tpp_));
  resize(initialClient_);
  // At a fractional scale the toolkit lets an X window manager size the window
  // only in steps of one logical pixel's device width (2 px at 1.75), counted
  // from the base size. Qt 6.8 no longer sends a base size unless one is set,
  // and the window manager then counts from the minimum size: at 1.75 that is
  // 133 px, so every width comes out odd, a device pixel short of most widths
  // asked for or dragged to. A base of one step counts from zero again.
  setBaseSize(1, 1);
  Form_Load();
}

MainForm::~MainForm() { platform_.Clipboard().NotifyRequests({}); }

void MainForm::createTextBox() {
  Tx = new TextBox(this);
  Tx->setObjectName(QStringLiteral("Tx"));
  Tx->setAccessibleName(QStringLiteral("クリップボードに送る文章"));
  Tx->setFont(common::TextBoxFont());
  Tx->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Tx->setWordWrapMode(QTextOption::WrapAnywhere);
  Tx->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Tx->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The window's own minimum height rules; the box may get as low as it leaves.
  Tx->setMinimumSize(1, 1);
  Tx->setPlainText(QStringLiteral("Tx"));  // the box's name until Form_Load empties it
  Tx->installEventFilter(this);
  Tx->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Tx, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The box's own shortcuts for copy and select-all belong to menu commands
    // here, so its menu must not advertise them.
    QMenu* menu = Tx->createStandardContextMenu(at);
    for (QAction* action : menu->actions()) {
      const QString text = action->text();
      if (const qsizetype tab = text.indexOf(u'\t'); tab >= 0) action->setText(text.left(tab));
      action->setShortcut(QKeySequence());
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(Tx->viewport()->mapToGlobal(at));
  });
  setCentralWidget(Tx);
}

QAction* MainForm::addToggle(QMenu* menu, const QString& caption, void (MainForm::*handler)()) {
  QAction* action = menu->addAction(caption);
  action->setCheckable(true);
  // The handler decides the new state from the stored one; the marks then
  // show what is stored, whatever Qt's own toggling made of them.
  connect(action, &QAction::triggered, this, [this, handler] {
    (this->*handler)();
    showOptions();
  });
  return action;
}

void MainForm::createMenus() {
  mnF = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  mnFO = mnF->addAction(QStringLiteral("ファイルを開く(&O)"), QKeySequence(Qt::CTRL | Qt::Key_O));
  mnFA = mnF->addAction(QStringLiteral("ファイルから追加(&A)"), QKeySequence(Qt::CTRL | Qt::Key_A));
  mnFS = mnF->addAction(QStringLiteral("内容を保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S));
  mnFC = mnF->addAction(QStringLiteral("内容を消去(&C)"), QKeySequence(Qt::CTRL | Qt::Key_C));
  mnS1 = mnF->addSeparator();
  mnFX = mnF->addAction(QStringLiteral("終了(&X)"));
  connect(mnFO, &QAction::triggered, this, &MainForm::mnFO_Click);
  connect(mnFA, &QAction::triggered, this, &MainForm::mnFA_Click);
  connect(mnFS, &QAction::triggered, this, &MainForm::mnFS_Click);
  connect(mnFC, &QAction::triggered, this, &MainForm::mnFC_Click);
  connect(mnFX, &QAction::triggered, this, &MainForm::mnFX_Click);

  mnR = menuBar()->addMenu(QStringLiteral("設定(&R)"));
  mnRM = addToggle(mnR, QStringLiteral("見張り番"), &MainForm::mnRM_Click);
  if (const QString why = platform_.Clipboard().WatchUnavailable(); !why.isEmpty()) {
    mnRM->setEnabled(false);
    mnRM->setToolTip(why);
    mnR->setToolTipsVisible(true);
  }
  mnRC = addToggle(mnR, QStringLiteral("改行コードの有無"), &MainForm::mnRC_Click);
  mnRD = addToggle(mnR, QStringLiteral("表示行数で改行"), &MainForm::mnRD_Click);
  mnRS = addToggle(mnR, QStringLiteral("ステータスバー"), &MainForm::mnRS_Click);
  mnRX = mnR->addMenu(QStringLiteral("横幅"));
  for (int width : {40, 60, 80}) {
    QAction* item = mnRX->addAction(QString::number(width));
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, width] {
      mnRXX_Click(width);
      showOptions();  // also where nothing changed
    });
    mnRXX[width] = item;
  }
  mnRP = addToggle(mnR, QStringLiteral("貼り付けたら次の行へ"), &MainForm::mnRP_Click);

  mnH = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  mnHV = mnH->addAction(QStringLiteral("バージョン情報(&V)"));
  connect(mnHV, &QAction::triggered, this, &MainForm::mnHV_Click);
}

void MainForm::createStatusBar() {
  Stb = new QStatusBar(this);
  Stb->setObjectName(QStringLiteral("Stb"));
  Stb->setSizeGripEnabled(false);
  const std::array<int, 3> widths{3900, layout::kPanel2WidthTwips, layout::kPanel3WidthTwips};
  const std::array<QString, 3> texts{QString(), QStringLiteral("60"), QStringLiteral("CR")};
  // Heard after each panel's text: what that text is.
  const std::array<QString, 3> descriptions{QStringLiteral("クリップボードに送った文字列"), QStringLiteral("横幅"),
                                            QStringLiteral("改行コードの有無")};
  for (int i = 0; i < 3; ++i) {
    auto* panel = new StatusPanel(texts[i], Stb);
    panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
    if (i == 0)
      panel->setPanelWidth(common::TwipsToPixels(widths[i], tpp_));
    else
      panel->setFixedWidth(common::TwipsToPixels(widths[i], tpp_));
    panel->setAccessibleDescription(descriptions[i]);
    connect(panel, &StatusPanel::clicked, this, [this, i] { Stb_PanelClick(i + 1); });
    Panels[i] = panel;
    Stb->addWidget(panel, 0);
  }
  Panels[2]->setPressable(true);  // the one panel a click acts on
  setStatusBar(Stb);
}

void MainForm::createTimer() {
  Timer = new QTimer(this);
  Timer->setInterval(100);
  connect(Timer, &QTimer::timeout, this, &MainForm::Timer_Timer);
  Timer->start();
  // No polling between the ticks: a look when another program asks for the
  // clipboard, and one when the paste the decision waits for is over.
  PasteLook = new QTimer(this);
  PasteLook->setSingleShot(true);
  // A coarse timer may fire a little early, which would cost a second look.
  PasteLook->setTimerType(Qt::PreciseTimer);
  connect(PasteLook, &QTimer::timeout, this, &MainForm::PasteLook_Timer);
  platform_.Clipboard().NotifyRequests([this] {
    if (Transfer.Opts().NextOnPaste) PasteLook->start(0);
  });
}

void MainForm::armPasteLook() {
  const std::optional<qint64> in = Transfer.Opts().NextOnPaste ? Transfer.PasteLookIn() : std::nullopt;
  if (in)
    PasteLook->start(static_cast<int>(std::min<qint64>(*in, std::numeric_limits<int>::max())));
  else
    PasteLook->stop();
}

void MainForm::stopTimers() {
  Timer->stop();
  PasteLook->stop();
  platform_.Clipboard().NotifyRequests({});
}

void MainForm::Form_Load() {
  common::CenterForm(*this, platform_.PrimaryScreen());
  Tx->setPlainText(QString());
  LineTransfer::Options options = Transfer.Opts();
  options.Columns = 60;
  options.AddBreak = true;
  options.Fold = true;
  Transfer.SetOptions(options);
  SetColumns(60);
}

double MainForm::OuterWidthTwips() const { return common::PixelsToTwips(frameGeometry().width(), tpp_); }

layout::BoxMetrics MainForm::measureTextBox() const {
  // The box's text gets its width less its frame, the scroll bar and the
  // document margins on both sides; the client area is all box.
  Tx->ensurePolished();
  const QScrollBar* bar = Tx->verticalScrollBar();
  const int barWidth = Tx->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
  const double margins = 2 * Tx->document()->documentMargin();
  layout::BoxMetrics m;
  m.chromePx = 2 * Tx->frameWidth() + barWidth + static_cast<int>(std::ceil(margins));
  // Measured over many cells: at fractional scales an advance need not be a
  // whole number of pixels.
  constexpr int kSample = 100;
  m.cellPx = QFontMetricsF(Tx->font(), Tx->viewport()).horizontalAdvance(QString(kSample, u'x')) / kSample;
  const double ratio = devicePixelRatioF();
  m.roundingPx = ratio == std::floor(ratio) ? 0 : 1;
  return m;
}

static layout::WindowState StateOf(Qt::WindowStates states) {
  if (states & Qt::WindowMinimized) return layout::WindowState::Minimized;
  if (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) return layout::WindowState::Maximized;
  return layout::WindowState::Normal;
}

void MainForm::SetColumns(int n) {
  InLayoutScope scope(inLayout_);
  sizer_.SetMetrics(measureTextBox());
  const auto plan = sizer_.Request(n, width(), StateOf(windowState()));
  if (!plan) return;
  if (plan->restore) setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
  int columns = plan->columns;

  if (plan->normal) {
    const int frameHeight = frameGeometry().height() - height();
    const int minClientHeight = common::TwipsToPixels(layout::kMinHeightTwips, tpp_) - frameHeight;
    const QSize want(plan->ask.value_or(width()), std::max(height(), minClientHeight));
    if (want != size()) {
      resize(want);
      if (width() != want.width()) {
        // The toolkit's own limits: count what the window it allows shows.
        columns = layout::ClampColumns(sizer_.CellsShown(width()));
      } else if (isVisible() && windowHandle()) {
        sizer_.Asked(want.width());
      }
    }
  }
  layOutTextBox();
  Transfer.SetColumns(columns);  // panel 2 and the width marks follow
}

void MainForm::layOutTextBox() {
  // The text box fills the client area between menu bar and status bar, the
  // toolkit's own equivalent of the fixed margins; the window's outer width
  // carries the column arithmetic.
  Panels[0]->setPanelWidth(common::TwipsToPixels(layout::Panel1Width(OuterWidthTwips()), tpp_));
}

void MainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (!watchingWindow_ && windowHandle()) {
    // The window system's reports arrive at the native window; the widget
    // hears only those that change its size.
    windowHandle()->installEventFilter(this);
    watchingWindow_ = true;
  }
}

void MainForm::windowSystemReported(bool state) {
  // A state report carries the new state; the toolkit's own state changes
  // show up here only once the window system has made them.
  const auto action = state ? sizer_.StateReported(StateOf(windowHandle()->windowStates()))
                            : sizer_.SizeReported(windowHandle()->width());
  if (!action.relayout) return;
  // After the toolkit has passed the reports at hand on to the widgets.
  QMetaObject::invokeMethod(
      this,
      [this, columns = action.columns] {
        if (inLayout_) return;
        if (columns)
          SetColumns(columns);
        else
          Form_Resize();
      },
      Qt::QueuedConnection);
}

void MainForm::frameMayHaveChanged() {
  if (!windowHandle() || isMinimized()) return;
  if (sizer_.FrameReported(windowHandle()->frameMargins()) && StateOf(windowState()) == layout::WindowState::Normal) {
    // Form_Load centred the initial size before any frame existed; centre it
    // again as framed, still for the initial size, widened to the right.
    common::CenterForm(*this, platform_.PrimaryScreen(), initialClient_.grownBy(sizer_.Frame()));
  }
  if (!inLayout_) layOutTextBox();
}

void MainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  frameMayHaveChanged();
}

void MainForm::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  frameMayHaveChanged();
}

void MainForm::Form_Resize() {
  if (!inLayout_) SetColumns(0);
}

void MainForm::Tx_KeyDown(int key, Qt::KeyboardModifiers) {
  if (key >= Qt::Key_F1 && key <= Qt::Key_F16) SetColumns(layout::ColumnsForFunctionKey(key - Qt::Key_F1 + 1));
}

void MainForm::mnRXX_Click(int index) { SetColumns(index); }

bool MainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle()) {
    if (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)
      windowSystemReported(event->type() == QEvent::WindowStateChange);
    return false;
  }
  if (watched == Tx) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      Tx_KeyDown(key->key(), key->modifiers());
      return false;  // the box still receives the key
    }
    if (event->type() == QEvent::ShortcutOverride) {
      // The text box claims Ctrl+C, Ctrl+A and the like for itself; the menu
      // commands on those keys must win. Filtering the override (without
      // accepting it) lets the shortcut reach the menu action.
      auto* key = static_cast<QKeyEvent*>(event);
      const QKeySequence pressed(key->keyCombination());
      for (QAction* action : {mnFO, mnFA, mnFS, mnFC}) {
        if (action->isEnabled() && action->shortcut() == pressed) return true;
      }
    }
    return false;
  }
  return QMainWindow::eventFilter(watched, event);
}

// Options and simple commands.

void MainForm::toggle(bool LineTransfer::Options::*option) {
  LineTransfer::Options options = Transfer.Opts();
  options.*option = !(options.*option);
  Transfer.SetOptions(options);
}

void MainForm::showOptions() {
  // The one place the menu's marks and the panels follow the stored options.
  const LineTransfer::Options& options = Transfer.Opts();
  mnRM->setChecked(options.Watch);
  mnRC->setChecked(options.AddBreak);
  mnRD->setChecked(options.Fold);
  mnRS->setChecked(ShowStatus());
  mnRP->setChecked(options.NextOnPaste);
  for (auto& [width, item] : mnRXX) item->setChecked(width == options.Columns);
  Panels[1]->setText(QString::number(options.Columns));
  Panels[2]->setEnabled(options.AddBreak);
}

bool MainForm::ShowStatus() const { return !Stb->isHidden(); }

void MainForm::mnRM_Click() { toggle(&LineTransfer::Options::Watch); }
void MainForm::mnRC_Click() { toggle(&LineTransfer::Options::AddBreak); }
void MainForm::mnRD_Click() { toggle(&LineTransfer::Options::Fold); }

void MainForm::mnRS_Click() {
  Stb->setVisible(!ShowStatus());
  showOptions();
}

void MainForm::mnRP_Click() {
  toggle(&LineTransfer::Options::NextOnPaste);
  armPasteLook();
}

void MainForm::Stb_PanelClick(int panel) {
  // Greyed, the panel still takes the click that turns the line break back on.
  if (panel == 3) mnRC_Click();
}

void MainForm::mnFC_Click() { replaceText(QString()); }

void MainForm::closeEvent(QCloseEvent* event) {
  // Closing ends the program without a final send; no tick or look may make one.
  stopTimers();
  QMainWindow::closeEvent(event);
}

// Text files.

void MainForm::mnFO_Click() { TextFiles->Open(); }
void MainForm::mnFA_Click() { TextFiles->Add(); }
void MainForm::mnFS_Click() { TextFiles->Save(); }

void MainForm::mnFX_Click() {
  SendLine();
  // No further ticks, looks or handlers. What was just sent outlives the
  // program: the clipboard keeps it as the program ends (Keep).
  stopTimers();
  hide();
  QCoreApplication::exit(0);
}

void MainForm::replaceText(const QString& text) {
  // One step in the box's undo history, unlike setPlainText, so a whole-text
  // change is never final.
  QTextCursor cursor(Tx->document());
  cursor.beginEditBlock();
  cursor.select(QTextCursor::Document);
  cursor.insertText(text);
  cursor.endEditBlock();
}

// Clipboard exchange: the work is the transfer object's.

void MainForm::SendLine() { Transfer.SendLine(); }

void MainForm::Timer_Timer() {
  // The tick may have taken requests in, or dropped a paste; while the
  // exchange is held it does nothing at all.
  if (Transfer.Tick()) armPasteLook();
}

void MainForm::PasteLook_Timer() {
  // A paste waits with the ticks while a file command or an insertion holds
  // the exchange, and goes through within 20 ms of the hold's end.
  if (Transfer.Held()) {
    PasteLook->start(20);
    return;
  }
  Transfer.PasteCheck();
  armPasteLook();
}

// Large texts from a paste, a drop or the watch.

void MainForm::createInsertion() {
  Insertion = std::make_unique<box_insertion::Inserter>(&Transfer.Hold());
  auto* box = static_cast<TextBox*>(Tx);
  box->Insertion = Insertion.get();
  Transfer.Insertion = Insertion.get();
  box->Clipboard = &platform_.Clipboard();
  // A paste is the user's own act, answered at once; a clipping arrives
  // while the user is elsewhere, so the status bar keeps the word for later.
  connect(box, &TextBox::Refused, this, [this](const QString& why) { platform_.ShowError(this, why); });
  connect(&Transfer, &LineTransfer::Refused, this, [this](const QString& why) { Stb->showMessage(why); });
}
