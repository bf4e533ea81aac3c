// The ticked lines: the tick set `sel_ids` is the authority, the register's
// selection only its picture for the rows shown. The bulk bar follows it.
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/main/main_window.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/review/source_strip.h"
#include "app/rows/filter.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/suggestions.h"
#include "app/widgets/vocabulary.h"
#include "zel/pipeline/session.h"
#include "zel/reconcile.h"

namespace app::main {

using zel::models::Match;
namespace rc = zel::reconcile;

namespace {

bool is_gap_line(const Match& m) { return m.txn->origin == u"gap"; }

}  // namespace

std::pair<MainWindow::MatchList, std::vector<int>> MainWindow::selected_matches() {
  std::pair<MatchList, std::vector<int>> out;
  if (!model || sel_ids.empty()) return out;
  const auto rows = model->matches();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (sel_ids.contains(rows[i].txn->idx)) {
      out.first.push_back(&rows[i]);
      out.second.push_back(static_cast<int>(i));
    }
  return out;
}

// Drops the ticks first, then the grid's highlight, then redraws what depends on them.
void MainWindow::table_clear() {
  _fresh_mapped.reset();
  sel_ids.clear();
  if (table) {
    // Clearing the grid reports a selection change. The flag keeps on_selection() from reading
    // that as the user's act; it is lowered on an exception too, or later clicks would be ignored
    // for good.
    _sel_sync = true;
    try {
      table->clearSelection();
    } catch (...) {
      _sel_sync = false;
      throw;
    }
    _sel_sync = false;
  }
  _selection_ui();
}

// Folds the grid's selection into the tick set without losing ticks on lines the filters hide.
// With ticks {1, 2, 3}, lines {2, 3, 4} shown and {3, 4} selected, the shown ids are taken out,
// leaving {1}, and the selection is added: {1, 3, 4}.
void MainWindow::on_selection() {
  if (!_sel_sync && table && table->selectionModel() && model && proxy) {
    std::set<int> now;
    const auto rows = model->matches();
    for (const QModelIndex& shown : table->selectionModel()->selectedRows()) {
      // The view counts filtered and sorted rows, so each row goes back through the proxy before
      // the model is read.
      const int row = proxy->mapToSource(shown).row();
      if (row >= 0 && static_cast<std::size_t>(row) < rows.size()) now.insert(rows[static_cast<std::size_t>(row)].txn->idx);
    }
    std::set<int> base;
    // When _take_fresh() answers true the base stays empty and the selection replaces all ticks,
    // hidden ones included.
    if (!register_commands()._take_fresh()) {
      base = sel_ids;
      for (int id : _vis_ids()) base.erase(id);
    }
    base.insert(now.begin(), now.end());
    sel_ids = std::move(base);
  }
  _selection_ui();
}

// Redraws everything that depends on the ticks: tool states, header box, footer, source strip and
// bulk bar. It reads the tick set and does not change it.
void MainWindow::_selection_ui() {
  register_commands()._tool_states();
  const MatchList ms = selected_matches().first;
  const std::vector<int> vis = _vis_ids();
  int nvis = 0;
  for (int id : vis)
    if (sel_ids.contains(id)) ++nvis;
  const int shown = static_cast<int>(vis.size());
  // 0 is no shown line ticked, 1 some, 2 all. Zero is tested first, so an empty view gives 0 and
  // not 2.
  if (hdr) hdr->set_state(nvis == 0 ? 0 : nvis == shown ? 2 : 1);
  _update_foot();
  if (src) {
    const bool was_hidden = src->isHidden();
    // The strip shows one line's source, so it needs exactly one ticked line and an open session.
    if (ms.size() == 1 && session)
      src->show_txn(ms.front()->txn, session->pdf,
                    password.isEmpty() ? std::nullopt : std::optional<QString>(password));
    else src->hide();
    // Only a strip that has just appeared takes room from the grid; one already open needs no
    // scrolling.
    if (was_hidden && !src->isHidden()) _keep_current_row_in_view();
  }
  if (!bulk) return;
  if (ms.empty()) {
    bulk->hide();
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
  // Gap lines are never editable, so they are taken off the uneditable count and get a note of
  // their own. Of 5 ticked with 3 editable and 1 gap, 1 is locked.
  const int locked = static_cast<int>(ms.size() - editable.size()) - n_gap;
  const int np = static_cast<int>(posting()._postable(ms).size());
  if (register_commands().b_selall()) {
    register_commands().b_selall()->setText(QStringLiteral("Select all %1 shown").arg(shown));
    register_commands().b_selall()->setVisible(nvis < shown);
  }
  // Hidden, yet still filled in below: map_ledger_dialog() reads the kind and keyword from these
  // boxes.
  for (QWidget* w : std::initializer_list<QWidget*>{register_commands().bulk_ledger(), register_commands().bulk_vt(),
                                                    register_commands().remember(), register_commands().keyword(),
                                                    register_commands().b_apply(), register_commands().bulk_under()})
    if (w) w->hide();
  if (register_commands().b_map()) register_commands().b_map()->setVisible(!editable.empty());
  if (register_commands().b_skip()) register_commands().b_skip()->setVisible(!editable.empty());
  if (register_commands().b_post_sel()) {
    register_commands().b_post_sel()->setText(QStringLiteral("Post selected (%1)").arg(np));
    register_commands().b_post_sel()->setVisible(np > 0);
  }
  if (register_commands().bulk_title())
    register_commands().bulk_title()->setText(QStringLiteral("%1 selected \u00b7 \u20b9").arg(ms.size()) +
                                              rows::money(total));
  QStringList note;
  if (hidden > 0) note << QStringLiteral("%1 not shown by filters").arg(hidden);
  if (locked > 0) note << QStringLiteral("%1 already matched (not changed)").arg(locked);
  if (n_gap > 0) note << QStringLiteral("%1 missing line(s) - use 'Add missing line\u2026'").arg(n_gap);
  if (register_commands().bulk_note()) register_commands().bulk_note()->setText(note.join(QStringLiteral(" \u00b7 ")));
  // With nothing to edit the bar still appears, for the total and the notes that say why.
  if (editable.empty()) {
    if (register_commands().b_approve()) register_commands().b_approve()->hide();
    bulk->show();
    return;
  }
  if (register_commands().keyword()) {
    // The search text wins as keyword, since it is probably what brought these lines together;
    // without it one is guessed from the narrations.
    const QString typed = search ? search->text().trimmed() : QString();
    if (!typed.isEmpty()) {
      register_commands().keyword()->setText(typed);
    } else {
      QStringList narrations;
      for (const Match* m : editable) narrations << m->txn->narration;
      register_commands().keyword()->setText(widgets::guess_keyword(narrations));
    }
  }
  if (register_commands().bulk_ledger()) {
    std::set<QString> leds;
    // Blank ledgers count here, so "Rent" beside an unmapped line makes two values and leaves the
    // box empty.
    for (const Match* m : editable) leds.insert(m->ledger);
    const bool one = leds.size() == 1 && !model->suspense.contains(*leds.begin());
    register_commands().bulk_ledger()->setEditText(one ? *leds.begin() : QString());
  }
  bool review = false;
  bool any_new = false;
  // Starts true and means something only together with any_new. Two new vouchers both held give
  // "Include again"; if one of them is set to post, the button says "Don't post".
  bool all_held = true;
  for (const Match* m : editable) {
    if (m->status == rc::REVIEW) review = true;
    if (m->status == rc::NEW_VOUCHER) {
      any_new = true;
      if (m->post) all_held = false;
    }
  }
  if (register_commands().b_approve()) register_commands().b_approve()->setVisible(review);
  if (register_commands().b_skip())
    register_commands().b_skip()->setText(any_new && all_held ? QStringLiteral("Include again")
                                                              : QStringLiteral("Don't post"));
  bulk->show();
}

// The source strip takes its room from the grid's bottom: rows above stay
// where they are, and the line just ticked is brought back into view only
// when the strip would cover it.
void MainWindow::_keep_current_row_in_view() {
  if (!table || !table->currentIndex().isValid()) return;
  // Lays the panel out at once; otherwise the viewport would still have its height from before the
  // strip appeared.
  if (QWidget* panel = table->parentWidget(); panel && panel->layout()) panel->layout()->activate();
  const QRect row = table->visualRect(table->currentIndex());
  if (row.bottom() > table->viewport()->height()) table->scrollTo(table->currentIndex());
}

// Tells which group the typed ledger falls under, looking in Tally's ledgers first and then in
// those made in this session. An empty box or the new-ledger entry shows nothing.
void MainWindow::_show_under(const QString& raw) {
  if (!register_commands().bulk_under()) return;
  const QString name = raw.trimmed();
  if (name.isEmpty() || name == widgets::NEW_LEDGER) {
    register_commands().bulk_under()->setText(QString());
    return;
  }
  QString grp = tally_session().tally_ledgers().value(name);
  if (grp.isEmpty()) {
    const auto it = tally_session().created().find(name);
    if (it != tally_session().created().end()) grp = it->second;
  }
  if (!grp.isEmpty())
    register_commands().bulk_under()->setText(QStringLiteral("under ") + grp);
  else if (!tally_session().tally_ledgers().empty())
    register_commands().bulk_under()->setText(QStringLiteral("new ledger - you will choose its group"));
  else
    register_commands().bulk_under()->setText(QString());
}

}  // namespace app::main
