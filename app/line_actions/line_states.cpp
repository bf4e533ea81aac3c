// Settling a row's fate without touching its ledger (approving an amount,
// confirming a probable match, holding a line back) and taking lines out of
// the work list or bringing them back.
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/line_actions/line_rules.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "zel/books/reconcile.h"

namespace app::line_actions {

using services::prompts;

using zel::models::Match;
namespace rc = zel::reconcile;

// Turns ticked lines under review into new vouchers that are set to post. Gap lines are left out,
// and a refusal in _confirm_hidden() leaves every line as it was.
void LineActions::approve_selected() {
  MatchList rows;
  for (Match* m : selected_matches().first)
    if (m->txn->origin != u"gap") rows.push_back(m);
  if (!_confirm_hidden(QStringLiteral("Approve"))) return;
  int count = 0;
  for (Match* m : rows) {
    // Other ticked lines are passed over and not counted: with three ticked and two under review,
    // the message says 2.
    if (m->status != rc::REVIEW) continue;
    m->status = rc::NEW_VOUCHER;
    m->post = true;
    m->user = true;
    m->reason = line_rules::add_reason(m->reason, QStringLiteral("amount approved by you"));
    ++count;
  }
  _document.set_dirty(true);
  if (_line_table.model()) _line_table.model()->refresh_all();
  _statement_view.update_counts();
  on_selection();
  _notices.toast(QStringLiteral("%1 line(s) approved. Assign a ledger if they still need one.").arg(count));
}

// Works on the lines it is given, not on the ticks, and does not check their status; the caller
// passes the probable ones. The post flag is left alone.
void LineActions::_confirm(const MatchList& ms) {
  for (Match* m : ms) {
    m->status = rc::MATCHED;
    m->user = true;
    m->reason = line_rules::add_reason(m->reason, QStringLiteral("confirmed by you"));
  }
  _document.set_dirty(true);
  if (_line_table.model()) _line_table.model()->refresh_all();
  _statement_view.update_counts();
}

// Gives all ticked new vouchers one common state instead of flipping each: they are set to post if
// all were held, otherwise all are held. One held and one posting line therefore both end up held.
void LineActions::toggle_skip() {
  const MatchList ticked = selected_matches().first;
  if (!_confirm_hidden(QStringLiteral("Change"))) return;
  MatchList rows;
  for (Match* m : ticked)
    if (m->status == rc::NEW_VOUCHER) rows.push_back(m);
  // all_of() is true for an empty list, so emptiness is tested separately.
  const bool include = !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const Match* m) { return !m->post; });
  for (Match* m : rows) {
    m->post = include;
    m->user = true;
  }
  _document.set_dirty(true);
  if (_line_table.model()) _line_table.model()->refresh_all();
  _statement_view.update_counts();
  on_selection();
}

// Deleting just records line ids in the model's `deleted` set; the matches stay where they are,
// which is why restoring needs no more than removing the ids.
void LineActions::delete_selected(bool restore) {
  if (!_line_table.model()) return;
  const MatchList ticked = selected_matches().first;
  QString message;
  if (restore) {
    // A set, so that a line occurring twice among the ticked matches is counted once in the
    // message.
    std::set<int> ids;
    for (const Match* m : ticked) ids.insert(m->txn->idx);
    for (int id : ids) _line_table.model()->deleted.remove(id);
    message = QStringLiteral("%1 line(s) restored.").arg(ids.size());
  } else {
    MatchList rows;
    // Lines posted or already in Tally stay in the list even when ticked. If no others remain, the
    // function ends without asking.
    for (Match* m : ticked) {
      const QString progress = _line_table.model()->progress(*m);
      if (progress != u"posted" && progress != u"intally") rows.push_back(m);
    }
    if (rows.empty()) return;
    if (!prompts().ask_yes_no(
            &_shell.window_widget(), QStringLiteral("Korvane"),
            QStringLiteral("Delete %1 line(s) from the list?\n\nThey are not posted to Tally. You can "
                           "restore them from More \u203a Show deleted lines.")
                .arg(rows.size()),
            QMessageBox::Yes))
      return;
    for (const Match* m : rows) _line_table.model()->deleted.insert(m->txn->idx);
    message = QStringLiteral("%1 line(s) deleted from the list (More \u203a Show deleted lines to restore).")
                  .arg(rows.size());
  }
  // Reached by both branches once the ids are settled. Saving is unpaused before the draft is
  // written, and the filter runs last so that the view follows the changed set.
  table_clear();
  _drafts.set_paused(false);
  _drafts._save_draft();
  _line_table._filter();
  _notices.toast(message);
}

// Flips between the normal list and the deleted lines. The new state is worked out before
// table_clear() and the filter run, and the message afterwards tells which list is showing.
void LineActions::toggle_deleted_view() {
  if (!_line_table.proxy()) return;
  const bool on = !_line_table.proxy()->show_deleted;
  table_clear();
  _line_table._filter({.show_deleted = on});
  _notices.toast(on ? QStringLiteral("Showing %1 deleted line(s) - right-click \u203a Restore selected.")
                                .arg(_line_table.model() ? _line_table.model()->deleted.size() : 0)
                          : QStringLiteral("Back to the normal list."));
}

}  // namespace app::line_actions
