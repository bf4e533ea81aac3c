// The register's right-click menu. A right-click never ticks or selects: on
// a ticked line the actions work on all ticked lines, otherwise on the
// clicked line alone, and the ticks come back afterwards.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <functional>
#include <memory>
#include <set>

#include "app/line_actions/line_actions.h"
#include "app/posting/posting.h"
#include "app/rows/filter.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/services/preferences.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/suggestions.h"
#include "zel/books/reconcile.h"

namespace app::line_actions {

using zel::models::Match;
namespace rc = zel::reconcile;

// The position is in viewport coordinates, as indexAt() takes it, and is mapped to the screen just
// for exec(). exec() blocks until the menu closes, so the menu that _row_menu_at() hands over
// lives until its entry has run and is destroyed on return.
void LineActions::row_menu(const QPoint& pos) {
  const auto menu = _row_menu_at(pos);
  if (menu && _line_table.table()) menu->exec(_line_table.table()->viewport()->mapToGlobal(pos));
}

// Builds the menu without showing it and passes ownership to the caller. Null means there is
// nothing to act on: no table, proxy or model, or no row under the pointer.
std::unique_ptr<QMenu> LineActions::_row_menu_at(const QPoint& pos) {
  if (!_line_table.table() || !_line_table.proxy() || !_line_table.model()) return nullptr;
  const QModelIndex at = _line_table.table()->indexAt(pos);
  if (!at.isValid()) return nullptr;
  // The view shows the proxy's rows, while matches() is indexed by the model's own rows. With a
  // filter on, view row 0 may be source row 12, so using the view row directly would act on the
  // wrong line.
  const int src_row = _line_table.proxy()->mapToSource(at).row();
  const auto all = _line_table.model()->matches();
  if (src_row < 0 || static_cast<std::size_t>(src_row) >= all.size()) return nullptr;
  Match* clicked = &all[static_cast<std::size_t>(src_row)];
  const int clicked_id = clicked->txn->idx;
  const bool ticked_mode = _line_table.sel_ids().contains(clicked_id);
  const MatchList lines = ticked_mode ? selected_matches().first : MatchList{clicked};

  // Runs a tick-set action on the clicked line alone and gives the ticks back.
  const auto on = [this, ticked_mode, clicked_id](std::function<void()> fn,
                                                  bool keep_if_mapped = false) -> std::function<void()> {
    // The tick set already is the target here, so the action runs unchanged and nothing has to be
    // given back.
    if (ticked_mode) return fn;
    return [this, fn, clicked_id, keep_if_mapped] {
      // Saved when the entry runs, not when the menu is built. The actions wrapped this way take
      // their lines from the tick set, so it is narrowed to the clicked line while they run.
      const std::set<int> kept = _line_table.sel_ids();
      _line_table.sel_ids() = {clicked_id};
      const auto give_back = [&] {
        const Match* row = nullptr;
        // The action may have changed the model's lines. The ids it still has are collected first,
        // so that a saved tick whose line is gone is not put back.
        std::set<int> present;
        if (_line_table.model())
          for (const Match& m : _line_table.model()->matches()) {
            present.insert(m.txn->idx);
            if (m.txn->idx == clicked_id) row = &m;
          }
        const bool keep = keep_if_mapped && row && _line_table.model()->progress(*row) == u"mapped" &&
                          _line_table.sel_ids() == std::set<int>{clicked_id};
        if (!keep) {
          _line_table.sel_ids().clear();
          for (int id : kept)
            if (present.contains(id)) _line_table.sel_ids().insert(id);
        }
        _line_table._reselect();
        _selection_ui();
      };
      // An action that throws must not leave the narrowed tick set behind, so the ticks are given
      // back before the exception travels on.
      try {
        fn();
      } catch (...) {
        give_back();
        throw;
      }
      give_back();
    };
  };

  // The window is the Qt parent, but the unique_ptr normally deletes the menu first; a QObject
  // being destroyed takes itself off its parent's list, so it is not deleted twice.
  auto menu = std::make_unique<QMenu>(&_shell.window_widget());
  // The bar below the register speaks of the ticked lines; while the menu of
  // a line that is not ticked is open it speaks of that line, as the menu
  // does, and of the ticks again once the menu closes (before its entry runs).
  if (!ticked_mode && !_line_table.sel_ids().empty()) {
    // Shared by the two handlers below, which run after this function has returned; a local set
    // would be gone by then.
    const auto shown = std::make_shared<std::set<int>>();
    QObject::connect(menu.get(), &QMenu::aboutToShow, menu.get(), [this, shown, clicked_id] {
      *shown = _line_table.sel_ids();
      _line_table.sel_ids() = {clicked_id};
      _selection_ui();
    });
    QObject::connect(menu.get(), &QMenu::aboutToHide, menu.get(), [this, shown, clicked_id] {
      // Puts the ticks back if the set is still the one aboutToShow left. If something else
      // changed it while the menu was open, that newer set stands.
      if (_line_table.sel_ids() == std::set<int>{clicked_id}) _line_table.sel_ids() = *shown;
      _selection_ui();
    });
  }
  // The action is copied into the connection because the entries run after this helper has gone.
  // The QAction is returned so that callers can disable it or make it checkable.
  const auto add = [&menu](const QString& text, std::function<void()> action) {
    QAction* a = menu->addAction(text);
    QObject::connect(a, &QAction::triggered, menu.get(), [action] { action(); });
    return a;
  };

  const QString heading =
      ticked_mode ? QStringLiteral("%1 ticked line(s)").arg(lines.size())
                  : clicked->txn->date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" \u00b7 \u20b9") +
                        rows::money(clicked->txn->amount());
  menu->addAction(heading)->setEnabled(false);
  menu->addSeparator();

