/*
 * Builds the application window, ties its areas together and passes window events on to them. The
 * constructor hands each area references to the others it calls, then connects their signals, so a
 * request made on the statement page or in the line table travels to the area that carries it out.
 * A newly shown session spreads the same way, from the document to everything that displays it.
 * Background work goes through one job runner, which drives the busy overlay through callbacks.
 * What may question the user or reach Tally waits for startup(), which a timer runs after
 * construction.
 */
#include "app/main/main_window.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMetaObject>
#include <QScreen>
#include <QStackedWidget>

#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/installation/paths.h"
#include "app/line_actions/line_actions.h"
#include "app/main/first_size.h"
#include "app/opening/opening.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/rows/rows.h"
#include "app/services/crash_log.h"
#include "app/services/job_gate.h"
#include "app/services/prompts.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "zel/extractor/ocr/cache_folder.h"
#include "zel/system/version.h"

namespace app::main {

namespace {
// Long enough for the constructor to return first; startup() may open message boxes and needs a
// finished window.
constexpr int STARTUP_DELAY_MS = 50;
// One minute, the unit usage_ticks() counts in; changing it would change what that count means.
constexpr int USAGE_TICK_MS = 60000;
}  // namespace

// Members are initialised in the order the class declares them, not the order written here. The
// job runner comes first, so `*_jobs` can be bound by the areas after it. Some areas receive
// references to ones not yet built, which holds only while their constructors merely keep them.
// The lambdas are likewise meant to run later, when every area exists.
MainWindow::MainWindow()
    : QMainWindow(nullptr),
      _jobs(new services::JobRunner(
          this,
          services::Overlay{
              [this](const QString& title, const services::Steps& steps, int at) { busy_start(title, steps, at); },
              [this](const QString& line) { busy_add(line); },
              [this] { busy_stop(); },
              [this](std::function<void()> cancel) { busy_offer_cancel(std::move(cancel)); },
          },
          [this](const QString& message) { _notices.error(message); })),
      _job_gate(*_jobs, _notices, [this](const QString& path) { _opening.load_pdf(path); }),
      _tally_session(_document, _preferences, _notices, *_jobs, _job_gate, *this),
      _opening(_document, _preferences, _notices, _job_gate, *this, _usage, _tally_session, _posting, _statement_view,
               _line_table, _drafts),
      _posting(_document, _preferences, _notices, _opener, *this, _usage, _job_gate, _tally_session,
               [this] { _opening.reanalyse(); }, _statement_view, _line_table, _drafts),
      _line_actions(_document, _preferences, _notices, *this, _job_gate, _tally_session, _opening, _posting,
                    _statement_view, _line_table, _drafts),
      _register_commands(_document, _preferences, _notices, *this, _job_gate, _tally_session, _posting,
                         _statement_view, _line_table, _line_actions, _drafts),
      _statement_view(_document, _preferences, _notices, _opener, *this, _tally_session,
                      {[this](const QString& ledger) { return _opening.ledger_reason(ledger); },
                       [this](const QString& ledger) { return _opening.chosen_by_user(ledger); },
                       [this] { return _opening.take_open_view(); },
                       [this]() -> auto& { return _opening.open_info(); }},
                      _line_table, _drafts),
      _line_table(_preferences, _notices, *this, _tally_session, _drafts, _statement_view),
      _drafts(_document, _tally_session, [this] { return _line_table.model(); }, _notices,
              [this] { _opening._note_progress(); }) {
  setWindowTitle(QStringLiteral("Korvane ") + QString::fromUtf8(zel::version::VERSION));
  setWindowIcon(QIcon(paths::resource({QStringLiteral("app"), QStringLiteral("assets"), QStringLiteral("icon.png")})));
  // There may be no primary screen; both size functions then receive an empty rectangle.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect();
  resize(first_window_size(available));
  setMinimumSize(minimum_window_size(available));

  // A new company's lists or another bank ledger must reach the open statement.
  connect(&_tally_session, &tally_session::TallySession::company_loaded, this, [this] {
    if (!document().statement()) return;
    // The ledger is picked before the rematch is asked for, so the matching runs against the new
    // company's ledger.
    opening().pick_ledger_for_statement();
    tally_session()._rematch_later();
  });
  connect(&_tally_session, &tally_session::TallySession::bank_ledger_changed, this, [this] {
    if (document().statement()) tally_session()._rematch_later();
  });
  // A change of the ledger lists and a ledger made by the line actions lead to the same refresh of
  // the bulk bar's box.
  connect(&_tally_session, &tally_session::TallySession::ledger_lists_changed, &_register_commands,
          &register_commands::RegisterCommands::refresh_bulk_ledgers);
  // The bars over the register draw the ticks and offer the ledgers the line actions change.
  connect(&_line_actions, &line_actions::LineActions::ticks_changed, &_register_commands,
          &register_commands::RegisterCommands::show_ticks);
  connect(&_line_actions, &line_actions::LineActions::ledger_made, &_register_commands,
          &register_commands::RegisterCommands::refresh_bulk_ledgers);
  connect(&_line_actions, &line_actions::LineActions::map_asked, &_register_commands,
          &register_commands::RegisterCommands::map_ledger_dialog);
  // The side bar counts the saved rules as the Rules page does, from the file in use.
  connect(&_line_actions, &line_actions::LineActions::rules_changed, this, [this] { update_side_foot(); });
  connect(&_tally_session, &tally_session::TallySession::client_applied, this, [this] { update_side_foot(); });
  connect(&_tally_session, &tally_session::TallySession::rematch_asked, &_opening, &opening::Opening::reanalyse);
  connect(&_tally_session, &tally_session::TallySession::client_leaving, &_opening, &opening::Opening::_note_progress);
  connect(&_tally_session, &tally_session::TallySession::client_applied, &_statement_view,
          &statement_page::StatementView::_tell_rules_unreadable);
  // A single statement goes in as a batch of one, so it takes the same path as several files.
  connect(&_tally_session, &tally_session::TallySession::statement_asked, &_opening,
          [this](const QString& path) { _opening.start_batch({path}); });
  connect(&_tally_session, &tally_session::TallySession::voucher_types_changed, this, [this] {
    // The frame holds the page as a plain QWidget, so the method is looked up by name.
    // indexOfMethod() wants the signature with its brackets and gives -1 when there is none;
    // invokeMethod() wants the bare name.
    if (_frame.page_settings && _frame.page_settings->metaObject()->indexOfMethod("load_vtypes()") >= 0)
      QMetaObject::invokeMethod(_frame.page_settings, "load_vtypes");
  });
  wire_document();
  wire_statement_page();

  // Built after all the connections above, so a signal sent while the widgets are being made, such
  // as grid_made or header_made, already has its receiver.
  build();
  setAcceptDrops(true);
  services::app_clock().single_shot(STARTUP_DELAY_MS, this, [this] { startup(); });
  // Set on the application, not the window, so eventFilter() sees the events of every widget. The
  // destructor has to take it off again.
  qApp->installEventFilter(this);
  arm_usage_timer();
  _usage_n = 0;
}

// The filter goes first, so that no event reaches a window already being taken apart. The areas
// are members and outlive this body, which is why the runner is deleted here by hand.
MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  // Cut running jobs off first, before any widget their callbacks use is gone.
  delete _jobs;
  _jobs = nullptr;
}

