// Ledger mappings one row at a time: resolving a typed name, writing a choice
// into a row, the ledger cell's new-ledger flow, clearing a mapping, the
// auto-fill reset and the map-ledger command.
#include "app/dialogs/map_ledger_dialog.h"
#include "app/dialogs/new_ledger_dialog.h"
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/line_actions/line_rules.h"
#include "app/rows/columns.h"
#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/suggestions.h"
#include "app/widgets/vocabulary.h"
#include "zel/books/reconcile.h"

namespace app::line_actions {

using services::prompts;

using zel::models::Match;
namespace rc = zel::reconcile;
using line_rules::Resolution;

namespace {

const QString TITLE = QStringLiteral("Korvane");

}  // namespace

// Tries the typed name against Tally's ledgers, those created here and the rules, and asks the
// user when that does not settle it. `direction` serves to suggest a group for a new ledger. It
// writes to no row; callers do that with the pair returned.
std::optional<std::pair<QString, QString>> LineActions::resolve_ledger(const QString& name, const QString& direction) {
  const Resolution r = line_rules::resolve(name, _tally.tally_ledgers(), _tally.created(),
                                           _prefs.cfg, widgets::NEW_LEDGER);
  if (r.kind == Resolution::Kind::known || r.kind == Resolution::Kind::rule) return std::pair{r.ledger, r.group};
  // Answering No does not cancel: control falls through to the new-ledger dialog, filled with the
  // name as typed.
  if (r.kind == Resolution::Kind::other_case &&
      prompts().ask_yes_no(&_shell.window_widget(), TITLE,
                           QStringLiteral("Tally already has the ledger \u201c") + r.ledger +
                               QStringLiteral("\u201d.\n\nUse it instead of making a new ledger \u201c") +
                               name.trimmed() + QStringLiteral("\u201d?"),
                           QMessageBox::Yes))
    return std::pair{r.ledger, r.group};
  const QString trimmed = name.trimmed();
  QStringList groups;
  for (const auto& [group, parent] : _tally.tally_groups()) groups << group;
  dialogs::NewLedgerDialog dialog(trimmed == widgets::NEW_LEDGER ? QString() : trimmed,
                                  widgets::suggest_group(direction, trimmed), groups, &_shell.window_widget());
  if (prompts().exec(&dialog) != QDialog::Accepted) return std::nullopt;
  const auto [ledger, group] = dialog.values();
  // Noted before the signal goes out, so lists that refresh on it can already find the new ledger.
  _tally.note_created(ledger, group);
  emit ledger_made();
  return std::pair{ledger, group};
}

// Writes one mapping into a row and marks it as the user's. It neither checks _editable nor marks
// the document dirty, saves or redraws, so callers filter the rows first and do the rest once
// after their last row.
void LineActions::_assign(Match& m, const QString& ledger, const QString& group, const QString& vt_choice,
                          const QSet<QString>& cash_like) {
  m.user = true;
  m.ledger = ledger;
  // Chosen bills belong to one party: they survive assigning the same ledger again and are dropped
  // when the ledger changes.
  if (m.alloc && m.alloc->party != ledger) m.alloc.reset();
  // An empty group means the caller knows none, so the row's earlier group stays.
  if (!group.isEmpty()) m.group = group;
  m.vch_type =
      vt_choice != u"Auto" ? vt_choice : line_rules::auto_voucher(ledger, m.txn->direction(), cash_like, _prefs.cfg);
  // Mapping a new voucher also ticks it for posting, unless the ledger is a suspense one. In the
  // other cases `post` keeps its value; it is not switched off here.
  if (m.status == rc::NEW_VOUCHER && !(_line_table.model() && _line_table.model()->suspense.contains(ledger))) m.post = true;
  m.reason = QStringLiteral("assigned by you");
}

QSet<QString> LineActions::_cash_like() const {
  QSet<QString> out{QStringLiteral("Cash")};
  for (const QString& name : _tally.cash_ledgers()) out.insert(name);
  for (const QString& name : _tally.bank_ledgers()) out.insert(name);
  return out;
}

// A line may change when its status allows it, it is not a gap placeholder and its key is not
// among the posted ones. Without a model the posted check is skipped and the other two decide.
bool LineActions::_editable(const Match& m) {
  if (!rows::is_editable_status(m.status) || m.txn->origin == u"gap") return false;
  return !(_line_table.model() && !_line_table.model()->posted_keys.empty() && _line_table.model()->posted_keys.contains(_line_table.model()->line_key(m)));
}

void LineActions::new_ledger_for_row(int src_row, const QString& typed) {
  if (!_line_table.model()) return;
  const auto rows = _line_table.model()->matches();
  // `src_row` counts rows of the model itself, not of a sorted or filtered view, and a row out of
  // range is ignored.
  if (src_row < 0 || static_cast<std::size_t>(src_row) >= rows.size()) return;
  Match& m = rows[static_cast<std::size_t>(src_row)];
  // An empty cell is passed on as the new-ledger marker, which opens the dialog with a blank name.
  const auto resolved = resolve_ledger(typed.isEmpty() ? widgets::NEW_LEDGER : typed, m.txn->direction());
  if (!resolved) return;
  // The name goes in through the model's edit path, like a ledger typed into the cell. That path
  // carries no group, so the group is written to the row separately.
  _line_table.model()->setData(_line_table.model()->index(src_row, rows::C_LEDGER), resolved->first, Qt::EditRole);
  if (!resolved->second.isEmpty()) m.group = resolved->second;
  _document.set_dirty(true);
  _statement_view.update_counts();
}

// Without a list it works on the ticked lines. Lines in a suspense ledger are passed over, since
// they already count as unmapped.
void LineActions::clear_mapping(std::optional<MatchList> given) {
  const MatchList ms = given ? *given : selected_matches().first;
  MatchList rows;
  for (Match* m : ms)
    if (_editable(*m) && !m->ledger.isEmpty() && !(_line_table.model() && _line_table.model()->suspense.contains(m->ledger)))
      rows.push_back(m);
  if (rows.empty()) return;
  if (!_confirm_hidden(QStringLiteral("Clear the ledger of"))) return;
  _clear_ledgers(rows, QStringLiteral("ledger cleared by you"),
                 QStringLiteral("Ledger cleared on %1 line(s) - they are Unmapped again.").arg(rows.size()));
}

void LineActions::_clear_ledgers(const MatchList& rows, const QString& reason, const QString& notice) {
  for (Match* m : rows) {
    m->ledger.clear();
    m->group.clear();
    // The blank is itself a user decision: with this flag set, a ledger cleared here is not
    // treated as auto-filled later.
    m->user = true;
    m->reason = reason;
  }
  _document.set_dirty(true);
  _drafts._save_draft();
  if (_line_table.model()) _line_table.model()->refresh_all();
  _statement_view.update_counts();
  _line_table._reselect();
  _notices.toast(notice);
}

// Picks where to look in order: the list given, else the ticked lines, else the whole register. An
// empty list given is taken as it stands and does not widen the search to the register.
LineActions::MatchList LineActions::_autofilled(std::optional<MatchList> ms) {
  MatchList looked;
  if (ms) {
    looked = *ms;
  } else if (!_line_table.sel_ids().empty()) {
    looked = selected_matches().first;
  } else if (_document.session() && _line_table.model()) {
    for (Match& m : _line_table.model()->matches()) looked.push_back(&m);
  }
  MatchList out;
  // A ledger counts as auto-filled when the row has one and the user never decided on it; _assign
  // and _clear_ledgers both set `user`, which takes a row out of this result for good.
  for (Match* m : looked)
    if (_editable(*m) && !m->ledger.isEmpty() && !m->user) out.push_back(m);
  return out;
}

// Returns how many lines were cleared, so 0 stands both for nothing to reset and for a declined
// question.
int LineActions::reset_autofill(std::optional<MatchList> ms, bool confirm) {
  const MatchList rows = _autofilled(std::move(ms));
  if (rows.empty()) {
    _notices.toast(QStringLiteral("No auto-filled ledgers to reset - ledgers you chose yourself are kept."));
    return 0;
  }
  const QString scope = _line_table.sel_ids().empty() ? QStringLiteral("all") : QStringLiteral("ticked");
  // Blanking many ledgers at once is hard to undo: Return must not do it.
  if (confirm &&
      !prompts().ask_yes_no(&_shell.window_widget(), TITLE,
                            QStringLiteral("Clear the auto-filled Tally ledger on %1 line(s) (%2 lines)?\n\n"
                                           "They become Unmapped - then choose ledgers with Map ledger. Ledgers you "
                                           "chose yourself are kept.")
                                .arg(rows.size())
                                .arg(scope),
                            QMessageBox::No))
    return 0;
  _clear_ledgers(rows, QStringLiteral("auto-fill reset - choose the ledger with Map ledger"),
                 QStringLiteral("Auto-fill reset on %1 line(s) - map their ledgers with Map ledger.").arg(rows.size()));
  return static_cast<int>(rows.size());
}

// Asks and returns the choice without mapping a line; the result has the form apply_bulk takes.
std::optional<BulkChoice> LineActions::ask_mapping(const BulkChoice& bar) {
  std::vector<const Match*> lines;
  for (Match* m : selected_matches().first)
    if (_editable(*m)) lines.push_back(m);
  if (lines.empty()) {
    _notices.toast(QStringLiteral("Select the lines to map first (click the boxes, or Ctrl+A for all shown)."));
    return std::nullopt;
  }
  // Only what every line has is offered: a kind or ledger chosen for other
  // lines before would otherwise map all of these with one Enter.
  std::set<QString> leds;
  std::set<QString> kinds;
  for (const Match* m : lines) {
    // Unmapped and suspense lines enter both sets as an empty string, so they count as a
    // difference. Two lines on ledger A and one unmapped give {"", A}: two entries, hence no
    // starting ledger.
    const bool mapped = !m->ledger.isEmpty() && !(_line_table.model() && _line_table.model()->suspense.contains(m->ledger));
    leds.insert(mapped ? m->ledger : QString());
    kinds.insert(mapped ? line_rules::line_kind(m->ledger, m->vch_type, _tally.bank_ledgers(), _prefs.cfg) : QString());
  }
  const QString start = leds.size() == 1 ? *leds.begin() : QString();
  std::map<QString, QString> groups;
  for (const auto& [name, group] : _tally.tally_ledgers()) groups[name] = group;
  // Read after Tally's own list, so for a name in both the group noted at creation wins.
  for (const auto& [name, group] : _tally.created()) groups[name] = group;
  // When all lines are unmapped, the set holds one empty string, which is no kind, so the dialog
  // starts at "regular", as it does for mixed kinds.
  const QString kind = kinds.size() == 1 && !kinds.begin()->isEmpty() ? *kinds.begin() : QStringLiteral("regular");
  dialogs::MapLedgerDialog dialog(
      lines, [this](const QString& k) { return _tally.kind_ledgers(k); }, kind, start, bar.keyword.trimmed(), groups,
      !_tally.tally_ledgers().empty(), &_shell.window_widget());
  _tally._reload_ledgers_into(&dialog);
  if (prompts().exec(&dialog) != QDialog::Accepted) return std::nullopt;
  const auto chosen = dialog.values();
  return BulkChoice{chosen.ledger, chosen.kind, chosen.keyword, chosen.remember};
}

}  // namespace app::line_actions
