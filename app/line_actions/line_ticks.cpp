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
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/review/page_images.h"
#include "app/review/source_strip.h"
#include "app/rows/filter.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/ticked_lines.h"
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
  return statement_page::ticked_lines::selected_matches(_line_table);
}

void LineActions::table_clear() {
  _line_table.fresh_mapped().reset();
  _line_table.sel_ids().clear();
  if (_line_table.table()) {
    _line_table.sel_sync() = true;
    try {
      _line_table.table()->clearSelection();
    } catch (...) {
      _line_table.sel_sync() = false;
      throw;
    }
    _line_table.sel_sync() = false;
  }
  _selection_ui();
}

void LineActions::on_selection() {
  if (!_line_table.sel_sync() && _line_table.table() && _line_table.table()->selectionModel() && _line_table.model() && _line_table.proxy()) {
    std::set<int> now;
    const auto rows = _line_table.model()->matches();
    for (const QModelIndex& shown : _line_table.table()->selectionModel()->selectedRows()) {
      const int row = _line_table.proxy()->mapToSource(shown).row();
      if (row >= 0 && static_cast<std::size_t>(row) < rows.size())
        now.insert(rows[static_cast<std::size_t>(row)].txn->idx);
    }
    std::set<int> base;
    if (!statement_page::ticked_lines::take_fresh(_line_table)) {
      base = _line_table.sel_ids();
      for (int id : _line_table._vis_ids()) base.erase(id);
    }
    base.insert(now.begin(), now.end());
    _line_table.sel_ids() = std::move(base);
  }
  _selection_ui();
}

void LineActions::_selection_ui() {
  _register_commands._tool_states();
  const MatchList ms = selected_matches().first;
  const std::vector<int> vis = _line_table._vis_ids();
  int nvis = 0;
  for (int id : vis)
    if (_line_table.sel_ids().contains(id)) ++nvis;
  const int shown = static_cast<int>(vis.size());
  if (_line_table.hdr()) _line_table.hdr()->set_state(nvis == 0 ? 0 : nvis == shown ? 2 : 1);
  _line_table._update_foot();
  if (_line_table.src()) {
    const bool was_hidden = _line_table.src()->isHidden();
    if (ms.size() == 1 && _document.session()) {
      const auto& txn = ms.front()->txn;
      _line_table.src()->show_txn(txn, _document.session()->pdf,
                         _document.password().isEmpty() ? std::nullopt : std::optional<QString>(_document.password()),
                         txn ? review::page_turn(_document.session()->statement, txn->page) : 0.0);
    } else {
      _line_table.src()->hide();
    }
    if (was_hidden && !_line_table.src()->isHidden()) _line_table._keep_current_row_in_view();
  }
  if (!_register_commands.bulk_band()) return;
  if (ms.empty()) {
    _register_commands.bulk_band()->hide();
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
  const int np = static_cast<int>(_posting._postable(ms).size());
  if (_register_commands.b_selall()) {
    _register_commands.b_selall()->setText(QStringLiteral("Select all %1 shown").arg(shown));
    _register_commands.b_selall()->setVisible(nvis < shown);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{_register_commands.bulk_ledger(), _register_commands.bulk_vt(), _register_commands.remember(), _register_commands.keyword(),
                                                    _register_commands.b_apply(), _register_commands.bulk_under()})
    if (w) w->hide();
  if (_register_commands.b_map()) _register_commands.b_map()->setVisible(!editable.empty());
  if (_register_commands.b_skip()) _register_commands.b_skip()->setVisible(!editable.empty());
  if (_register_commands.b_post_sel()) {
    _register_commands.b_post_sel()->setText(QStringLiteral("Post selected (%1)").arg(np));
    _register_commands.b_post_sel()->setVisible(np > 0);
  }
  if (_register_commands.bulk_title())
    _register_commands.bulk_title()->setText(QStringLiteral("%1 selected \u00b7 \u20b9").arg(ms.size()) + rows::money(total));
  QStringList note;
  if (hidden > 0) note << QStringLiteral("%1 not shown by filters").arg(hidden);
  if (locked > 0) note << QStringLiteral("%1 already matched (not changed)").arg(locked);
  if (n_gap > 0) note << QStringLiteral("%1 missing line(s) - use 'Add missing line\u2026'").arg(n_gap);
  if (_register_commands.bulk_note()) _register_commands.bulk_note()->setText(note.join(QStringLiteral(" \u00b7 ")));
  if (editable.empty()) {
    if (_register_commands.b_approve()) _register_commands.b_approve()->hide();
    _register_commands.bulk_band()->show();
    return;
  }
  if (_register_commands.keyword()) {
    const QString typed = _line_table.search() ? _line_table.search()->text().trimmed() : QString();
    if (!typed.isEmpty()) {
      _register_commands.keyword()->setText(typed);
    } else {
      QStringList narrations;
      for (const Match* m : editable) narrations << m->txn->narration;
      _register_commands.keyword()->setText(widgets::guess_keyword(narrations));
    }
  }
  if (_register_commands.bulk_ledger()) {
    std::set<QString> leds;
    for (const Match* m : editable) leds.insert(m->ledger);
    const bool one = leds.size() == 1 && !_line_table.model()->suspense.contains(*leds.begin());
    _register_commands.bulk_ledger()->setEditText(one ? *leds.begin() : QString());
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
  if (_register_commands.b_approve()) _register_commands.b_approve()->setVisible(review);
  if (_register_commands.b_skip())
    _register_commands.b_skip()->setText(any_new && all_held ? QStringLiteral("Include again") : QStringLiteral("Don't post"));
  _register_commands.bulk_band()->show();
}

void LineActions::_show_under(const QString& raw) {
  if (!_register_commands.bulk_under()) return;
  const QString name = raw.trimmed();
  if (name.isEmpty() || name == widgets::NEW_LEDGER) {
    _register_commands.bulk_under()->setText(QString());
    return;
  }
  QString grp = _tally.tally_ledgers().value(name);
  if (grp.isEmpty()) {
    const auto it = _tally.created().find(name);
    if (it != _tally.created().end()) grp = it->second;
  }
  if (!grp.isEmpty())
    _register_commands.bulk_under()->setText(QStringLiteral("under ") + grp);
  else if (!_tally.tally_ledgers().empty())
    _register_commands.bulk_under()->setText(QStringLiteral("new ledger - you will choose its group"));
  else
    _register_commands.bulk_under()->setText(QString());
}

}  // namespace app::line_actions
