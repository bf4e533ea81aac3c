#pragma once
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/diag/usage.h"
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/main/window_tables.h"
#include "app/opening/opening.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/services/clock.h"
#include "app/services/job_gate.h"
#include "app/services/job_runner.h"
#include "app/services/notices.h"
#include "app/services/opener.h"
#include "app/services/preferences.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QHeaderView;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace zel::pipeline {
struct Session;
}
namespace app::widgets {
class Busy;
class Toast;
class Grid;
class LedgerDelegate;
class CheckHeader;
}  // namespace app::widgets
namespace app::review {
class SourceStrip;
}
namespace app::rows {
class Rows;
}  // namespace app::rows

namespace app::main {

// The window's frame: side bar over its rail, top bar, the page stack with its
// pages, the statement page's two screens and the toast.
struct Frame {
  QFrame* side = nullptr;
  QWidget* side_rail = nullptr;
  QStackedWidget* stack = nullptr;
  QWidget* page_statement = nullptr;
  QWidget* page_rules = nullptr;
  QWidget* page_settings = nullptr;
  QWidget* page_history = nullptr;
  // The empty screen and the open statement (statement_page.cpp), and the
  // statement view's column.
  QStackedWidget* st_stack = nullptr;
  QVBoxLayout* st_column = nullptr;
  widgets::Toast* toast = nullptr;
  // Top bar (topbar.cpp)
  QFrame* top_bar = nullptr;
  QLabel* page_title = nullptr;
  QList<QLabel*> ctx_labels;
  QPushButton* theme_btn = nullptr;
  QLabel* demo_mark = nullptr;
  // How far the top bar has given up words to fit: 0 none; 1 the theme
  // button's symbol alone; 2 the demo mark's first words; 3 shorter names.
  int top_bar_level = 0;
  // Side bar (sidebar.cpp)
  QList<QWidget*> side_labels;
  std::vector<std::pair<QPushButton*, QString>> side_buttons;
  QButtonGroup* navs = nullptr;
  QPushButton* side_pin = nullptr;
  QLabel* side_foot = nullptr;
};

// The one application window. It keeps the shell (start-up, settings, frame,
// jobs), privately, and owns the open statement (`document()`) and the areas
// that own their state (`job_gate()`, `tally_session()`, `opening()`, `drafts()`,
// `posting()`, `line_actions()`, `register_commands()`, `statement_view()`,
// `line_table()`). Each subsystem keeps its bodies in a source file of its
// own (named beside each group below).
class MainWindow : public QMainWindow, public services::Shell {
  Q_OBJECT

 public:
  // ---- Shell: construction, settings, configuration, frame, jobs (main_window.cpp,
  // frame.cpp, topbar.cpp, theme_switch.cpp, sidebar.cpp) ----
  MainWindow();
  ~MainWindow() override;

  void startup();
  void build();
  QFrame* build_topbar();
  void theme_label();
  // Gives up the top bar's words a step at a time until it fits the window.
  void fit_top_bar();
  void set_density(const QString& density);
  void set_theme(const QString& mode);
  QFrame* build_sidebar();
  void set_side_autohide(bool on, bool save = true);
  // `follow_pointer`: a closed bar opens while the pointer is on it.
  void side_apply(bool follow_pointer = true);
  void side_event(QObject* obj, QEvent* ev);
  void nav(int i) override;
  void update_side_foot();
  // Starts `fn` as a background job; `done` gets its result on the window
  // thread, `failed` its failure text (none: the error box shows it).
  services::Worker* run_bg(services::JobFn fn, services::Done done, services::Failed failed = {}, const QString& busy = {}, const services::Steps& steps = {},
                 int at = 0);
  // The user's settings and the run configuration.
  services::Preferences& preferences() { return _preferences; }
  const services::Preferences& preferences() const { return _preferences; }
  // What the areas tell the user outside their own widgets.
  const services::Notices& notices() const { return _notices; }
  services::Opener& opener() { return _opener; }
  // The open statement every area reads and changes.
  document::Document& document() { return _document; }
  const document::Document& document() const { return _document; }
  // The window's areas.
  drafts::Drafts& drafts() { return _drafts; }
  opening::Opening& opening() { return _opening; }

