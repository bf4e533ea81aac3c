// The ticked lines: the tick set `sel_ids` is the authority, the register's
// selection only its picture for the rows shown. The bulk bar follows it.
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/document/document.h"
#include "app/line_actions/line_actions.h"
#include "app/main/main_window.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/review/page_images.h"
#include "app/review/source_strip.h"
#include "app/rows/filter.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/suggestions.h"
#include "app/widgets/vocabulary.h"
#include "zel/books/reconcile.h"
#include "zel/pipeline/session.h"

namespace app::line_actions {

using zel::models::Match;
namespace rc = zel::reconcile;

namespace {

bool is_gap_line(const Match& m) { return m.txn->origin == u"gap"; }

}  // namespace

std::pair<LineActions::MatchList, std::vector<int>> LineActions::selected_matches() {
  std::pair<MatchList, std::vector<int>> out;
  if (!main.line_table().model() || main.line_table().sel_ids().empty()) return out;
  const auto rows = main.line_table().model()->matches();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (main.line_table().sel_ids().contains(rows[i].txn->idx)) {
      out.first.push_back(&rows[i]);
      out.second.push_back(static_cast<int>(i));
    }
  return out;
}

void LineActions::table_clear() {
  main.line_table().fresh_mapped().reset();
  main.line_table().sel_ids().clear();
  if (main.line_table().table()) {
    main.line_table().sel_sync() = true;
    try {
      main.line_table().table()->clearSelection();
    } catch (...) {
      main.line_table().sel_sync() = false;
      throw;
    }
    main.line_table().sel_sync() = false;
  }
  _selection_ui();
}

void LineActions::on_selection() {
  if (!main.line_table().sel_sync() && main.line_table().table() && main.line_table().table()->selectionModel() && main.line_table().model() && main.line_table().proxy()) {
    std::set<int> now;
    const auto rows = main.line_table().model()->matches();
    for (const QModelIndex& shown : main.line_table().table()->selectionModel()->selectedRows()) {
      const int row = main.line_table().proxy()->mapToSource(shown).row();
      if (row >= 0 && static_cast<std::size_t>(row) < rows.size())
        now.insert(rows[static_cast<std::size_t>(row)].txn->idx);
    }
    std::set<int> base;
    if (!main.register_commands()._take_fresh()) {
      base = main.line_table().sel_ids();
      for (int id : main.line_table()._vis_ids()) base.erase(id);
    }
    base.insert(now.begin(), now.end());
    main.line_table().sel_ids() = std::move(base);
  }
  _selection_ui();
}

void LineActions::_selection_ui() {
  main.register_commands()._tool_states();
  const MatchList ms = selected_matches().first;
  const std::vector<int> vis = main.line_table()._vis_ids();
  int nvis = 0;
  for (int id : vis)
    if (main.line_table().sel_ids().contains(id)) ++nvis;
  const int shown = static_cast<int>(vis.size());
  if (main.line_table().hdr()) main.line_table().hdr()->set_state(nvis == 0 ? 0 : nvis == shown ? 2 : 1);
  main.line_table()._update_foot();
  if (main.line_table().src()) {
    const bool was_hidden = main.line_table().src()->isHidden();
    if (ms.size() == 1 && main.document().session()) {
      const auto& txn = ms.front()->txn;
      main.line_table().src()->show_txn(txn, main.document().session()->pdf,
                         main.document().password().isEmpty() ? std::nullopt : std::optional<QString>(main.document().password()),
                         txn ? review::page_turn(main.document().session()->statement, txn->page) : 0.0);
    } else {
      main.line_table().src()->hide();
    }
    if (was_hidden && !main.line_table().src()->isHidden()) main.line_table()._keep_current_row_in_view();
  }
  if (!main.bulk) return;
  if (ms.empty()) {
    main.bulk->hide();
    return;
  }
  MatchList editable;
  int n_gap = 0;
  zel::Decimal total;
  for (Match* m : ms) {
    if (_editable(*m)) editable.push_back(m);
    if (is_gap_line(*m)) ++n_gap;
    total = total + m->txn->amount();
  }
  const int hidden = static_cast<int>(ms.size()) - nvis;
  const int locked = static_cast<int>(ms.size() - editable.size()) - n_gap;
  const int np = static_cast<int>(main.posting()._postable(ms).size());
  if (main.register_commands().b_selall()) {
    main.register_commands().b_selall()->setText(QStringLiteral("Select all %1 shown").arg(shown));
    main.register_commands().b_selall()->setVisible(nvis < shown);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{main.register_commands().bulk_ledger(), main.register_commands().bulk_vt(), main.register_commands().remember(), main.register_commands().keyword(),
                                                    main.register_commands().b_apply(), main.register_commands().bulk_under()})
    if (w) w->hide();
  if (main.register_commands().b_map()) main.register_commands().b_map()->setVisible(!editable.empty());
  if (main.register_commands().b_skip()) main.register_commands().b_skip()->setVisible(!editable.empty());
  if (main.register_commands().b_post_sel()) {
    main.register_commands().b_post_sel()->setText(QStringLiteral("Post selected (%1)").arg(np));
    main.register_commands().b_post_sel()->setVisible(np > 0);
  }
  if (main.register_commands().bulk_title())
    main.register_commands().bulk_title()->setText(QStringLiteral("%1 selected \u00b7 \u20b9").arg(ms.size()) + rows::money(total));
  QStringList note;
  if (hidden > 0) note << QStringLiteral("%1 not shown by filters").arg(hidden);
  if (locked > 0) note << QStringLiteral("%1 already matched (not changed)").arg(locked);
  if (n_gap > 0) note << QStringLiteral("%1 missing line(s) - use 'Add missing line\u2026'").arg(n_gap);
  if (main.register_commands().bulk_note()) main.register_commands().bulk_note()->setText(note.join(QStringLiteral(" \u00b7 ")));
  if (editable.empty()) {
    if (main.register_commands().b_approve()) main.register_commands().b_approve()->hide();
    main.bulk->show();
    return;
  }
  if (main.register_commands().keyword()) {
    const QString typed = main.line_table().search() ? main.line_table().search()->text().trimmed() : QString();
    if (!typed.isEmpty()) {
      main.register_commands().keyword()->setText(typed);
    } else {
      QStringList narrations;
      for (const Match* m : editable) narrations << m->txn->narration;
      main.register_commands().keyword()->setText(widgets::guess_keyword(narrations));
    }
  }
  if (main.register_commands().bulk_ledger()) {
    std::set<QString> leds;
    for (const Match* m : editable) leds.insert(m->ledger);
    const bool one = leds.size() == 1 && !main.line_table().model()->suspense.contains(*leds.begin());
    main.register_commands().bulk_ledger()->setEditText(one ? *leds.begin() : QString());
  }
  bool review = false;
  bool any_new = false;
  bool all_held = true;
  for (const Match* m : editable) {
    if (m->status == rc::REVIEW) review = true;
    if (m->status == rc::NEW_VOUCHER) {
      any_new = true;
      if (m->post) all_held = false;
    }
  }
  if (main.register_commands().b_approve()) main.register_commands().b_approve()->setVisible(review);
  if (main.register_commands().b_skip())
    main.register_commands().b_skip()->setText(any_new && all_held ? QStringLiteral("Include again") : QStringLiteral("Don't post"));
  main.bulk->show();
}

void LineActions::_show_under(const QString& raw) {
  if (!main.register_commands().bulk_under()) return;
  const QString name = raw.trimmed();
  if (name.isEmpty() || name == widgets::NEW_LEDGER) {
    main.register_commands().bulk_under()->setText(QString());
    return;
  }
  QString grp = main.tally_session().tally_ledgers().value(name);
  if (grp.isEmpty()) {
    const auto it = main.tally_session().created().find(name);
    if (it != main.tally_session().created().end()) grp = it->second;
  }
  if (!grp.isEmpty())
    main.register_commands().bulk_under()->setText(QStringLiteral("under ") + grp);
  else if (!main.tally_session().tally_ledgers().empty())
    main.register_commands().bulk_under()->setText(QStringLiteral("new ledger - you will choose its group"));
  else
    main.register_commands().bulk_under()->setText(QString());
}

}  // namespace app::line_actions
