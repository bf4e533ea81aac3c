#pragma once
#include <QDate>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/rows/filter.h"
#include "app/window_parts.h"
#include "zel/decimal/decimal.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace zel::models {
struct StatementTxn;
}
namespace app::review {
class SourceStrip;
}
namespace app::rows {
class Rows;
}
namespace app::widgets {
class CheckHeader;
class FlowLayout;
class Grid;
class LedgerDelegate;
}  // namespace app::widgets

// The line table: the register panel under the statement's header. It owns
// the status chips, the direction buttons and the search box, the filter
// panel with its quick amount ranges, the grid with its row model, filter,
// ledger editor and tick header, the tick set (the program's record of the
// ticked lines; the grid's selection is only its picture), the "no rows" box,
// the source strip and the footer. It offers the panel to the statement page,
// filtering and the ticks to the commands and line actions, and its widgets
// to whoever shows or reads them.
// The settings, the statement's counts and the Tally lists are the ones given
// at construction. What the user asks of the grid beyond filtering and ticking
// it signals, for the areas above it.
namespace app::statement_page {

class ColumnRoom;

// Register row height by display density.
extern const std::map<QString, int> ROW_H;
int row_height(const QString& density);

class LineTable : public QObject {
  Q_OBJECT

 public:
  // Parts built elsewhere, for a window whose statement page is never built.
  struct Parts {
    rows::Rows* model = nullptr;
    rows::Filter* proxy = nullptr;
    widgets::Grid* table = nullptr;
    QPushButton* b_filters = nullptr;
    QButtonGroup* chips = nullptr;
  };

  LineTable(services::Preferences& prefs, const services::Notices& notices, services::Shell& shell,
      tally_session::TallySession& tally, drafts::Drafts& drafts, statement_page::StatementView& statement_view)
      : _prefs(prefs), _notices(notices), _shell(shell), _tally(tally), _drafts(drafts),
        _statement_view(statement_view) {}

  // Takes the parts given; a part not given stays as it is.
  void use_parts(const Parts& parts);

  // The register panel: the command bar, register bar, filter panel, the bulk
  // bar and the grid with its overlay, source strip and footer. A bar not
  // given is left out.
  QFrame* build_panel(QWidget* command_bar, QWidget* bulk_bar);
  // Arranges the register bar and the quick-range row again whenever the room
  // in `scroll` or the width their texts need changes.
  void watch_room(QScrollArea* scroll);
  // The width the register panel gives its rows; none while the panel is not
  // yet in the statement column.
  std::optional<int> panel_room() const;
  // Chips and search side by side when `wide` and they fit, else stacked.
  void _place_filters(bool wide);
  // Arranges them again for the width last asked for.
  void place_filters_again();
  // A window short of height: the chips, the search row and the grid's
  // heading keep less room around them, so the register keeps its rows.
  void set_tight(bool on);
  // Puts `bulk` (the bulk bar's band, given to `build_panel`) over the grid,
  // or under it, where its coming and going moves no row.
  void place_bulk(QWidget* bulk, bool below_grid);
  // The grid keeps at least `rows` rows under its heading before the page
  // scrolls; 0: the usual least height.
  void set_least_rows(int rows);

  // Filters (line_filters.cpp, line_filters_quick.cpp)
  std::vector<long long> _breaks();
  void _build_quick();
  void edit_ranges();
  // One amount band: none on a side leaves that side open.
  void quick_range(std::optional<long long> lo, std::optional<long long> hi);
  // Raise zel::ValueError for text that is no amount / date they accept.
  static std::optional<zel::Decimal> _money_in(const QString& text);
  static std::optional<QDate> _date_in(const QString& text);
  void apply_filters();
  QStringList _adv_desc();
  void _fmsg_err(const QString& message);
  void _after_post();
  void _show_rest(const QString& link = {});
  void set_progress_filter(const QString& key);
  void set_dir_filter(const QString& key);
  void clear_filters();
  // Empties the search box: words typed for one set of lines would hide the
  // lines of the next statement, or the lines left after a posting.
  void clear_search();

  // The grid and the ticks (line_table_ticks.cpp, line_table_view.cpp)
  void _filter(const rows::FilterChange& change = {});
  std::vector<int> _vis_ids();
  void _reselect();
  void _progress_line();
  // The tick handling and the statement view call these after each change of
  // ticks or lines.
  void _keep_current_row_in_view();
  void _update_foot();
  void _update_no_rows();

  // The tick set: ids of the ticked lines, shown or not.
  std::set<int>& sel_ids() { return _sel_ids; }
  // True while the grid's selection is being set from the ticks.
  bool& sel_sync() { return _sel_sync; }
  // The lines a bulk mapping just mapped, while they are still the ticks.
  std::optional<std::set<int>>& fresh_mapped() { return _fresh_mapped; }
  // The amount filter's upper bound excludes itself (set by a quick range).
  bool& strict() { return _strict; }
  // How the register bar and the quick-range row stand now.
  std::optional<bool> fwide() const { return _fwide; }
  bool qwide() const { return _qwide; }

