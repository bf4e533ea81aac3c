// Ledger mappings one row at a time: resolving a typed name, writing a choice
// into a row, the ledger cell's new-ledger flow, clearing a mapping, the
// auto-fill reset and the map-ledger command.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "app/dialogs/map_ledger_dialog.h"
#include "app/dialogs/new_ledger_dialog.h"
#include "app/drafts/drafts.h"
#include "app/main/line_rules.h"
#include "app/main/main_window.h"
#include "app/main/prompts.h"
#include "app/register_commands/register_commands.h"
#include "app/rows/columns.h"
#include "app/rows/rows.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/suggestions.h"
#include "app/widgets/toast.h"
#include "app/widgets/vocabulary.h"
#include "zel/reconcile.h"

namespace app::main {

using zel::models::Match;
namespace rc = zel::reconcile;
using line_rules::Resolution;

namespace {

const QString TITLE = QStringLiteral("Korvane");

}  // namespace

// Turns a typed name into a ledger and its group, asking the user only when line_rules::resolve
// cannot settle it. A known ledger or one given by a rule returns at once. A ledger that differs
// in case is offered first, and answering No there falls through to the new-ledger dialog.
// Cancelling that dialog gives nullopt, which a caller must take as "change nothing".
std::optional<std::pair<QString, QString>> MainWindow::resolve_ledger(const QString& name, const QString& direction) {
  const Resolution r =
      line_rules::resolve(name, tally_session().tally_ledgers(), tally_session().created(), cfg, widgets::NEW_LEDGER);
  if (r.kind == Resolution::Kind::known || r.kind == Resolution::Kind::rule) return std::pair{r.ledger, r.group};
  if (r.kind == Resolution::Kind::other_case &&
      prompts().ask_yes_no(this, TITLE,
                           QStringLiteral("Tally already has the ledger \u201c") + r.ledger +
                               QStringLiteral("\u201d.\n\nUse it instead of making a new ledger \u201c") +
                               name.trimmed() + QStringLiteral("\u201d?"),
                           QMessageBox::Yes))
    return std::pair{r.ledger, r.group};
  const QString trimmed = name.trimmed();
  QStringList groups;
  for (const auto& [group, parent] : tally_session().tally_groups()) groups << group;
  // NEW_LEDGER asks for a new ledger and is no name itself, so the dialog then opens with an empty
  // name.
  dialogs::NewLedgerDialog dialog(trimmed == widgets::NEW_LEDGER ? QString() : trimmed,
                                  widgets::suggest_group(direction, trimmed), groups, this);
  if (prompts().exec(&dialog) != QDialog::Accepted) return std::nullopt;
  const auto [ledger, group] = dialog.values();
  // Noted before the lists are refreshed, so that the refresh already finds the new ledger.
  tally_session().note_created(ledger, group);
  tally_session()._refresh_ledger_lists();
  return std::pair{ledger, group};
}

void MainWindow::_assign(Match& m, const QString& ledger, const QString& group, const QString& vt_choice,
                         const QSet<QString>& cash_like) {
  // Marks the choice as the user's own; _autofilled() skips such lines, so an auto-fill reset
  // keeps this ledger.
  m.user = true;
  m.ledger = ledger;
  // An allocation belongs to one party, so it survives only when the line is mapped to that same
  // party again.
  if (m.alloc && m.alloc->party != ledger) m.alloc.reset();
  // An empty group means the caller knows none, and the line keeps the group it had.
  if (!group.isEmpty()) m.group = group;
  m.vch_type = vt_choice != u"Auto" ? vt_choice : line_rules::auto_voucher(ledger, m.txn->direction(), cash_like, cfg);
  // Choosing a real ledger also marks a new voucher for posting. A suspense ledger leaves the post
  // flag as it was, and so does any other status.
  if (m.status == rc::NEW_VOUCHER && !(model && model->suspense.contains(ledger))) m.post = true;
  m.reason = QStringLiteral("assigned by you");
}

// The ledgers auto_voucher() treats as cash or bank. "Cash" is put in first, so it counts even
// when the session lists no cash ledger.
QSet<QString> MainWindow::_cash_like() const {
  QSet<QString> out{QStringLiteral("Cash")};
  for (const QString& name : tally_session().cash_ledgers()) out.insert(name);
  for (const QString& name : tally_session().bank_ledgers()) out.insert(name);
  return out;
}

// The gate for mapping and clearing: the status must allow edits, the line must not stand for a
// gap in the statement, and its key must not be among the posted ones. Without a model the posted
// test is skipped.
bool MainWindow::_editable(const Match& m) {
  if (!rows::is_editable_status(m.status) || m.txn->origin == u"gap") return false;
  return !(model && !model->posted_keys.empty() && model->posted_keys.contains(model->line_key(m)));
}

// Takes a row number of the source model, not of the filtered view; a number outside the rows is
// ignored. An empty typed name goes to resolve_ledger() as NEW_LEDGER and so leads to the dialog.
void MainWindow::new_ledger_for_row(int src_row, const QString& typed) {
  if (!model) return;
  const auto rows = model->matches();
  if (src_row < 0 || static_cast<std::size_t>(src_row) >= rows.size()) return;
  Match& m = rows[static_cast<std::size_t>(src_row)];
  const auto resolved = resolve_ledger(typed.isEmpty() ? widgets::NEW_LEDGER : typed, m.txn->direction());
  if (!resolved) return;
  model->setData(model->index(src_row, rows::C_LEDGER), resolved->first, Qt::EditRole);
  // Written after setData(), so the resolved group is the one that stays on the line.
  if (!resolved->second.isEmpty()) m.group = resolved->second;
  dirty = true;
  update_counts();
}

// Works on the given lines, or on the ticked ones when no list is given; a list that is given but
// empty clears nothing. Lines on a suspense ledger are left out, as are those without a ledger.
void MainWindow::clear_mapping(std::optional<MatchList> given) {
  const MatchList ms = given ? *given : selected_matches().first;
  MatchList rows;
  for (Match* m : ms)
    if (_editable(*m) && !m->ledger.isEmpty() && !(model && model->suspense.contains(m->ledger))) rows.push_back(m);
  if (rows.empty()) return;
  if (!register_commands()._confirm_hidden(QStringLiteral("Clear the ledger of"))) return;
  _clear_ledgers(rows, QStringLiteral("ledger cleared by you"),
                 QStringLiteral("Ledger cleared on %1 line(s) - they are Unmapped again.").arg(rows.size()));
}

// Shared last step of clear_mapping() and reset_autofill(); callers pass lines they have already
// filtered and confirmed, since nothing is checked here.
void MainWindow::_clear_ledgers(const MatchList& rows, const QString& reason, const QString& notice) {
  for (Match* m : rows) {
    m->ledger.clear();
    m->group.clear();
    // Set even though the ledger is now blank: emptying it counts as the user's decision.
    m->user = true;
    m->reason = reason;
  }
  dirty = true;
  // The draft is saved once, after the whole list has been changed, and before the view is
  // refreshed.
  drafts()._save_draft();
  if (model) model->refresh_all();
  update_counts();
  _reselect();
  if (toast) toast->show_msg(notice);
}

// Finds the lines whose ledger was filled in without the user. It looks at the given list, else at
// the ticked lines, else at the whole open statement. Unlike clear_mapping(), it takes lines on a
// suspense ledger too.
MainWindow::MatchList MainWindow::_autofilled(std::optional<MatchList> ms) {
  MatchList looked;
  if (ms) {
    looked = *ms;
  } else if (!sel_ids.empty()) {
    looked = selected_matches().first;
  } else if (session && model) {
    for (Match& m : model->matches()) looked.push_back(&m);
  }
  MatchList out;
  for (Match* m : looked)
    if (_editable(*m) && !m->ledger.isEmpty() && !m->user) out.push_back(m);
  return out;
}

// Returns how many lines were blanked, 0 when there were none or the user said No. With `confirm`
// false the question is skipped.
int MainWindow::reset_autofill(std::optional<MatchList> ms, bool confirm) {
  const MatchList rows = _autofilled(std::move(ms));
  if (rows.empty()) {
    if (toast) toast->show_msg(QStringLiteral("No auto-filled ledgers to reset - ledgers you chose yourself are kept."));
    return 0;
  }
  const QString scope = sel_ids.empty() ? QStringLiteral("all") : QStringLiteral("ticked");
  // Blanking many ledgers at once is hard to undo: Return must not do it.
  if (confirm &&
      !prompts().ask_yes_no(this, TITLE,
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

// Collects the editable ticked lines, lets the user choose in the dialog, then copies the choice
// into the bulk bar's boxes and runs apply_bulk().
void MainWindow::map_ledger_dialog() {
  std::vector<const Match*> lines;
  for (Match* m : selected_matches().first)
    if (_editable(*m)) lines.push_back(m);
  if (lines.empty()) {
    if (toast) toast->show_msg(QStringLiteral("Select the lines to map first (click the boxes, or Ctrl+A for all shown)."));
    return;
  }
  std::set<QString> leds;
  for (const Match* m : lines)
    if (!m->ledger.isEmpty() && !(model && model->suspense.contains(m->ledger))) leds.insert(m->ledger);
  // A ledger is proposed only when the lines agree on one. Blank lines do not count: "Rent", ""
  // and "Rent" start with "Rent", while "Rent" and "Travel" start empty.
  const QString start = leds.size() == 1 ? *leds.begin() : QString();
  std::map<QString, QString> groups;
  for (const auto& [name, group] : tally_session().tally_ledgers()) groups[name] = group;
  // Copied second, so a ledger made in this session replaces the group of a Tally ledger with the
  // same name.
  for (const auto& [name, group] : tally_session().created()) groups[name] = group;
  QString kind = register_commands().bulk_vt() ? register_commands().bulk_vt()->currentData().toString() : QString();
  if (kind.isEmpty()) kind = QStringLiteral("regular");
  dialogs::MapLedgerDialog dialog(
      lines, [this](const QString& k) { return tally_session().kind_ledgers(k); }, kind, start,
      register_commands().keyword() ? register_commands().keyword()->text().trimmed() : QString(), groups,
      !tally_session().tally_ledgers().empty(), this);
  tally_session()._reload_ledgers_into(&dialog);
  if (prompts().exec(&dialog) != QDialog::Accepted) return;
  const auto chosen = dialog.values();
  if (register_commands().bulk_vt()) {
    const int at = register_commands().bulk_vt()->findData(chosen.kind);
    // findData() gives -1 for a kind the box does not hold; the first entry is then chosen.
    register_commands().bulk_vt()->setCurrentIndex(at >= 0 ? at : 0);
  }
  tally_session()._refresh_ledger_lists();
  // Set after the list refresh, so the chosen name is what the box ends up with.
  if (register_commands().bulk_ledger()) register_commands().bulk_ledger()->setEditText(chosen.ledger.trimmed());
  if (register_commands().remember()) register_commands().remember()->setChecked(chosen.remember);
  if (register_commands().keyword()) register_commands().keyword()->setText(chosen.keyword.trimmed());
  // Called last because it is passed nothing: the choice has to be in the boxes by now.
  apply_bulk();
}

}  // namespace app::main
