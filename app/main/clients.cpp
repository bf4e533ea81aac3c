/*
 * Connecting fills the company box and, when Tally lists a company, calls on_company, which loads
 * the ledgers, groups and voucher types that the ledger boxes, the map-ledger dialog and the
 * configuration dialog draw on. The choices live in settings: the company, a bank ledger and
 * voucher types per company, and the client. Since answers come back late and out of order,
 * _conn_gen and _company_gen number the requests, and a done or fail step whose number is no
 * longer the latest returns without touching anything. Choosing a client runs on_company again
 * when its company is in the box, then rebuilds cfg and the pages that depend on it.
 */
#include <QComboBox>
#include <QCompleter>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <algorithm>

#include "app/diag/diag.h"
#include "app/dialogs/map_ledger_dialog.h"
#include "app/dialogs/tally_config_dialog.h"
#include "app/main/icons.h"
#include "app/main/main_window.h"
#include "app/main/prompts.h"
#include "app/opening/opening.h"
#include "app/theme/theme.h"
#include "app/widgets/toast.h"
#include "app/widgets/vocabulary.h"
#include "app/workspace/clients_dialog.h"
#include "app/workspace/workspace.h"
#include "zel/endpoint.h"
#include "zel/pipeline/session.h"
#include "zel/tally/client.h"
#include "zel/tally/ledger_tree.h"
#include "zel/tally/tables.h"

