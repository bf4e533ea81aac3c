#pragma once
#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/window_parts.h"
#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

class QMenu;

namespace zel::pipeline {
struct Session;
}

// The line actions: what the user does to the ticked lines or to one line of
// the register. Ticking, mapping ledgers (typed, chosen, in bulk or by a
// keyword rule), approving, confirming and skipping, undoing autofill and
// mappings, choosing bills, allowing a repost, the row menu, and correcting,
// adding, dismissing, removing and deleting lines.
// It reads and changes the open statement through its document, and reaches
// the register and its tick set `sel_ids` and the Tally lists through the
// areas given at construction. The bars above it learn of its changes by its
// signals.
namespace app::line_actions {

// What the bulk bar holds for a mapping of the ticked lines.
struct BulkChoice {
  QString ledger;
  QString kind;  // the voucher kind's key; empty: "regular"
  QString keyword;
  bool remember = false;
};

class LineActions : public QObject {
  Q_OBJECT

 public:
  using MatchList = std::vector<zel::models::Match*>;
  using TxnPtr = std::shared_ptr<zel::models::StatementTxn>;

  LineActions(document::Document& document, services::Preferences& prefs, const services::Notices& notices,
      services::Shell& shell, services::JobGate& job_gate, tally_session::TallySession& tally,
      opening::Opening& opening, posting::Posting& posting, statement_page::StatementView& statement_view,
      statement_page::LineTable& line_table, drafts::Drafts& drafts)
      : _document(document), _prefs(prefs), _notices(notices), _shell(shell), _job_gate(job_gate), _tally(tally),
        _opening(opening), _posting(posting), _statement_view(statement_view), _line_table(line_table),
        _drafts(drafts) {}

  // The ticked rows in statement order, shown or not, and their positions.
  std::pair<MatchList, std::vector<int>> selected_matches();
  void table_clear();
  void on_selection();
  // Has the pictures of the ticks drawn again (see `ticks_changed`).
  void _selection_ui();
  // (ledger, group to create it under), or none when the user cancelled.
  std::optional<std::pair<QString, QString>> resolve_ledger(const QString& name, const QString& direction);
  void _assign(zel::models::Match& m, const QString& ledger, const QString& group, const QString& vt_choice,
               const QSet<QString>& cash_like);
  bool _editable(const zel::models::Match& m);
  // Gives `choice`'s ledger and kind to the ticked lines that may still
  // change, and learns its keyword as a rule when it is to be remembered.
  void apply_bulk(const BulkChoice& choice);
  void approve_selected();
  void _confirm(const MatchList& ms);
  void toggle_skip();
  // The mapping the user chooses for the ticked lines, starting from the kind
  // and ledger every one of them has, when they share them, and the bulk
  // bar's keyword; none when there is nothing to map or the user cancelled.
  std::optional<BulkChoice> ask_mapping(const BulkChoice& bar);
  MatchList _autofilled(std::optional<MatchList> ms = std::nullopt);
  int reset_autofill(std::optional<MatchList> ms = std::nullopt, bool confirm = true);
  void new_ledger_for_row(int src_row, const QString& typed);
  void allow_repost(const MatchList& ms);
  void clear_mapping(std::optional<MatchList> ms = std::nullopt);
  // Ledgers that make a line a contra: "Cash" and the company's cash and bank ledgers.
  QSet<QString> _cash_like() const;
  // The mapping notice's last words: what Post selected (P) then does with the ticked lines.
  QString _post_hint(const MatchList& ticked, const QString& ledger) const;
  void row_menu(const QPoint& pos);
  // The row menu for the click at `pos` (viewport coordinates), built but not
  // shown; none where there is no row.
  std::unique_ptr<QMenu> _row_menu_at(const QPoint& pos);
  void correct_line(TxnPtr txn);
  void add_missing(TxnPtr gap = {}, TxnPtr before = {}, TxnPtr edit = {});
  void dismiss_gap(const zel::models::StatementTxn& gap);
  void remove_added(const zel::models::StatementTxn& txn);
  void delete_selected(bool restore = false);
  void toggle_deleted_view();

  // Bills (line_bills.cpp)
  bool _bills_on();
  QString _bill_block_reason(const zel::models::Match& match);
  // The bill choice for the receipt line `match`; none: the user is told to pick one.
  void choose_bills(zel::models::Match* match);

 signals:
  // The ticks, or what the ticked lines allow, changed.
  void ticks_changed();
  // The user made a ledger: the lists that offer ledgers must show it.
  void ledger_made();
  // The user asked to map the ticked lines through the bulk bar.
  void map_asked();
  // A learned rule was saved: what counts the saved rules must count it.
  void rules_changed();

 private:
  void _open_bill_dialog(zel::models::Match& match, const std::shared_ptr<zel::pipeline::Session>& s);
  // Whether `action` may go ahead on the ticked lines (see ticked_lines::confirm_hidden).
  bool _confirm_hidden(const QString& action);
  // The correction dialog on the line, and what its answer changes.
  void _open_correction(const TxnPtr& txn);
  // Blanks the rows' ledgers as the user's decision `reason`, then saves,
  // refreshes and toasts `notice`.
  void _clear_ledgers(const MatchList& rows, const QString& reason, const QString& notice);
  std::optional<zel::Decimal> _prev_balance(const zel::models::Statement& st, const zel::models::StatementTxn* txn);
  void _after_lines_changed(const QString& msg);

  document::Document& _document;
  services::Preferences& _prefs;
  const services::Notices& _notices;
  services::Shell& _shell;
  services::JobGate& _job_gate;
  tally_session::TallySession& _tally;
  opening::Opening& _opening;
  posting::Posting& _posting;
  statement_page::StatementView& _statement_view;
  statement_page::LineTable& _line_table;
  drafts::Drafts& _drafts;
};

}  // namespace app::line_actions