  int n_edit = 0;
  MatchList probable;
  MatchList clearable;
  MatchList releasable;
  bool any_review = false;
  bool any_new = false;
  // Starts true and falls at the first new voucher that is set to post, so it means something only
  // together with any_new. It picks the label in the same way toggle_skip() picks its direction.
  bool all_held = true;
  int n_deletable = 0;
  for (Match* m : lines) {
    if (_editable(*m)) {
      ++n_edit;
      if (_line_table.model()->has_real_ledger(*m)) clearable.push_back(m);
    }
    if (m->status == rc::PROBABLE) probable.push_back(m);
    if (m->status == rc::REVIEW) any_review = true;
    if (m->status == rc::NEW_VOUCHER) {
      any_new = true;
      if (m->post) all_held = false;
    }
    const QString progress = _line_table.model()->progress(*m);
    // The same test as in delete_selected(), so the number in the entry agrees with the lines that
    // would be deleted.
    if (progress != u"posted" && progress != u"intally") ++n_deletable;
    // Lines marked posted, or waiting for Tally to show whether it took them;
    // a posted line still shown matched with its voucher too, which the user
    // may have deleted in Tally since it was read.
    const QString key = _line_table.model()->line_key(*m);
    if (_line_table.model()->posted_keys.contains(key) || _line_table.model()->unconfirmed.contains(key))
      releasable.push_back(m);
  }

  if (n_edit >= 1)
    add(QStringLiteral("Map ledger\u2026  (%1)").arg(n_edit), on([this] { emit map_asked(); }, true));
  // Bills are chosen for the clicked line, even when several lines are ticked. When that is
  // blocked the entry stays visible but disabled, with the reason in its text.
  if (_bills_on()) {
    const QString block = _bill_block_reason(*clicked);
    QString text = clicked->alloc && !clicked->alloc->items.empty()
                       ? QStringLiteral("Change bill (") + clicked->alloc->label() + QStringLiteral(")\u2026  (B)")
                       : QStringLiteral("Choose bill\u2026  (B)");
    if (!block.isEmpty()) text += QStringLiteral("  -  ") + block;
    add(text, [this, clicked] { choose_bills(clicked); })->setEnabled(block.isEmpty());
  }
  // Needs no on() wrapper: _confirm() is given its lines directly and does not read the tick set.
  if (!probable.empty())
    add(QStringLiteral("Confirm match (%1)").arg(probable.size()), [this, probable] { _confirm(probable); });
  if (any_review) add(QStringLiteral("Approve amount"), on([this] { approve_selected(); }));
  if (any_new)
    add(all_held ? QStringLiteral("Post again (undo Don't post)") : QStringLiteral("Don't post"),
        on([this] { toggle_skip(); }));
  // Both entries hold the transaction itself, not the Match that pointed to it.
  if (lines.size() == 1 && lines.front()->txn->origin == u"gap") {
    const auto txn = lines.front()->txn;
    add(QStringLiteral("Add missing line\u2026"), [this, txn] { add_missing(txn); });
    add(QStringLiteral("Not a missing line (dismiss)"), [this, txn] { dismiss_gap(*txn); });
    menu->addSeparator();
  }
  // While deleted lines are shown, Restore takes the place of Delete, so the two are not offered
  // together.
  if (_line_table.proxy()->show_deleted)
    add(QStringLiteral("Restore (%1)").arg(lines.size()), on([this] { delete_selected(true); }));
  else if (n_deletable >= 1)
    add(QStringLiteral("Delete from the list (%1)").arg(n_deletable), on([this] { delete_selected(); }));
  if (!releasable.empty())
    add(QStringLiteral("Not in Tally after all - allow posting again (%1)").arg(releasable.size()),
        [this, releasable] { allow_repost(releasable); });
  if (!clearable.empty())
    add(QStringLiteral("Clear ledger mapping (%1)").arg(clearable.size()),
        on([this, clearable] { clear_mapping(clearable); }));
  // Lines that cannot be posted are left out of the count, and with none left the entry is not
  // added.
  const std::size_t n_post = _posting._postable(lines).size();
  if (n_post >= 1)
    add(QStringLiteral("Post to Tally (%1)").arg(n_post), on([this] { _posting.post_selected(); }));
  // A line the reading lost is added from the line it stood above, in one step.
  if (clicked->txn->origin != u"gap" && !_line_table.proxy()->show_deleted)
    add(QStringLiteral("Add a missing line above this one\u2026"), [this, txn = clicked->txn] { add_missing({}, txn); });
  menu->addSeparator();