// A session shown reaches the areas in the order they are connected here (Qt
// calls a signal's slots in that order): the rows, the line actions, the
// header, the page, the Tally ledger boxes, the counts and the opening record.
void MainWindow::wire_document() {
  document::Document* doc = &_document;
  // Stands first so that the slots after it find the new session's rows in the model and not those
  // of the statement before.
  connect(doc, &document::Document::session_shown, this, [this] {
    if (line_table().model()) line_table().model()->load(document().session());
  });
  // Ticks are kept as line numbers, and the same numbers occur in the next statement, so they must
  // not carry over.
  connect(doc, &document::Document::session_shown, this, [this] { line_actions().table_clear(); });
  connect(doc, &document::Document::session_shown, &_statement_view, &statement_page::StatementView::_show_header);
  // Index 1 is the open statement, index 0 the empty screen. nav(0) then brings the statement page
  // to the front, whichever page was showing.
  connect(doc, &document::Document::session_shown, this, [this] {
    if (_frame.st_stack) _frame.st_stack->setCurrentIndex(1);
    nav(0);
  });
  connect(doc, &document::Document::session_shown, &_register_commands,
          &register_commands::RegisterCommands::refresh_bulk_ledgers);
  connect(doc, &document::Document::session_shown, &_statement_view, &statement_page::StatementView::_show_counts);
  // Connected last, so progress is recorded once the session is fully on show.
  connect(doc, &document::Document::session_shown, this, [this] { opening()._note_progress(); });
}

