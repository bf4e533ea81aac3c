// The bulk apply: the bulk bar's ledger and kind go to every ticked line that
// may still change, and a keyword the user asks to remember becomes a learned
// rule that maps the other unmapped lines of this statement at once.
#include <QDir>
#include <algorithm>
#include <exception>

#include "app/document/document.h"
#include "app/line_actions/line_actions.h"
#include "app/line_actions/line_rules.h"
#include "app/posting/posting_texts.h"
#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "zel/books/reconcile.h"
#include "zel/config/config.h"
#include "zel/errors.h"

namespace app::line_actions {

using services::prompts;

using zel::models::Match;
namespace rc = zel::reconcile;

namespace {

// "in" or "out" when every row goes that way, else empty.
QString common_direction(const std::vector<Match*>& rows) {
  std::set<QString> dirs;
  for (const Match* m : rows) dirs.insert(m->txn->direction());
  return dirs.size() == 1 ? *dirs.begin() : QString();
}

}  // namespace

QString LineActions::_post_hint(const MatchList& ticked, const QString& ledger) const {
  const rows::Rows* model = _line_table.model();
  if (model && model->suspense.contains(ledger))
    return QStringLiteral(" \u00b7 ") + posting::texts::held_in_suspense(ledger);
  // What Post selected takes of them: new vouchers with a real ledger.
  const auto sendable = std::count_if(ticked.begin(), ticked.end(), [](const Match* m) {
    return m->status == rc::NEW_VOUCHER && m->post;
  });
  if (sendable == 0) return QStringLiteral(" \u00b7 approve their amounts, then Post selected (P) sends them");
  if (static_cast<std::size_t>(sendable) < ticked.size())
    return QStringLiteral(" \u00b7 Post selected (P) sends %1 of them now").arg(sendable);
  return QStringLiteral(" \u00b7 Post selected (P) sends them now");
}

void LineActions::apply_bulk(const BulkChoice& choice) {
  const MatchList ticked = selected_matches().first;
  MatchList assigned;
  for (Match* m : ticked)
    if (_editable(*m)) assigned.push_back(m);
  if (assigned.empty()) return;
  const QString typed = choice.ledger.trimmed();
  if (typed.isEmpty()) {
    _notices.toast(QStringLiteral("Choose a ledger first."));
    return;
  }
  if (!_confirm_hidden(QStringLiteral("Assign this ledger to"))) return;
  const QString direction = common_direction(assigned);
  const auto resolved = resolve_ledger(typed, direction.isEmpty() ? QStringLiteral("out") : direction);
  if (!resolved) return;
  const auto& [led, group] = *resolved;

  QString kind = choice.kind;
  if (kind.isEmpty()) kind = QStringLiteral("regular");
  const QString vt_choice = line_rules::kind_voucher(kind, _prefs.cfg);
  const QSet<QString> cash_like = _cash_like();

  for (Match* m : assigned) _assign(*m, led, group, vt_choice, cash_like);
  const std::size_t first_pass = assigned.size();

  QString notice = QStringLiteral("%1 line(s) \u2192 ").arg(first_pass) + led;
  if (first_pass < ticked.size())
    notice += QStringLiteral(" \u00b7 %1 skipped (already matched)").arg(ticked.size() - first_pass);

  QString kw = choice.keyword.trimmed();
  const bool remembering = choice.remember;
  QString warning;
  if (remembering && !kw.isEmpty() && zel::config::is_generic(kw)) {
    warning = QStringLiteral("Not remembered: '") + kw + QStringLiteral("' ") + zel::config::generic_reason(kw) +
              QStringLiteral(" - use a payee name instead.");
    kw.clear();
  }
  // A rules file that cannot be read may still hold the user's rules: saving
  // over it would put them out of use, so nothing is saved until it is fixed.
  if (remembering && !kw.isEmpty() && !zel::config::learned_readable(_prefs.cfg)) {
    warning = QStringLiteral("Rule not saved: the saved rules file could not be read - repair or remove it first (") +
              QDir::toNativeSeparators(zel::config::learned_path(_prefs.cfg)) + u')';
    kw.clear();
  }
  QString rules_aside;
  if (remembering && !kw.isEmpty() && !(_line_table.model() && _line_table.model()->suspense.contains(led))) {
    try {
      const QString rule_direction = common_direction(assigned);
      rules_aside = zel::config::add_learned(_prefs.cfg, kw, led, vt_choice, group, rule_direction).set_aside;
      int also = 0;
      if (_line_table.model()) {
        const std::set<Match*> taken(assigned.begin(), assigned.end());
        for (Match& m : _line_table.model()->matches()) {
          if (taken.contains(&m) || m.status != rc::NEW_VOUCHER || _line_table.model()->has_real_ledger(m)) continue;
          // Only lines the user may still change and has not deleted: a
          // posted line's ledger is history, a deleted one is out of the work.
          if (!_editable(m) || _line_table.model()->deleted.contains(m.txn->idx)) continue;
          // A rule kept for one direction finds only lines going that way when
          // statements are matched; this pass stands in for that matching.
          if (!rule_direction.isEmpty() && m.txn->direction() != rule_direction) continue;
          if (!line_rules::keyword_hits(kw, m.txn->narration)) continue;
          _assign(m, led, group, vt_choice, cash_like);
          assigned.push_back(&m);
          ++also;
        }
      }
      notice += QStringLiteral(" \u00b7 rule saved for \u201c") + kw + QStringLiteral("\u201d");
      emit rules_changed();
      if (also > 0) notice += QStringLiteral(" \u00b7 also applied to %1 more line(s)").arg(also);
    } catch (const zel::Error& e) {
      warning = QStringLiteral("Rule not saved: ") + e.message();
    } catch (const std::exception& e) {
      warning = QStringLiteral("Rule not saved: ") + QString::fromStdString(e.what());
    }
  }

  _document.set_dirty(true);
  if (_line_table.model()) _line_table.model()->refresh_all();
  // The rule maps the lines it found; the ticks stay on the lines the user ticked.
  _line_table.sel_ids().clear();
  for (std::size_t i = 0; i < first_pass; ++i) _line_table.sel_ids().insert(assigned[i]->txn->idx);
  _line_table.fresh_mapped() = _line_table.sel_ids();
  _line_table._reselect();
  _selection_ui();
  _statement_view.update_counts();
  notice += _post_hint(MatchList(assigned.begin(), assigned.begin() + static_cast<std::ptrdiff_t>(first_pass)), led);
  // One toast shows at a time: a warning given separately would be replaced
  // by the notice at once, so it travels at the notice's end.
  if (!warning.isEmpty()) notice += QStringLiteral(" \u00b7 ") + warning;
  _notices.toast(notice, warning.isEmpty() ? 6000 : 9000);
  if (!rules_aside.isEmpty())
    prompts().warning(&_shell.window_widget(), QStringLiteral("Korvane"),
                      QStringLiteral("The saved rules file held entries that are not rules (edited by hand, or "
                                     "damaged). Its rules were kept with the new one; the file as it was was kept "
                                     "as:\n") +
                          QDir::toNativeSeparators(rules_aside));
}

}  // namespace app::line_actions
