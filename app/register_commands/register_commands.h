#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <set>
#include <vector>

#include "app/services/clock.h"
#include "app/window_parts.h"

class QCheckBox;
class QBoxLayout;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPoint;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace zel::models {
struct Match;
}
namespace app::line_actions {
struct BulkChoice;
}

// The register's commands: the command bar over the grid and its "More tools"
// menu, the bigger-table mode, the column layout and heading menu, the keys on
// the grid and the commands on the current line, and the bulk bar with the
// fields the bulk mapping reads. It offers the bars to the statement page and
// the commands to the keys and menus, and draws the ticks on its bars and the
// page whenever the line actions say they changed.
// The open statement is read through its document; the grid, the ticks and
// the line actions are the ones given at construction.
namespace app::register_commands {

class RegisterCommands : public QObject {
 public:
  // One entry of the command bar's table; an entry without a button is a separator.
  struct Tool {
    QToolButton* RegisterCommands::*attr = nullptr;
    QString text;
    QString icon;
    void (*run)(RegisterCommands&) = nullptr;
    QString tip;
  };
  static const std::vector<Tool> TOOLS;
  // The commands offered only in the "More tools" menu.
  static const std::vector<QToolButton* RegisterCommands::*> RARE_TOOLS;

  RegisterCommands(document::Document& document, services::Preferences& prefs, const services::Notices& notices,
      services::Shell& shell, services::JobGate& job_gate, tally_session::TallySession& tally,
      posting::Posting& posting, statement_page::StatementView& statement_view,
      statement_page::LineTable& line_table, line_actions::LineActions& line_actions, drafts::Drafts& drafts)
      : _document(document), _prefs(prefs), _notices(notices), _shell(shell), _job_gate(job_gate), _tally(tally),
        _posting(posting), _statement_view(statement_view), _line_table(line_table), _line_actions(line_actions),
        _drafts(drafts) {}

  // Columns (register_columns.cpp)
  void _header_menu(const QPoint& pos);
  // The heading menu, owned by the window; the caller deletes it after use.
  QMenu* _column_menu();
  void _toggle_column(int column);
  void _save_columns_soon();
  void _save_columns();
  void _restore_columns();
  void _reset_columns();

  // Keys and the current line (register_keys.cpp)
  void _table_keys();
  void _tab_key(int k);
  zel::models::Match* _current_match();
  void _toggle_current_row();
  void _open_current();
  void _add_above_current();
  void _remove_current_added();
  void _edit_line_at(const QModelIndex& pidx);
  void _map_current();
  void _row_double_clicked(const QModelIndex& pidx);
  void select_all_filtered();
  void toggle_all_filtered();

  // The bill choice for `match`, or else for the current line.
  void choose_bills(zel::models::Match* match = nullptr);

  // The command bar (register_commands.cpp)
  QWidget* _command_bar();
  // Less padding in the bar and its tools, for a window short of height.
  void set_tight(bool on);
  // The bar's row, and the tool in front of which other figures may stand: at
  // its right end, before "Bigger table".
  QBoxLayout* bar_row() const;
  QWidget* end_of_row() const;
  void set_focus_view(bool on);
  void _open_rules();
  void _tool_states();

  // The bulk bar (register_bulk.cpp): its band holds the bar while lines are
  // ticked and a hint on ticking while none is.
  QWidget* _bulk_bar();
  // Shows the bar, or the hint in its band.
  void show_bulk(bool on);
  // Whether the band keeps its room while no line is ticked (a cramped window
  // gives it to the rows).
  void keep_bulk_room(bool keep);
  // Short of room (a laptop at 150 %) the bar gives up words a step at a time
  // rather than cut them: its note goes into the title's tooltip, then
  // "Select all" goes (Ctrl+A and the command bar's Select all remain), then
  // "Clear selection" and "Post selected" keep their first word.
  void fit_bulk();
  // Maps the ticked lines with what the bulk bar holds.
  void apply_bulk();
  // The map-ledger dialog for the ticked lines: its choice goes to the bulk
  // bar, then to the lines.
  void map_ledger_dialog();
  // The group a ledger typed in the bulk bar goes under.
  void _show_under(const QString& name);

  // The pictures of the ticks (register_ticks.cpp)
  void show_ticks();