void MainWindow::wire_statement_page() {
  statement_page::StatementView* view = &_statement_view;
  // The object named before each lambda or slot bounds the connection: Qt drops it when that
  // object is destroyed.
  connect(view, &statement_page::StatementView::open_asked, &_opening, [this] { _opening.open_pdf(); });
  connect(view, &statement_page::StatementView::sheet_columns_asked, &_opening, [this] { _opening.sheet_columns(); });
  connect(view, &statement_page::StatementView::reanalyse_asked, &_opening, &opening::Opening::reanalyse);
  connect(view, &statement_page::StatementView::ledger_question_asked, &_opening,
          [this](const QString& why) { _opening.ask_ledger_for_statement(why); });
  // The page is changed before the diagnosis starts, so diagnose() runs with page 2 in front.
  connect(view, &statement_page::StatementView::diagnosis_asked, this, [this] {
    nav(2);
    diagnose();
  });
  connect(view, &statement_page::StatementView::post_asked, this, [this] { _posting.do_post(); });
  connect(view, &statement_page::StatementView::error_report_asked, this, [this] { _posting.error_report(); });
  connect(view, &statement_page::StatementView::deleted_view_asked, this,
          [this] { _line_actions.toggle_deleted_view(); });
  connect(view, &statement_page::StatementView::edit_current_asked, &_register_commands,
          &register_commands::RegisterCommands::_open_current);
  connect(view, &statement_page::StatementView::add_above_current_asked, &_register_commands,
          &register_commands::RegisterCommands::_add_above_current);
  connect(view, &statement_page::StatementView::remove_current_added_asked, &_register_commands,
          &register_commands::RegisterCommands::_remove_current_added);
  // The tools are worked out again whenever the view counts its lines, as their states may depend
  // on the same lines.
  connect(view, &statement_page::StatementView::counting, &_register_commands,
          &register_commands::RegisterCommands::_tool_states);

  statement_page::LineTable* table = &_line_table;
  // The row number and the typed name travel together; the receiver turns them into a ledger for
  // that row.
  connect(table, &statement_page::LineTable::new_ledger_asked, this,
          [this](int row, const QString& name) { _line_actions.new_ledger_for_row(row, name); });
  connect(table, &statement_page::LineTable::row_menu_asked, this,
          [this](const QPoint& pos) { _line_actions.row_menu(pos); });
  // A raw selection goes to the line actions alone. The bars learn of it through ticks_changed,
  // connected in the constructor, and so draw the ticks and not the bare selection.
  connect(table, &statement_page::LineTable::selection_changed, this, [this] { _line_actions.on_selection(); });
  // The line travels as a shared pointer, so it stays alive while it is being corrected, even if
  // the rows are reloaded meanwhile.
  connect(table, &statement_page::LineTable::correction_asked, this,
          [this](const std::shared_ptr<zel::models::StatementTxn>& txn) { _line_actions.correct_line(txn); });
  // The second way into show_ticks(), beside ticks_changed: here the table asks for the bars to be
  // redrawn.
  connect(table, &statement_page::LineTable::ticks_shown, &_register_commands,
          &register_commands::RegisterCommands::show_ticks);
  connect(table, &statement_page::LineTable::tick_all_asked, &_register_commands,
          &register_commands::RegisterCommands::toggle_all_filtered);
  connect(table, &statement_page::LineTable::header_menu_asked, &_register_commands,
          &register_commands::RegisterCommands::_header_menu);
  // The header is a new widget each time it is made, so the saved columns have to be put back on
  // it then.
  connect(table, &statement_page::LineTable::header_made, &_register_commands,
          &register_commands::RegisterCommands::_restore_columns);
  connect(table, &statement_page::LineTable::columns_resized, &_register_commands,
          &register_commands::RegisterCommands::_save_columns_soon);
  connect(table, &statement_page::LineTable::grid_made, &_register_commands,
          &register_commands::RegisterCommands::_table_keys);
  connect(table, &statement_page::LineTable::row_double_clicked, &_register_commands,
          &register_commands::RegisterCommands::_row_double_clicked);
  connect(table, &statement_page::LineTable::line_edit_asked, &_register_commands,
          &register_commands::RegisterCommands::_edit_line_at);
}