  // The job runner; it holds `workers`, the jobs still running.
  services::JobRunner& jobs() { return *_jobs; }
  // What this run counted for the usage record.
  diag::Usage& usage() { return _usage; }
  // The minutes the usage record counted since the window opened.
  int usage_ticks() const { return _usage_n; }
  widgets::Busy* busy() const override { return _busy; }
  // The frame's widgets, for the tests and the gallery that look at them.
  const Frame& frame() const { return _frame; }

  // ---- One job at a time (app/services/job_gate.h) ----
  services::JobGate& job_gate() { return _job_gate; }

  // ---- Clients and the Tally session (app/tally_session) ----
  tally_session::TallySession& tally_session() { return _tally_session; }
  const tally_session::TallySession& tally_session() const { return _tally_session; }

  // ---- Statement page (statement_page*.cpp) ----
  QWidget* build_statement_page();
  // The line table: register bar, filters, grid, ticks and footer (app/statement_page/).
  statement_page::LineTable& line_table() { return _line_table; }
  const statement_page::LineTable& line_table() const { return _line_table; }

  // ---- Register commands and the bulk bar (app/register_commands/) ----
  register_commands::RegisterCommands& register_commands() { return _register_commands; }

  // ---- Drag and drop, handed over to the opening area ----
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  // ---- Statement header and view: showing a session, the header and its counts (app/statement_page/) ----
  statement_page::StatementView& statement_view() { return _statement_view; }
  const statement_page::StatementView& statement_view() const { return _statement_view; }

  // ---- Line actions: ticks, mapping, line states and edits, the row menu (app/line_actions/) ----
  line_actions::LineActions& line_actions() { return _line_actions; }

  // ---- Posting: the check before posting, the run, its result and the files taken out
  // (app/posting/) ----
  posting::Posting& posting() { return _posting; }

  // ---- Events, closing, layout by size and diagnosis (window_events.cpp, support_tools.cpp) ----
  bool eventFilter(QObject* obj, QEvent* event) override;
  void usage_tick();
  void closeEvent(QCloseEvent* event) override;
  void diagnostics_dialog();
  void diagnose();
  void resizeEvent(QResizeEvent* event) override;
  void responsive() override;
  void fit_command_bar() override;
  QWidget& window_widget() override { return *this; }

 private:
  void arm_usage_timer();
  // The busy overlay, driven by the job runner.
  void busy_start(const QString& title, const services::Steps& steps, int at);
  void busy_add(const QString& line);
  void busy_stop();
  void busy_offer_cancel(std::function<void()> cancel);
  // Cancels the job the overlay shows, where it can be cancelled.
  bool busy_cancel();
  // Keeps a showing busy overlay over the whole central widget.
  void fit_busy();
  // The statement page as the window's height asks (window_events.cpp).
  void fit_height(bool short_window, bool cramped, bool one_row);
  // True when the command bar's least width fits the register panel.
  bool command_bar_fits();
  void make_overlays(QWidget* body);
  void make_shortcuts();
  // The areas that show the open statement observe its document.
  void wire_document();
  // The statement page signals what the user asks; the areas above it do it.
  void wire_statement_page();

  services::JobRunner* _jobs = nullptr;
  diag::Usage _usage;
  services::Clock::TimerId _usage_timer = 0;
  int _usage_n = 0;
  Frame _frame;
  services::Clock::TimerId _side_timer = 0;
  bool _side_want = false;
  services::Preferences _preferences;
  services::Notices _notices{this};
  services::Opener _opener;
  widgets::Busy* _busy = nullptr;
  document::Document _document;
  services::JobGate _job_gate;
  // The areas, each given the others it calls. Some are given areas declared
  // after them: their constructors only keep the reference, so the order
  // matters only for what a constructor uses (none uses another area).
  tally_session::TallySession _tally_session;
  opening::Opening _opening;
  posting::Posting _posting;
  line_actions::LineActions _line_actions;
  register_commands::RegisterCommands _register_commands;
  statement_page::StatementView _statement_view;
  statement_page::LineTable _line_table;
  drafts::Drafts _drafts;

 public:
  void reload_page(int i) override;
  // The page held under page number `i` (0, 1, 2 or 4), else none.
  QWidget* page_widget(int i) const;
};

}  // namespace app::main