  rows::Rows* model() const { return _model; }
  rows::Filter* proxy() const { return _proxy; }
  widgets::Grid* table() const { return _table; }
  widgets::LedgerDelegate* led_delegate() const { return _led_delegate; }
  widgets::CheckHeader* hdr() const { return _hdr; }
  QFrame* no_rows() const { return _no_rows; }
  QLabel* no_rows_text() const { return _no_rows_text; }
  review::SourceStrip* src() const { return _src; }
  QLabel* foot() const { return _foot; }
  // How the grid's columns share its width (none until the grid is made).
  ColumnRoom* column_room() const { return _column_room; }
  QWidget* chips_w() const { return _chips_w; }
  QButtonGroup* chips() const { return _chips; }
  // Chip key -> chip; each chip carries the properties "key" and "base".
  const std::map<QString, QPushButton*>& chip_btns() const { return _chip_btns; }
  QGridLayout* fgrid() const { return _fgrid; }
  QWidget* search_w() const { return _search_w; }
  QButtonGroup* dirs() const { return _dirs; }  // each button carries the property "key"
  QLineEdit* search() const { return _search; }
  QPushButton* b_filters() const { return _b_filters; }
  QFrame* fpanel() const { return _fpanel; }
  QLineEdit* f_min() const { return _f_min; }
  QLineEdit* f_max() const { return _f_max; }
  QLineEdit* f_exact() const { return _f_exact; }
  QLineEdit* f_from() const { return _f_from; }
  QLineEdit* f_to() const { return _f_to; }
  QComboBox* f_ledger() const { return _f_ledger; }
  QComboBox* f_prog() const { return _f_prog; }
  QComboBox* f_status() const { return _f_status; }
  widgets::FlowLayout* f_row2() const { return _f_row2; }
  QWidget* f_quick_w() const { return _f_quick_w; }
  widgets::FlowLayout* f_quick_row() const { return _f_quick_row; }
  QVBoxLayout* f_vbox() const { return _f_vbox; }
  QLabel* f_msg() const { return _f_msg; }

 signals:
  // A ledger typed in a row's ledger cell is not in Tally yet: it is to be made.
  void new_ledger_asked(int row, const QString& name);
  // The row menu, asked at `pos` in the grid's viewport.
  void row_menu_asked(const QPoint& pos);
  // The grid's selection changed, also while the ticks are being put on it.
  void selection_changed();
  // A line the source strip offers to correct.
  void correction_asked(const std::shared_ptr<zel::models::StatementTxn>& txn);
  // The ticks are shown on the grid again.
  void ticks_shown();
  // The tick column's heading was clicked.
  void tick_all_asked();
  // The heading's menu, asked at `pos` in the heading.
  void header_menu_asked(const QPoint& pos);
  // The heading is made: the column layout the user saved can be put back.
  // A column resized after it is the user's doing.
  void header_made();
  void columns_resized();
  // The grid is made: its keys can be set.
  void grid_made();
  void row_double_clicked(const QModelIndex& index);
  // Shift+double-click: the bank line itself to edit.
  void line_edit_asked(const QModelIndex& index);

 private:
  QFrame* _filter_panel();
  // The register bar (line_table_bar.cpp)
  QWidget* _chips_row();
  QFrame* _direction_segment();
  QWidget* _search_row();
  // The grid (line_table_grid.cpp)
  void _build_grid(QVBoxLayout* panel);
  void _set_up_view();
  void _set_up_header();
  void _restore_layout();
  void _connect_rows();
  void _no_rows_overlay();
  // Where the bar's halves and the quick-range row stand (line_table_layout.cpp)
  bool _one_row_fits() const;
  bool _quick_row_fits() const;
  void _place_register_bar(bool wide);
  void _place_quick_row(bool wide);
  void _hold_quick_row();
  // The filter panel's boxes, buttons and lines closer in a short window.
  void _tighten_filters();

  services::Preferences& _prefs;
  const services::Notices& _notices;
  services::Shell& _shell;
  tally_session::TallySession& _tally;
  drafts::Drafts& _drafts;
  statement_page::StatementView& _statement_view;
  QWidget* _chips_w = nullptr;
  QButtonGroup* _chips = nullptr;
  std::map<QString, QPushButton*> _chip_btns;
  QGridLayout* _fgrid = nullptr;
  QWidget* _search_w = nullptr;
  QButtonGroup* _dirs = nullptr;
  QLineEdit* _search = nullptr;
  QPushButton* _b_filters = nullptr;
  std::optional<bool> _fwide;  // none until first arranged
  bool _fwide_asked = false;   // the window is wide enough to ask for one row
  bool _tight = false;
  QFrame* _fpanel = nullptr;
  rows::Rows* _model = nullptr;
  rows::Filter* _proxy = nullptr;
  widgets::Grid* _table = nullptr;
  widgets::LedgerDelegate* _led_delegate = nullptr;
  widgets::CheckHeader* _hdr = nullptr;
  ColumnRoom* _column_room = nullptr;
  std::set<int> _sel_ids;
  bool _sel_sync = false;
  QFrame* _no_rows = nullptr;
  QLabel* _no_rows_text = nullptr;
  review::SourceStrip* _src = nullptr;
  QLabel* _foot = nullptr;
  QLineEdit* _f_min = nullptr;
  QLineEdit* _f_max = nullptr;
  QLineEdit* _f_exact = nullptr;
  QLineEdit* _f_from = nullptr;
  QLineEdit* _f_to = nullptr;
  QComboBox* _f_ledger = nullptr;
  QComboBox* _f_prog = nullptr;
  QComboBox* _f_status = nullptr;
  widgets::FlowLayout* _f_row1 = nullptr;
  widgets::FlowLayout* _f_row2 = nullptr;
  QWidget* _f_quick_w = nullptr;
  widgets::FlowLayout* _f_quick_row = nullptr;
  QVBoxLayout* _f_vbox = nullptr;
  bool _qwide = false;
  QLabel* _f_msg = nullptr;
  bool _strict = false;
  std::optional<std::set<int>> _fresh_mapped;
};

}  // namespace app::statement_page