// A one-shot timer that sets itself again. The next shot is armed before usage_tick() runs, so a
// slow or failing tick cannot end the chain, and `_usage_timer` holds the id of the shot still
// pending.
void MainWindow::arm_usage_timer() {
  _usage_timer = services::app_clock().single_shot(USAGE_TICK_MS, this, [this] {
    arm_usage_timer();
    usage_tick();
  });
}

// The start-up work, in an order that matters: the user first hears about unreadable settings,
// then the clients and the data folder are made ready, and only then does the window turn to Tally
// and to work left from before.
void MainWindow::startup() {
  // set_aside() is the path the unreadable file was kept under; an empty path means the settings
  // were read.
  if (!_preferences.set_aside().isEmpty())
    services::prompts().warning(this, QStringLiteral("Korvane"),
                      (_preferences.restored() ? QStringLiteral("Your settings file could not be read, so Korvane went "
                                                           "back to the settings it last saved.")
                                          : QStringLiteral("Your settings file could not be read, so Korvane started "
                                                           "with default settings.")) +
                          QStringLiteral("\n\nThe old file was kept as:\n") + _preferences.set_aside());
  // Separate from the check above: this one is about config.yaml, so both messages can appear, one
  // after the other.
  if (!_preferences.config_problems().isEmpty())
    services::prompts().warning(this, QStringLiteral("Korvane"),
                                QStringLiteral("Korvane could not use all of its settings file, config.yaml, and "
                                               "started on the shipped settings where it could not:\n\n") +
                                    _preferences.config_problems().join(QStringLiteral("\n\n")) +
                                    QStringLiteral("\n\nMend the file and start Korvane again."));
  statement_view()._tell_rules_unreadable();
  tally_session()._fill_clients();
  // Comes before the OCR cache is pointed into the data folder, so the cache starts from the
  // upgraded layout.
  paths::upgrade_data_dir(QString::fromUtf8(zel::version::VERSION));
  paths::clear_report_temporaries(zel::config::text_of(_preferences.cfg["output_dir"]));
  zel::extractor::OCR_CACHE::set_dir(QDir(paths::data_dir()).filePath(QStringLiteral("ocr_cache")));
  update_side_foot();
  tally_session().connect_tally();
  // Last, because a batch the user accepts needs the clients, the cache folder and the Tally
  // connection set up above.
  opening().offer_kept_batch();
}

// Packs the parts into one job for the runner. The callables are moved in, since they have to live
// on after this call returns.
services::Worker* MainWindow::run_bg(services::JobFn fn, services::Done done, services::Failed failed, const QString& busy_title, const services::Steps& job_steps,
                           int at) {
  return _jobs->run(services::Job{std::move(fn), std::move(done), std::move(failed), busy_title, job_steps, at});
}

// This and the two handlers below are reached only because the constructor turned on
// setAcceptDrops(); the opening area decides what may be dropped.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) { _opening.drag_entered(event); }

void MainWindow::dragLeaveEvent(QDragLeaveEvent*) { _opening.drag_left(); }

void MainWindow::dropEvent(QDropEvent* event) { _opening.dropped(event); }

// Only page 1, the rules, and page 4, the history, can be reloaded. Any other number, or a page
// not built yet, gives a null pointer and nothing happens.
void MainWindow::reload_page(int i) {
  QWidget* page = i == 1 ? _frame.page_rules : i == 4 ? _frame.page_history : nullptr;
  // The pages offer "reload" as an invokable method.
  if (page && page->metaObject()->indexOfMethod("reload()") >= 0) QMetaObject::invokeMethod(page, "reload");
}

}  // namespace app::main