  const bool todo = !_prefs.settings.is_object() || !_prefs.settings.contains("start_view") ||
                    !_prefs.settings["start_view"].is_string() ||
                    _prefs.settings["start_view"].get<std::string>() == "todo";
  add(QStringLiteral("Clear filters") +
          (todo ? QStringLiteral(" (posted lines stay hidden)") : QStringLiteral(" / show all")),
      [this] { _line_table.clear_filters(); });
  add(QStringLiteral("Show every line, including posted"), [this] { _line_table.set_progress_filter(QStringLiteral("any")); });
  menu->addSeparator();
  const std::vector<std::pair<QString, QString>> progress_entries = {
      {QStringLiteral("Missing lines"), QStringLiteral("missing")},
      {QStringLiteral("Unmapped"), QStringLiteral("unmapped")},
      {QStringLiteral("Mapped, not posted"), QStringLiteral("mapped")},
      {QStringLiteral("Not posted (all)"), QStringLiteral("notdone")},
      {QStringLiteral("Posted by Korvane"), QStringLiteral("posted")},
      {QStringLiteral("Already in Tally"), QStringLiteral("intally")},
  };
  for (const auto& [text, key] : progress_entries) {
    // Choosing the filter that is already on switches it off: with "unmapped" active, its entry is
    // checked and sets "any". The key is copied into the action because the list of entries ends
    // with this function.
    const bool on_now = _line_table.proxy()->prog == key;
    QAction* a =
        add(text, [this, key = key, on_now] { _line_table.set_progress_filter(on_now ? QStringLiteral("any") : key); });
    a->setCheckable(true);
    a->setChecked(on_now);
  }
  menu->addSeparator();
  const std::vector<std::pair<QString, QString>> direction_entries = {
      {QStringLiteral("Debit only (withdrawals)"), QStringLiteral("out")},
      {QStringLiteral("Credit only (deposits)"), QStringLiteral("in")},
  };
  for (const auto& [text, key] : direction_entries) {
    // Works as the progress entries do, except that the neutral value is "all".
    const bool on_now = _line_table.proxy()->dir == key;
    QAction* a = add(text, [this, key = key, on_now] { _line_table.set_dir_filter(on_now ? QStringLiteral("all") : key); });
    a->setCheckable(true);
    a->setChecked(on_now);
  }
  menu->addSeparator();
  QStringList narrations;
  // Texts are copied out now, so copying and searching do not depend on the lines once the menu is
  // open.
  for (const Match* m : lines) narrations << m->txn->narration;
  add(QStringLiteral("Copy narration"),
      [narrations] { QGuiApplication::clipboard()->setText(narrations.join(u'\n')); });
  // With several ticked lines the search uses the first one's narration. front() is not allowed on
  // an empty list, hence the check.
  const QString first = narrations.isEmpty() ? QString() : narrations.front();
  add(QStringLiteral("Search for this payee"), [this, first] {
    if (_line_table.search()) _line_table.search()->setText(widgets::guess_keyword({first}));
  });
  return menu;
}

}  // namespace app::line_actions
