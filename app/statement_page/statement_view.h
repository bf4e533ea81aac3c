#pragma once
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/statement_page/balance_check.h"
#include "app/window_parts.h"

class QFrame;
class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLayout;
class QMenu;
class QPushButton;
class QVBoxLayout;

namespace zel::models {
struct Statement;
}
namespace zel::pipeline {
struct Session;
}
namespace app::widgets {
class Fig;
class ReconBlock;
class StepBar;
}  // namespace app::widgets

// The statement header and view: showing an analysed session as the open
// statement, the header over the register (title and head commands, steps
// bar, balance pill, detail lines, banner, summary strip and notes), the
// counts on it, the posting register's marks, the books-are-empty choice, and
// the details and issue dialogs with the jump to a line. It offers the header
// builder to the page frame, `show_session` and `update_counts` to every area
// that changes lines, and its widgets to the layout and the tests.
// The open statement is read and changed through its document; the grid and
// its filters, the Tally lists and what the view reads of the file's opening
// are the ones given at construction. What the user asks of the areas above
// it (open a file, post, re-read...) it signals.
namespace app::statement_page {

class StatementView : public QObject {
  Q_OBJECT

 public:
  // What the view reads of the opening of the file it shows.
  struct OpeningFacts {
    // How `ledger` came to be the statement's bank ledger; empty when it was not chosen for it.
    std::function<QString(const QString& ledger)> ledger_reason;
    // True when the user answered that `ledger` is the statement's bank ledger.
    std::function<bool(const QString& ledger)> chosen_by_user;
    // True once after a file was opened: the show that follows announces it.
    std::function<bool()> take_open_view;
    // What was known of the file when it was opened ("new", "when"); the view adds "restored".
    std::function<nlohmann::ordered_json&()> open_info;
  };

  StatementView(document::Document& document, services::Preferences& prefs, const services::Notices& notices,
      const services::Opener& opener, services::Shell& shell, tally_session::TallySession& tally,
      OpeningFacts opening, statement_page::LineTable& line_table, drafts::Drafts& drafts)
      : _document(document), _prefs(prefs), _notices(notices), _opener(opener), _shell(shell), _tally(tally),
        _opening(std::move(opening)), _line_table(line_table), _drafts(drafts) {}

  // The header block, the banner and the summary strip, added to `column`
  // (statement_header.cpp).
  void build_head(QVBoxLayout* column);

  // Showing a session (statement_view_show.cpp)
  void show_session(std::shared_ptr<zel::pipeline::Session> s);
  // What the view shows of a session just shown, as the document announces
  // it: the title, details and quality line; then the banner, counts, tick
  // column and the opening note.
  void _show_header();
  void _show_counts();
  void _announce_open();

  // Header, banner, notes and counts (statement_view.cpp)
  void _header_meta(const zel::pipeline::Session& s);
  void update_banner();
  // Why posting waits on what the banner shows, naming the banner's button;
  // none when the banner shows nothing that stops a posting.
  std::optional<QString> posting_refusal();
  QStringList notes();
  // Why no line was read from the statement shown, in the user's words, for
  // where its lines would be; empty when nothing says why.
  QString nothing_read() const;
  void show_notes();
  void allow_empty_books();
  // The user declared the books empty for this company and bank ledger; a
  // re-match passes "allow_empty_books" only while this holds.
  bool empty_books_allowed(const QString& company_name, const QString& bank_ledger) const;
  void update_counts();
  // Warns that the learned-rules file in use cannot be read (none of its rules apply).
  void _tell_rules_unreadable();

  // Marks the shown session's lines that the posting register holds; fills
  // `from_register()` (statement_view_register.cpp).
  void _apply_register();

