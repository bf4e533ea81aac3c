// Settling a row's fate without touching its ledger (approving an amount,
// confirming a probable match, holding a line back) and taking lines out of
// the work list or bringing them back.
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/line_actions/line_rules.h"
#include "app/main/main_window.h"
#include "app/register_commands/register_commands.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/services/prompts.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/widgets/toast.h"
#include "zel/books/reconcile.h"

namespace app::line_actions {

using services::prompts;

using zel::models::Match;
namespace rc = zel::reconcile;

void LineActions::approve_selected() {
  MatchList rows;
  for (Match* m : selected_matches().first)
    if (m->txn->origin != u"gap") rows.push_back(m);
  if (!main.register_commands()._confirm_hidden(QStringLiteral("Approve"))) return;
  int count = 0;
  for (Match* m : rows) {
    if (m->status != rc::REVIEW) continue;
    m->status = rc::NEW_VOUCHER;
    m->post = true;
    m->user = true;
    m->reason = line_rules::add_reason(m->reason, QStringLiteral("amount approved by you"));
    ++count;
  }
  main.document().set_dirty(true);
  if (main.line_table().model()) main.line_table().model()->refresh_all();
  main.statement_view().update_counts();
  on_selection();
  if (main.toast)
    main.toast->show_msg(QStringLiteral("%1 line(s) approved. Assign a ledger if they still need one.").arg(count));
}

void LineActions::_confirm(const MatchList& ms) {
  for (Match* m : ms) {
    m->status = rc::MATCHED;
    m->user = true;
    m->reason = line_rules::add_reason(m->reason, QStringLiteral("confirmed by you"));
  }
  main.document().set_dirty(true);
  if (main.line_table().model()) main.line_table().model()->refresh_all();
  main.statement_view().update_counts();
}

void LineActions::toggle_skip() {
  const MatchList ticked = selected_matches().first;
  if (!main.register_commands()._confirm_hidden(QStringLiteral("Change"))) return;
  MatchList rows;
  for (Match* m : ticked)
    if (m->status == rc::NEW_VOUCHER) rows.push_back(m);
  const bool include = !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const Match* m) { return !m->post; });
  for (Match* m : rows) {
    m->post = include;
    m->user = true;
  }
  main.document().set_dirty(true);
  if (main.line_table().model()) main.line_table().model()->refresh_all();
  main.statement_view().update_counts();
  on_selection();
}

void LineActions::delete_selected(bool restore) {
  if (!main.line_table().model()) return;
  const MatchList ticked = selected_matches().first;
  QString message;
  if (restore) {
    std::set<int> ids;
    for (const Match* m : ticked) ids.insert(m->txn->idx);
    for (int id : ids) main.line_table().model()->deleted.remove(id);
    message = QStringLiteral("%1 line(s) restored.").arg(ids.size());
  } else {
    MatchList rows;
    for (Match* m : ticked) {
      const QString progress = main.line_table().model()->progress(*m);
      if (progress != u"posted" && progress != u"intally") rows.push_back(m);
    }
    if (rows.empty()) return;
    if (!prompts().ask_yes_no(
            &main, QStringLiteral("Korvane"),
            QStringLiteral("Delete %1 line(s) from the list?\n\nThey are not posted to Tally. You can "
                           "restore them from More \u203a Show deleted lines.")
                .arg(rows.size()),
            QMessageBox::Yes))
      return;
    for (const Match* m : rows) main.line_table().model()->deleted.insert(m->txn->idx);
    message = QStringLiteral("%1 line(s) deleted from the list (More \u203a Show deleted lines to restore).")
                  .arg(rows.size());
  }
  table_clear();
  main.drafts().set_paused(false);
  main.drafts()._save_draft();
  main.line_table()._filter();
  if (main.toast) main.toast->show_msg(message);
}

void LineActions::toggle_deleted_view() {
  if (!main.line_table().proxy()) return;
  const bool on = !main.line_table().proxy()->show_deleted;
  table_clear();
  main.line_table()._filter({.show_deleted = on});
  if (main.toast)
    main.toast->show_msg(on ? QStringLiteral("Showing %1 deleted line(s) - right-click \u203a Restore selected.")
                                  .arg(main.line_table().model() ? main.line_table().model()->deleted.size() : 0)
                            : QStringLiteral("Back to the normal list."));
}

}  // namespace app::line_actions