  // The command bar's buttons, the "More tools" button and the bigger-table
  // toggle, each carrying its icon's name in the property "icon_name".
  const QList<QToolButton*>& tools() const { return _tools; }
  // One button per command-bar tool, named by the tool's key. The buttons of
  // the "More tools" commands stay hidden and carry their menu entry in the
  // property "action".
  QToolButton* t_more() const { return _t_more; }
  QToolButton* t_focus() const { return _t_focus; }
  QToolButton* t_selall() const { return _t_selall; }
  QToolButton* t_desel() const { return _t_desel; }
  QToolButton* t_delete() const { return _t_delete; }
  QToolButton* t_map() const { return _t_map; }
  QToolButton* t_reset() const { return _t_reset; }
  QToolButton* t_rules() const { return _t_rules; }
  QToolButton* t_config() const { return _t_config; }
  QToolButton* t_save() const { return _t_save; }
  QToolButton* t_excel() const { return _t_excel; }
  QToolButton* t_xml() const { return _t_xml; }
  QToolButton* t_err() const { return _t_err; }
  // The bulk bar, shown while lines are ticked, and its widgets.
  QFrame* bulk_band() const { return _bulk_band; }
  // The band that holds the bar or the hint, as placed in the register panel.
  QWidget* bulk_room() const;
  QLabel* bulk_hint() const { return _bulk_hint; }
  QLabel* bulk_title() const { return _bulk_title; }
  QPushButton* b_selall() const { return _b_selall; }
  QLabel* bulk_note() const { return _bulk_note; }
  QComboBox* bulk_ledger() const { return _bulk_ledger; }
  QLabel* bulk_under() const { return _bulk_under; }
  QComboBox* bulk_vt() const { return _bulk_vt; }
  // Fills the bulk ledger box with the ledgers the chosen kind of entry offers, keeping what was typed.
  void refresh_bulk_ledgers();
  QCheckBox* remember() const { return _remember; }
  QLineEdit* keyword() const { return _keyword; }
  QPushButton* b_approve() const { return _b_approve; }
  QPushButton* b_map() const { return _b_map; }
  QPushButton* b_skip() const { return _b_skip; }
  QPushButton* b_apply() const { return _b_apply; }
  QPushButton* b_post_sel() const { return _b_post_sel; }
  QPushButton* b_clear_sel() const { return _b_clear_sel; }

 private:
  line_actions::BulkChoice _bulk_choice() const;

  document::Document& _document;
  services::Preferences& _prefs;
  const services::Notices& _notices;
  services::Shell& _shell;
  services::JobGate& _job_gate;
  tally_session::TallySession& _tally;
  posting::Posting& _posting;
  statement_page::StatementView& _statement_view;
  statement_page::LineTable& _line_table;
  line_actions::LineActions& _line_actions;
  drafts::Drafts& _drafts;
  services::Clock::TimerId _col_timer = 0;
  // The columns the user hid from the heading menu: what the layout stores,
  // whatever the responsive layout hides for the window's width.
  std::set<int> _user_hidden;
  QList<QToolButton*> _tools;
  QMenu* _more_menu = nullptr;
  QToolButton* _t_more = nullptr;
  QToolButton* _t_focus = nullptr;
  QFrame* _bulk_band = nullptr;
  QStackedWidget* _bulk_room = nullptr;
  QLabel* _bulk_hint = nullptr;
  bool _keep_bulk_room = true;
  QLabel* _bulk_title = nullptr;
  QPushButton* _b_selall = nullptr;
  QLabel* _bulk_note = nullptr;
  QComboBox* _bulk_ledger = nullptr;
  QLabel* _bulk_under = nullptr;
  QComboBox* _bulk_vt = nullptr;
  QCheckBox* _remember = nullptr;
  QLineEdit* _keyword = nullptr;
  QPushButton* _b_approve = nullptr;
  QPushButton* _b_map = nullptr;
  QPushButton* _b_skip = nullptr;
  QPushButton* _b_apply = nullptr;
  QPushButton* _b_post_sel = nullptr;
  QPushButton* _b_clear_sel = nullptr;
  // What the ticks offer in the bulk bar before it gives up words to fit.
  bool _selall_offered = false;
  int _post_sel_count = 0;
  QToolButton* _t_selall = nullptr;
  QToolButton* _t_desel = nullptr;
  QToolButton* _t_delete = nullptr;
  QToolButton* _t_map = nullptr;
  QToolButton* _t_reset = nullptr;
  QToolButton* _t_rules = nullptr;
  QToolButton* _t_config = nullptr;
  QToolButton* _t_save = nullptr;
  QToolButton* _t_excel = nullptr;
  QToolButton* _t_xml = nullptr;
  QToolButton* _t_err = nullptr;
};

}  // namespace app::register_commands