  // Balance, quality, steps and the dialogs (statement_view_lines.cpp)
  static std::optional<BalanceCheck> balance_check(const zel::models::Statement& st);
  void _balance_line(const zel::models::Statement& st);
  void _quality_line(const zel::models::Statement& st);
  void _update_steps();
  void _status_pill(const zel::models::Statement& st);
  void _pill_style(const std::optional<QString>& txt, const QString& col, const QString& bg);
  void _step_clicked(int step);
  void show_details();
  // The statement's details as show_details shows them (none without a statement).
  std::unique_ptr<QDialog> details_dialog();
  void show_issues();
  void goto_line(int idx);

  // The header's widgets; the title row holds the title and the head commands.
  QHBoxLayout* head_actions() const { return _head_actions; }
  QLabel* h1() const { return _h1; }
  QLabel* meta() const { return _meta; }
  widgets::StepBar* steps() const { return _steps; }
  QPushButton* status_pill() const { return _status_pill_btn; }
  QLabel* qline() const { return _qline; }
  QLabel* bline() const { return _bline; }
  QLabel* pline() const { return _pline; }
  QPushButton* b_open() const { return _b_open; }
  QPushButton* b_batch() const { return _b_batch; }
  QPushButton* b_notes() const { return _b_notes; }
  QPushButton* b_more() const { return _b_more; }
  QPushButton* b_post() const { return _b_post; }
  QFrame* banner() const { return _banner; }
  QLabel* banner_text() const { return _banner_text; }
  QPushButton* banner_btn() const { return _banner_btn; }
  // Where the header's parts stand (statement_header.cpp). A window short of
  // height keeps them close, so that the register below has the height: all
  // of them tight, the balance pill beside the head commands, the figures one
  // small line on the steps' row, the banner on one line (its words cut short
  // and whole in its tooltip). Given `figures_home` (the command bar's row) the
  // figures stand there in front of `figures_before` and the steps join the
  // title: the header is then a single row. `room` is the width the header's
  // rows have.
  struct HeadFit {
    bool short_window = false;
    int room = 0;
    int steps_level = 0;  // the steps' compact level for the width, before any room is taken
    QBoxLayout* figures_home = nullptr;
    QWidget* figures_before = nullptr;
  };
  void fit_head(const HeadFit& fit);
  // The least width of the title row with the steps in it at compact `level`,
  // the title cut to a few words.
  int one_row_least(int level) const;
  // `banner_shown` is what the banner shows of its words, `pill_shown` what
  // the balance pill shows of its message.
  QString banner_shown() const;
  QString pill_shown() const;
  // What the banner's button does now; none while it offers nothing.
  std::function<void()>& banner_action() { return _banner_action; }
  widgets::Fig* c_total() const { return _c_total; }
  widgets::Fig* c_matched() const { return _c_matched; }
  widgets::Fig* c_ready() const { return _c_ready; }
  widgets::Fig* c_needs() const { return _c_needs; }
  QFrame* summary_box() const { return _summary_box; }
  widgets::ReconBlock* c_kvs() const { return _c_kvs; }
  widgets::Fig* c_diff() const { return _c_diff; }

  // Other statement file name -> lines of this statement the last show newly
  // marked as posted from it, in the order found.
  std::vector<std::pair<QString, int>>& from_register() { return _from_register; }
  // The other statement whose lines of these dates the posting register
  // holds on this bank ledger, none of them this statement's: another bank
  // account shares the ledger (empty: none seen).
  const QString& shares_ledger_with() const { return _shares_ledger_with; }
  // The last opened file's announcement (text, colour); empty text: none.
  std::pair<QString, QString>& open_flag() { return _open_flag; }
  QString& open_flag_head() { return _open_flag_head; }
  // The file the announcement was made for.
  QString& flag_file() { return _flag_file; }