// The window's session with TallyPrime (connection, company, bank ledger and
// the lists every chooser offers) and the client the user works on. Tally is
// read only in background jobs; their work steps get copies of what they
// need, and only the done and fail steps, on the window thread, touch the
// window.
namespace app::main {

namespace {

using zel::tally::NameMap;
using zel::tally::TallyClient;

// The connect job, the company load and the map-ledger reload each pass their own limit to
// TallyClient.
constexpr int LIST_TIMEOUT_S = 15;
constexpr int COMPANY_TIMEOUT_S = 30;
constexpr int RELOAD_TIMEOUT_S = 20;
// A failure text is cut to this length before it goes into the diagnosis event.
constexpr int DIAG_MESSAGE_CHARS = 120;
// Item data of the last row of the client box. on_client compares with it to tell the command from
// a client id, and _fill_clients refuses it as a stored client.
const QString MANAGE = QStringLiteral("__manage__");

// The voucher-type kinds and the base type Tally gives each.
const std::pair<const char*, const char*> KINDS[] = {
    {"payment", "Payment"}, {"receipt", "Receipt"}, {"contra", "Contra"}, {"journal", "Journal"}};

// What a company load brings back.
struct CompanyLists {
  // Ledger name to the name of its parent group.
  NameMap ledgers;
  NameMap groups;
  // Worked out from ledgers and groups together, so both must be read before it.
  QStringList bank;
  QStringList cash;
  // Stays empty when the voucher types could not be read; the rest of the load still counts.
  NameMap vtypes;
};

// What the map-ledger dialog's reload brings back.
struct ReloadedLedgers {
  NameMap ledgers;
  QStringList bank;
  QStringList cash;
};

// Gives an empty string when the map is no object, the key is missing or the value is no string,
// so odd settings read as "nothing stored" instead of throwing.
QString text_at(const Settings& map, const char* key) {
  if (!map.is_object()) return {};
  const auto it = map.find(key);
  return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QString text_at(const Settings& map, const QString& key) { return text_at(map, key.toStdString().c_str()); }

QStringList box_items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// An empty box text must not reach the client as a company name; nullopt is also what
// connect_tally passes when it names no company.
std::optional<QString> company_arg(const QString& name) {
  return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// Keeps the first of equal names and the order of the rest: Payment, Payment, Bank Payment becomes
// Payment, Bank Payment. Callers rely on this to have the preferred names stay in front.
void drop_repeats(QStringList& names) {
  QStringList kept;
  for (const QString& n : names)
    if (!kept.contains(n)) kept << n;
  names = kept;
}

}  // namespace

// ---- Tally connection ----

void MainWindow::connect_tally() {
  conn->setText(QStringLiteral("Connecting to Tally\u2026"));
  conn->setIcon(dot_icon(theme::AMBER));
  // A second click while the first attempt still runs raises the number, so the older answer is
  // dropped, whether it succeeds or fails.
  const quint64 gen = ++_conn_gen;
  run_bg(
      [](const Progress&) -> std::any {
        // The address is looked for inside the job, so the window does not wait for it.
        const QString url = zel::endpoint::probe();
        return TallyClient(url, std::nullopt, LIST_TIMEOUT_S).list_companies();
      },
      [this, gen](const std::any& result) {
        if (gen != _conn_gen) return;
        const auto names = std::any_cast<QStringList>(result);
        // The value is unset until a first attempt has ended; configure reads unset as not
        // connected.
        _tally_failed = false;
        _tally_msg_due = false;
        conn->setText(QStringLiteral("Tally connected"));
        conn->setIcon(dot_icon(theme::CREDIT));
        conn->setToolTip(QStringLiteral("Connected to TallyPrime on this computer. Click to reconnect."));
        const QString saved = text_at(settings, "company");
        {
          // Clearing and filling the box would emit index changes for passing states; on_company
          // is called once below, when the final company stands.
          const QSignalBlocker quiet(company);
          company->clear();
          company->addItems(names);
          // The saved company is taken when Tally lists it, else the first one. With A, B, C
          // listed and B saved, the index is 1; with D saved it is -1 and A is chosen.
          const int at = names.indexOf(saved);
          if (at >= 0) company->setCurrentIndex(at);
          else if (!names.isEmpty()) company->setCurrentIndex(0);
        }
        if (!names.isEmpty()) on_company();
      },
      [this, gen](const QString& failure) {
        if (gen != _conn_gen) return;
        const QString message = _tally_lost();
        diag::get()->event(QStringLiteral("tally_error"),
                           {{"stage", "connect"}, {"message", failure.left(DIAG_MESSAGE_CHARS).toStdString()}});
        // The message box appears only for an attempt that was asked for. A superseded attempt
        // returns above without clearing the flag, so the newer attempt still reports its failure.
        if (_tally_msg_due) {
          _tally_msg_due = false;
          error(message);
        }
      });
}

// Marks the connection as failed and hands back the full message, so the caller decides whether to
// show it; the chip carries it as its tooltip in either case.
QString MainWindow::_tally_lost() {
  _tally_failed = true;
  QString message = QString::fromUtf8(zel::endpoint::NOT_CONNECTED);
  if (_legacy_remote) message += QStringLiteral("\n\n") + QString::fromUtf8(zel::endpoint::REMOTE_NOT_SUPPORTED);
  if (conn) {
    conn->setText(QStringLiteral("Tally not connected - click to retry"));
    conn->setIcon(dot_icon(theme::DEBIT));
    conn->setToolTip(message);
  }
  return message;
}

void MainWindow::_conn_clicked() {
  // Set before connecting because the fail step reads it when the answer arrives.
  _tally_msg_due = true;
  connect_tally();
}

// ---- Company and bank ledger ----

void MainWindow::on_company() {
  // Stores the choice at once, before Tally answers, so it outlasts a failed load.
  const QString name = company->currentText();
  settings["company"] = name.toStdString();
  save_settings();
  // Taken from cfg here, on the window thread; the job works with its own copy.
  const QString url = zel::config::text_of(cfg["tally"]["url"]);
  // Also makes a map-ledger reload that is still running stale, since that compares the same
  // counter.
  const quint64 gen = ++_company_gen;
  run_bg(
      [url, name](const Progress&) -> std::any {
        const TallyClient client(url, company_arg(name), COMPANY_TIMEOUT_S);
        CompanyLists lists;
        lists.ledgers = client.list_ledgers();
        lists.groups = client.list_groups();
        // Only the voucher types may fail quietly. An exception from the ledgers or groups ends
        // the job and reaches the fail step.
        try {
          lists.vtypes = client.list_voucher_types();
        } catch (const std::exception&) {
          // The configured names are offered instead.
        }
        lists.bank = zel::tally::ledgers_under(lists.ledgers, lists.groups, zel::tally::BANK_GROUPS);
        // When no ledger falls under the bank groups, Tally is asked for bank ledgers directly.
        // Cash has no such second try: an empty list is met in kind_ledgers.
        if (lists.bank.isEmpty()) lists.bank = client.bank_ledgers();
        lists.cash = zel::tally::ledgers_under(lists.ledgers, lists.groups, zel::tally::CASH_GROUPS);
        return lists;
      },
      [this, gen, name](const std::any& result) {
        // A later choice (even of the same company) owns the lists now.
        if (gen != _company_gen) return;
        const auto lists = std::any_cast<CompanyLists>(result);
        tally_ledgers = lists.ledgers;
        tally_groups = lists.groups;
        bank_ledgers = lists.bank;
        cash_ledgers = lists.cash;
        tally_vtypes = lists.vtypes;
        // Names the company the lists belong to. The box can already show another one while its
        // load runs, so configure checks this before it stores voucher types.
        _lists_company = name;
        // The page is called by method name, so the lookup first makes sure that it has such a
        // method.
        if (page_settings && page_settings->metaObject()->indexOfMethod("load_vtypes()") >= 0)
          QMetaObject::invokeMethod(page_settings, "load_vtypes");
        const auto by_company = settings.find("ledger_by_company");
        const QString saved = by_company != settings.end() ? text_at(*by_company, name) : QString();
        {
          const QSignalBlocker quiet(ledger);
          ledger->clear();
          ledger->addItems(bank_ledgers);
          // A saved ledger wins even when it is not in the list. Without one, a single bank ledger
          // is filled in; with none or several the box is left empty for the user to choose.
          ledger->setEditText(!saved.isEmpty()            ? saved
                              : bank_ledgers.size() == 1 ? bank_ledgers.first()
                                                         : QString());
        }
        // Comes after the bank ledger is set, because that name is taken out of the lists offered.
        _refresh_ledger_lists();
        if (statement) {
          // The statement's ledger is picked first, so that the matching that follows works with
          // it.
          opening().pick_ledger_for_statement();
          _rematch_later();
        }
      },
      [this, gen](const QString& failure) {
        // A failed load leaves the earlier lists in place and _lists_company unchanged.
        if (gen != _company_gen) return;
        toast->show_msg(QStringLiteral("Could not read ledgers: ") + failure);
      });
}

void MainWindow::on_ledger() {
  const QString bank = ledger->currentText().trimmed();
  const std::string company_name = company->currentText().toStdString();
  // Indexing a missing key creates a null entry, which this turns into an object before a name is
  // stored under it.
  if (!settings["ledger_by_company"].is_object()) settings["ledger_by_company"] = Settings::object();
  Settings& by_company = settings["ledger_by_company"];
  // Read before the new name overwrites it; the comparison below would otherwise find no change.
  const QString old = text_at(by_company, company_name.c_str());
  by_company[company_name] = bank.toStdString();
  save_settings();
  if (bank != old && statement) _rematch_later();
}

// Analyses the open statement again now, or hands the work to keep_rematch while the gate is busy.
void MainWindow::_rematch_later() {
  if (!gate_busy()) {
    opening().reanalyse();
    return;
  }
  // The statement is tested when the kept work runs, not when it is kept, because it may have been
  // closed in between.
  keep_rematch([this] {
    if (statement) opening().reanalyse();
  });
}

// ---- The lists every chooser offers ----

QStringList MainWindow::known_ledgers() {
  // Gathers Tally's ledgers, those created here and those named by the new-voucher rules, so a
  // rule's ledger is offered even if Tally has not listed it.
  QStringList names;
  for (const auto& [name, parent] : tally_ledgers) names << name;
  for (const auto& [name, group] : created) names << name;
  const auto& rules = cfg["new_vouchers"]["rules"];
  if (rules.is_array())
    for (const auto& rule : rules) {
      const QString name = rule.is_object() && rule.contains("ledger") ? zel::config::text_of(rule["ledger"]) : QString();
      if (!name.isEmpty()) names << name;
    }
  names.removeAll(ledger->currentText().trimmed());
  drop_repeats(names);
  // Sorts without regard to case and settles ties by the exact text, which gives a fixed order:
  // bank, apple, Apple becomes Apple, apple, bank.
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const QString la = a.toLower(), lb = b.toLower();
    return la != lb ? la < lb : a < b;
  });
  return names;
}

// The four configured names come first in the order of KINDS, with the base name where none is
// set. Tally's types of those four bases follow in sorted order, and a repeat of an earlier name
// is dropped.
QStringList MainWindow::voucher_type_names() {
  QStringList names;
  const auto& configured = cfg["voucher_types"];
  for (const auto& [kind, base] : KINDS) {
    const QString name = configured.is_object() && configured.contains(kind) ? zel::config::text_of(configured[kind])
                                                                              : QString();
    names << (name.isEmpty() ? QString::fromLatin1(base) : name);
  }
  QStringList from_tally;
  for (const auto& [name, base] : tally_vtypes)
    if (std::any_of(std::begin(KINDS), std::end(KINDS), [&](const auto& k) { return base == QLatin1String(k.second); }))
      from_tally << name;
  std::sort(from_tally.begin(), from_tally.end());
  names << from_tally;
  drop_repeats(names);
  return names;
}

QStringList MainWindow::kind_ledgers(const QString& kind) {
  // Cash returns early, so the statement's ledger is not taken out of it, and the list is never
  // empty: with no cash ledgers known it offers Cash.
  if (kind == QLatin1String("cash")) return cash_ledgers.isEmpty() ? QStringList{QStringLiteral("Cash")} : cash_ledgers;
  // The statement's own bank ledger is never the other side of its lines.
  QStringList names = kind == QLatin1String("bank") ? bank_ledgers : known_ledgers();
  names.removeAll(ledger->currentText().trimmed());
  return names;
}

void MainWindow::_refresh_ledger_lists() {
  if (!bulk_ledger) return;
  // Read before the box is cleared, so that the text can be put back at the end.
  QString current = bulk_ledger->currentText();
  QString kind = bulk_vt ? bulk_vt->currentData().toString() : QString();
  if (kind.isEmpty()) kind = QStringLiteral("regular");
  const QStringList names = kind_ledgers(kind);
  // For cash and bank, a text outside the list gives way to the sole name or to nothing. For other
  // kinds it is kept, since a typed ledger need not be in the list.
  if ((kind == QLatin1String("cash") || kind == QLatin1String("bank")) && !names.contains(current))
    current = names.size() == 1 ? names.first() : QString();
  const QSignalBlocker quiet(bulk_ledger);
  bulk_ledger->clear();
  bulk_ledger->addItems(names);
  bulk_ledger->addItem(widgets::NEW_LEDGER);
  // The completer's model is filled separately from the box and leaves out the new-ledger entry,
  // so typing does not suggest that entry.
  if (QCompleter* completer = bulk_ledger->completer())
    if (auto* model = qobject_cast<QStringListModel*>(completer->model())) model->setStringList(names);
  bulk_ledger->setEditText(current);
}

void MainWindow::_reload_ledgers_into(dialogs::MapLedgerDialog* d) {
  const QString company_name = company->currentText();
  // Does nothing until a first company load has brought ledgers.
  if (company_name.isEmpty() || tally_ledgers.empty()) return;
  const QString url = zel::config::text_of(cfg["tally"]["url"]);
  d->loading(true);
  // The dialog may be closed and deleted while the job runs; the pointer then turns null, and the
  // lists are still taken over.
  QPointer<dialogs::MapLedgerDialog> dialog(d);
  const QStringList present_bank = bank_ledgers;
  // Read but not raised: a reload does not displace a company load, while a load started later
  // displaces the reload.
  const quint64 gen = _company_gen;
  run_bg(
      [url, company_name, present_bank](const Progress&) -> std::any {
        const TallyClient client(url, company_arg(company_name), RELOAD_TIMEOUT_S);
        ReloadedLedgers fresh;
        fresh.ledgers = client.list_ledgers();
        const NameMap groups = client.list_groups();
        fresh.bank = zel::tally::ledgers_under(fresh.ledgers, groups, zel::tally::BANK_GROUPS);
        // If no ledger falls under the bank groups, the list shown at the start is kept, so a
        // reload does not empty it.
        if (fresh.bank.isEmpty()) fresh.bank = present_bank;
        fresh.cash = zel::tally::ledgers_under(fresh.ledgers, groups, zel::tally::CASH_GROUPS);
        return fresh;
      },
      [this, dialog, company_name, gen](const std::any& result) {
        if (company->currentText() != company_name || gen != _company_gen) {
          // Another company's lists are shown now; only the notice goes.
          if (dialog) dialog->loading(false);
          return;
        }
        const auto fresh = std::any_cast<ReloadedLedgers>(result);
        // Counted before the old map is replaced. Going from A, B to B, C gives 1: the new C
        // counts, the vanished A does not.
        int added = 0;
        for (const auto& [name, parent] : fresh.ledgers)
          if (!tally_ledgers.contains(name)) ++added;
        tally_ledgers = fresh.ledgers;
        bank_ledgers = fresh.bank;
        cash_ledgers = fresh.cash;
        // The open session has its own ledgers, renewed only when it already held some.
        if (session && session->ledgers) session->ledgers = fresh.ledgers;
        _refresh_ledger_lists();
        // Groups of ledgers created here are written after Tally's, so they win for a name found
        // in both.
        if (dialog && dialog->isVisible()) {
          std::map<QString, QString> groups;
          for (const auto& [name, parent] : tally_ledgers) groups[name] = parent;
          for (const auto& [name, group] : created) groups[name] = group;
          dialog->groups = groups;
          dialog->loading(false, added);
        }
      },
      [dialog](const QString&) {
        // A failed reload changes no list; only the loading notice goes.
        if (dialog) dialog->loading(false);
      });
}

// ---- Tally configuration ----

namespace {

// Per voucher-type kind: the names offered (the configured one, the
// company's saved one, then Tally's of that base type) and the current one.
std::vector<dialogs::TallyConfigDialog::VoucherTypes> vtype_choices(const Settings& settings,
                                                                     const zel::config::Map& cfg,
                                                                     const NameMap& tally_vtypes,
                                                                     const QString& company_name) {
  // Missing or malformed saved types become an empty object, so each kind then falls back to its
  // configured name.
  const auto by_company = settings.find("vtypes_by_company");
  const Settings saved_map = by_company != settings.end() && by_company->is_object()
                                 ? by_company->value(company_name.toStdString(), Settings::object())
                                 : Settings::object();
  const auto& configured = cfg["voucher_types"];
  std::vector<dialogs::TallyConfigDialog::VoucherTypes> choices;
  for (const auto& [kind, base] : KINDS) {
    QString fallback = configured.is_object() && configured.contains(kind) ? zel::config::text_of(configured[kind])
                                                                           : QString();
    if (fallback.isEmpty()) fallback = QString::fromLatin1(base);
    const QString saved = text_at(saved_map, kind);
    const QString current = saved.isEmpty() ? fallback : saved;
    // The current name leads. With Pay configured, Bank Pay saved and Tally listing Bank Pay and
    // Payment, the names are Bank Pay, Pay, Payment, and Bank Pay is current.
    QStringList names = {current, fallback};
    QStringList from_tally;
    for (const auto& [name, parent] : tally_vtypes)
      if (parent == QLatin1String(base)) from_tally << name;
    std::sort(from_tally.begin(), from_tally.end());
    names << from_tally;
    drop_repeats(names);
    choices.push_back({QString::fromLatin1(kind), names, current});
  }
  return choices;
}

}  // namespace

void MainWindow::configure() {
  const QString shown_company = company->currentText();
  // Needs an attempt that has ended well and at least one company in the box; before the first
  // answer this is false.
  const bool connected = _tally_failed.has_value() && !*_tally_failed && company->count() > 0;
  dialogs::TallyConfigDialog dlg(box_items(company), shown_company, bank_ledgers, ledger->currentText(),
                                 vtype_choices(settings, cfg, tally_vtypes, shown_company), connected,
                                 [this] { _conn_clicked(); }, this);
  // Cancelling stores nothing from the dialog.
  if (prompts().exec(&dlg) != QDialog::Accepted) return;
  const QString chosen_company = dlg.company->currentText();
  const QString bank = dlg.bank->currentText();
  Settings chosen_vtypes = Settings::object();
  for (const auto& [kind, box] : dlg.vt) chosen_vtypes[kind.toStdString()] = box->currentText().toStdString();

  // Taken before the box is moved to the new company; the voucher-type step below needs to know
  // which company was shown.
  const bool company_changed = chosen_company != company->currentText();
  if (company_changed) {
    company->setCurrentIndex(company->findText(chosen_company, Qt::MatchExactly | Qt::MatchCaseSensitive));
    on_company();
  }
  // The voucher types offered were the shown company's, out of its own lists:
  // they are stored for that company only, and only once its lists were
  // there (before, the boxes held only fallback names).
  if (!company_changed && !chosen_company.isEmpty() && _lists_company == chosen_company) {
    if (!settings["vtypes_by_company"].is_object()) settings["vtypes_by_company"] = Settings::object();
    settings["vtypes_by_company"][chosen_company.toStdString()] = chosen_vtypes;
    save_settings();
    if (page_settings && page_settings->metaObject()->indexOfMethod("load_vtypes()") >= 0)
      QMetaObject::invokeMethod(page_settings, "load_vtypes");
  }

  // The text is set before on_ledger, which reads the box and stores the name for the company.
  // When the lists arrive later, on_company finds this name as the saved one and puts it back.
  ledger->setEditText(bank);
  QString saved_for = QStringLiteral(".");
  // The entry points into settings, so the current client's company and bank ledger are kept by
  // the save that follows. With no client there is no entry, and the notice ends with a full stop
  // alone.
  if (Settings* entry = workspace::current_entry(settings)) {
    (*entry)["company"] = chosen_company.toStdString();
    (*entry)["bank_ledger"] = bank.toStdString();
    saved_for = QStringLiteral(" for ") + workspace::display_name(workspace::current_id(settings), *entry) + u'.';
    save_settings();
  }
  on_ledger();
  // As a saved Settings page does: the new company and ledger are read afresh,
  // and a failure is told.
  _tally_msg_due = true;
  connect_tally();
  toast->show_msg(QStringLiteral("Tally configuration saved") + saved_for);
}

// ---- Clients ----

void MainWindow::_fill_clients() {
  // Rebuilding the box must not pass for a choice of client by the user.
  const QSignalBlocker quiet(client_cb);
  client_cb->clear();
  // Carries an empty id, the same text that a missing client setting reads as, so "no client" is
  // found like any other row.
  client_cb->addItem(QStringLiteral("No client"), QString());
  for (const auto& [id, entry] : workspace::clients(settings).items()) {
    const QString cid = QString::fromStdString(id);
    client_cb->addItem(workspace::display_name(cid, entry), cid);
  }
  client_cb->addItem(QStringLiteral("Manage clients\u2026"), MANAGE);
  const QString current = text_at(settings, "client");
  // A stored id that is no longer among the clients gives -1 and ends on the "No client" row.
  const int at = current == MANAGE ? -1 : client_cb->findData(current);
  client_cb->setCurrentIndex(at >= 0 ? at : 0);
}

void MainWindow::on_client() {
  const QString data = client_cb->currentData().toString();
  // The stored client is left alone here; manage_clients refills the box, which moves it off this
  // row.
  if (data == MANAGE) {
    manage_clients();
    return;
  }
  // The open statement's progress goes to the client being left.
  opening()._note_progress();
  settings["client"] = data.toStdString();
  save_settings();
  _apply_client();
}

void MainWindow::_apply_client() {
  const auto client = workspace::current(settings);
  if (client && !client->company.isEmpty()) {
    // The match is exact, case included. If the box does not hold the client's company, as before
    // Tally has answered, the company shown stays.
    const int at = company->findText(client->company, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0) {
      company->setCurrentIndex(at);
      on_company();
    }
  }
  if (client && !client->bank_ledger.isEmpty()) ledger->setEditText(client->bank_ledger);
  // Built after settings names the new client, and before the Rules page is reloaded.
  cfg = build_cfg();
  _tell_rules_unreadable();
  _fill_clients();
  try {
    reload_page(1);
  } catch (const std::exception&) {
    // The Rules page shows what it had; the client is applied all the same.
  }
  toast->show_msg(client ? QStringLiteral("Working on ") + client->name + QStringLiteral(": its company, folder and rules.")
                         : QStringLiteral("No client selected - shared rules and folders."));
}

void MainWindow::manage_clients() {
  workspace::ClientsDialog dlg(settings, box_items(company), this);
  const int result = prompts().exec(&dlg);
  // Settings are saved and the box is refilled whatever way the dialog was closed; only an
  // accepted one goes on to apply the client.
  save_settings();
  _fill_clients();
  if (result != QDialog::Accepted) return;
  _apply_client();
  // The client is applied first, so the file is opened with its configuration in place.
  if (dlg.open_path && QFileInfo::exists(*dlg.open_path)) opening().start_batch({*dlg.open_path});
}

}  // namespace app::main
