// The pictures of the ticks: the command states, the tick heading, the foot,
// the source strip of a single ticked line and the bulk bar with its texts.
// Drawn again whenever the line actions say the ticks changed.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/document/document.h"
#include "app/line_actions/line_actions.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/review/page_images.h"
#include "app/review/source_strip.h"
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

namespace app::register_commands {

using zel::models::Match;
namespace rc = zel::reconcile;

namespace {

bool is_gap(const Match& m) { return m.txn->origin == u"gap"; }

}  // namespace

// Redraws from the current ticks alone. Two counts run through it: ms holds every ticked line,
// also those the filters hide, while nvis counts the ticked lines on show. Everything after the
// source strip needs the bulk band.
void RegisterCommands::show_ticks() {
  _tool_states();
  const std::vector<Match*> ms = statement_page::ticked_lines::selected_matches(_line_table).first;
  const std::vector<int> vis = _line_table._vis_ids();
  int nvis = 0;
  for (int id : vis)
    if (_line_table.sel_ids().contains(id)) ++nvis;
  const int shown = static_cast<int>(vis.size());
  // Zero is tested first, so an empty list gives state 0 although nvis equals shown there too.
  // With 10 lines shown, 10 ticked gives 2 and 4 ticked gives 1.
  if (_line_table.hdr()) _line_table.hdr()->set_state(nvis == 0 ? 0 : nvis == shown ? 2 : 1);
  _line_table._update_foot();
  if (_line_table.src()) {
    // Remembered so that the current row is brought back into view only when the strip has just
    // appeared, not when it merely changes from one line to another.
    const bool was_hidden = _line_table.src()->isHidden();
    if (ms.size() == 1 && _document.session()) {
      const auto& txn = ms.front()->txn;
      _line_table.src()->show_txn(txn, _document.session()->pdf,
                         _document.password().isEmpty() ? std::nullopt : std::optional<QString>(_document.password()),
                         txn ? review::page_shape(_document.session()->statement, txn->page) : review::PageShape{});
    } else {
      _line_table.src()->hide();
    }
    if (was_hidden && !_line_table.src()->isHidden()) _line_table._keep_current_row_in_view();
  }
  if (!bulk_band()) return;
  if (ms.empty()) {
    show_bulk(false);
    return;
  }
  std::vector<Match*> editable;
  int n_gap = 0;
  zel::Decimal total;
  for (Match* m : ms) {
    if (_line_actions._editable(*m)) editable.push_back(m);
    if (is_gap(*m)) ++n_gap;
    // The total takes in gap, locked and filtered-out lines too, so it goes with the count in the
    // title, not with what the buttons change.
    total = total + m->txn->amount();
  }
  const int hidden = static_cast<int>(ms.size()) - nvis;
  // What is neither editable nor a gap is locked. The sum holds only while _editable turns gap
  // lines down: 6 ticked with 3 editable and 1 gap leaves 2 locked.
  const int locked = static_cast<int>(ms.size() - editable.size()) - n_gap;
  const int np = static_cast<int>(_posting._postable(ms).size());
  if (b_selall()) b_selall()->setText(QStringLiteral("Select all %1 shown").arg(shown));
  _selall_offered = nvis < shown;
  for (QWidget* w : std::initializer_list<QWidget*>{bulk_ledger(), bulk_vt(), remember(), keyword(),
                                                    b_apply(), bulk_under()})
    if (w) w->hide();
  if (b_map()) b_map()->setVisible(!editable.empty());
  if (b_skip()) b_skip()->setVisible(!editable.empty());
  _post_sel_count = np;
  if (b_post_sel()) b_post_sel()->setVisible(np > 0);
  if (bulk_title())
    bulk_title()->setText(QStringLiteral("%1 selected \u00b7 \u20b9").arg(ms.size()) + rows::money(total));
  QStringList note;
  if (hidden > 0) note << QStringLiteral("%1 not shown by filters").arg(hidden);
  if (locked > 0) note << QStringLiteral("%1 already matched (not changed)").arg(locked);
  if (n_gap > 0) note << QStringLiteral("%1 missing line(s) - use 'Add missing line\u2026'").arg(n_gap);
  if (bulk_note()) bulk_note()->setText(note.join(QStringLiteral(" \u00b7 ")));
  // With nothing to edit, the keyword, ledger and skip texts below are left as they were; their
  // widgets are already hidden.
  if (editable.empty()) {
    if (b_approve()) b_approve()->hide();
    show_bulk(true);
    fit_bulk();
    return;
  }
  if (keyword()) {
    const QString typed = _line_table.search() ? _line_table.search()->text().trimmed() : QString();
    if (!typed.isEmpty()) {
      keyword()->setText(typed);
    } else {
      QStringList narrations;
      for (const Match* m : editable) narrations << m->txn->narration;
      keyword()->setText(widgets::guess_keyword(narrations));
    }
  }
  if (bulk_ledger()) {
    std::set<QString> leds;
    for (const Match* m : editable) leds.insert(m->ledger);
    // A ledger shared by all editable lines is offered unless it is a suspense ledger; mixed
    // ledgers leave the box blank.
    const bool one = leds.size() == 1 && !_line_table.model()->suspense.contains(*leds.begin());
    bulk_ledger()->setEditText(one ? *leds.begin() : QString());
  }
  bool review = false;
  bool any_new = false;
  // This says something only together with any_new. Two new vouchers that are both held give
  // "Include again"; one held and one to be posted, or no new voucher at all, give "Don't post".
  bool all_held = true;
  for (const Match* m : editable) {
    if (m->status == rc::REVIEW) review = true;
    if (m->status == rc::NEW_VOUCHER) {
      any_new = true;
      if (m->post) all_held = false;
    }
  }
  if (b_approve()) b_approve()->setVisible(review);
  if (b_skip())
    b_skip()->setText(any_new && all_held ? QStringLiteral("Include again") : QStringLiteral("Don't post"));
  show_bulk(true);
  fit_bulk();
}

void RegisterCommands::_show_under(const QString& raw) {
  if (!bulk_under()) return;
  const QString name = raw.trimmed();
  if (name.isEmpty() || name == widgets::NEW_LEDGER) {
    bulk_under()->setText(QString());
    return;
  }
  // The group is looked up in the Tally ledgers first, then among the created ones. A name found
  // in neither is called new only when the Tally list has entries, because an empty list cannot
  // tell.
  QString grp = _tally.tally_ledgers().value(name);
  if (grp.isEmpty()) {
    const auto it = _tally.created().find(name);
    if (it != _tally.created().end()) grp = it->second;
  }
  if (!grp.isEmpty())
    bulk_under()->setText(QStringLiteral("under ") + grp);
  else if (!_tally.tally_ledgers().empty())
    bulk_under()->setText(QStringLiteral("new ledger - you will choose its group"));
  else
    bulk_under()->setText(QString());
}

}  // namespace app::register_commands