 signals:
  // Another file to open ("Open another…", the first step).
  void open_asked();
  // The spreadsheet's columns to choose again.
  void sheet_columns_asked();
  // The statement to read and match again (the banner's "Retry").
  void reanalyse_asked();
  // The user to be asked which bank ledger the statement belongs to, told
  // `why` (empty: nothing printed on it tells).
  void ledger_question_asked(const QString& why);
  // Tally's reading to be diagnosed (the banner of a reading that saw no vouchers).
  void diagnosis_asked();
  // The ready lines to post ("Post to Tally", the last step).
  void post_asked();
  // The error report to take out as an Excel file.
  void error_report_asked();
  // The deleted lines to show, to restore some, or to hide again.
  void deleted_view_asked();
  // The commands of the "More" menu on the grid's current line.
  void edit_current_asked();
  void add_above_current_asked();
  void remove_current_added_asked();
  // The counts are being brought up to date, before the chips show them.
  void counting();

 private:
  // A link of the header's lines: "missing" selects the missing lines; any
  // other target opens the issue list.
  void _follow_link(const QString& target);
  // The header's "More" menu.
  QMenu* _more_menu(QPushButton* owner);
  QLayout* title_row();
  QLayout* steps_row();
  void set_banner_one_line(bool on);
  // The steps' compact level that lets `row` fit `room`, from `level` up.
  int steps_level_for(QBoxLayout* row, int level, int room);
  QFrame* make_banner();
  // What the banner shows for the current session: its text (rich), its
  // button and what that does, and, when posting waits on it, why.
  struct BannerState {
    QString text;
    QString button;
    std::function<void()> action;
    QString refusal;
  };
  std::optional<BannerState> _banner_state();
  QFrame* summary_strip();

  document::Document& _document;
  services::Preferences& _prefs;
  const services::Notices& _notices;
  const services::Opener& _opener;
  services::Shell& _shell;
  tally_session::TallySession& _tally;
  OpeningFacts _opening;
  statement_page::LineTable& _line_table;
  drafts::Drafts& _drafts;
  QLabel* _h1 = nullptr;
  QLabel* _meta = nullptr;
  QHBoxLayout* _head_actions = nullptr;
  QHBoxLayout* _steps_row = nullptr;
  // The statement column: the summary strip's own row is in it.
  QVBoxLayout* _column = nullptr;
  bool _tight = false;
  // The balance pill's colours, kept for a change of its padding.
  QString _pill_fg;
  QString _pill_bg;
  widgets::StepBar* _steps = nullptr;
  QPushButton* _status_pill_btn = nullptr;
  QLabel* _qline = nullptr;
  QLabel* _bline = nullptr;
  QLabel* _pline = nullptr;
  QPushButton* _b_open = nullptr;
  QPushButton* _b_batch = nullptr;
  QPushButton* _b_notes = nullptr;
  QPushButton* _b_more = nullptr;
  QPushButton* _b_post = nullptr;
  QFrame* _banner = nullptr;
  QLabel* _banner_text = nullptr;
  QPushButton* _banner_btn = nullptr;
  std::function<void()> _banner_action;
  widgets::Fig* _c_total = nullptr;
  widgets::Fig* _c_matched = nullptr;
  widgets::Fig* _c_ready = nullptr;
  widgets::Fig* _c_needs = nullptr;
  QFrame* _summary_box = nullptr;
  widgets::ReconBlock* _c_kvs = nullptr;
  widgets::Fig* _c_diff = nullptr;

  std::vector<std::pair<QString, int>> _from_register;
  QString _shares_ledger_with;
  // The lines the draft restored on the session shown last.
  int _restored = 0;
  // What the user was told of damaged posting registers left in place, so each is told once.
  QSet<QString> _register_told;
  std::pair<QString, QString> _open_flag;
  // The flag as the header keeps it: without the count of lines done, which
  // the progress line under it gives as it is now, not as it was on opening.
  QString _open_flag_head;
  QString _flag_file;
  std::optional<BalanceCheck> _balance;
  // Whether the file of the statement _balance checks reads as a spreadsheet:
  // looked at once, not at each count or resize that words the pill again.
  bool _sheet = false;
  // The company and bank ledger the books were declared empty for.
  std::optional<std::pair<QString, QString>> _empty_books_for;
};

}  // namespace app::statement_page
