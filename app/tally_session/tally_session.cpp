/*
 * Takes the user from a Tally connection to a bank ledger: connecting fills the company box,
 * choosing a company reads its lists into `_lists`, and choosing a ledger stores it under that
 * company. The lists offered elsewhere are put together on demand from `_lists`, the ledgers in
 * `_created` and the configuration. Applying a client or the configuration dialog goes through the
 * same steps. Setting a box from code does not run its handler, so code that changes the company
 * calls on_company itself. Two counters, `_conn_gen` and `_company_gen`, let a late answer be
 * recognised and dropped.
 */
#include "app/tally_session/tally_session.h"

#include <QComboBox>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <algorithm>

#include "app/diag/diag.h"
#include "app/dialogs/map_ledger_dialog.h"
#include "app/dialogs/tally_config_dialog.h"
#include "app/document/document.h"
#include "app/services/job_gate.h"
#include "app/services/job_runner.h"
#include "app/services/notices.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/theme/icons.h"
#include "app/theme/theme.h"
#include "app/widgets/vocabulary.h"
#include "app/dialogs/clients_dialog.h"
#include "app/workspace/workspace.h"
#include "zel/pipeline/session.h"
#include "zel/tally/client.h"
#include "zel/tally/endpoint.h"
#include "zel/tally/ledger_tree.h"
#include "zel/tally/tables.h"

// The window's session with TallyPrime (connection, company, bank ledger and
// the lists every chooser offers) and the client the user works on. Tally is
// read only in background jobs; their work steps get copies of what they
// need, and only the done and fail steps, on the window thread, touch the
// window.
namespace app::tally_session {

namespace {

using theme::dot_icon;
using services::Progress;
using services::prompts;
using services::Settings;
using zel::tally::NameMap;
using zel::tally::TallyClient;

// Seconds: the first is for the company list on connecting, the second for all the lists of a
// chosen company, the third for the map-ledger dialog's reload.
constexpr int LIST_TIMEOUT_S = 15;
constexpr int COMPANY_TIMEOUT_S = 30;
constexpr int RELOAD_TIMEOUT_S = 20;
constexpr int DIAG_MESSAGE_CHARS = 120;
// Item data of the "Manage clients…" entry in the client box. The other entries carry a client id,
// or an empty string for "No client", so on_client can tell them apart by data alone.
const QString MANAGE = QStringLiteral("__manage__");

// The voucher-type kinds and the base type Tally gives each.
const std::pair<const char*, const char*> KINDS[] = {
    {"payment", "Payment"}, {"receipt", "Receipt"}, {"contra", "Contra"}, {"journal", "Journal"}};

// What the map-ledger dialog's reload brings back.
struct ReloadedLedgers {
  NameMap ledgers;
  QStringList bank;
  QStringList cash;
};

// A missing key, a value that is not a string and a map that is not an object all read as empty,
// so callers need only one check for "nothing saved".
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

// An empty company box becomes "no company given", as in connect_tally, and not a company with an
// empty name.
std::optional<QString> company_arg(const QString& name) {
  return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

// The first of equal names stays where it is, so callers put the preferred name in front: Payment,
// Receipt, Payment becomes Payment, Receipt. Case counts: "Cash" and "cash" both stay.
void drop_repeats(QStringList& names) {
  QStringList kept;
  for (const QString& n : names)
    if (!kept.contains(n)) kept << n;
  names = kept;
}

}  // namespace

// ---- Tally connection ----

void TallySession::connect_tally() {
  conn->setText(QStringLiteral("Connecting to Tally\u2026"));
  conn->setIcon(dot_icon(theme::AMBER));
  // Each attempt takes a new number. If the user clicks again while one is running, the older
  // answer finds a different number and leaves the pill and the boxes to the newer one.
  const quint64 gen = ++_conn_gen;
  _jobs.run(services::Job{
      [](const Progress&) -> std::any {
        // The probe and the company list both run in the background; the done step takes the list
        // out of the std::any as a QStringList, so the two types must stay the same.
        const QString url = zel::endpoint::probe();
        return TallyClient(url, std::nullopt, LIST_TIMEOUT_S).list_companies();
      },
      [this, gen](const std::any& result) {
        if (gen != _conn_gen) return;
        const auto names = std::any_cast<QStringList>(result);
        _tally_failed = false;
        // Success also clears a pending request for an error message; otherwise a later attempt
        // nobody clicked for would raise it.
        _tally_msg_due = false;
        conn->setText(QStringLiteral("Tally connected"));
        conn->setIcon(dot_icon(theme::CREDIT));
        conn->setToolTip(QStringLiteral("Connected to TallyPrime on this computer. Click to reconnect."));
        const QString saved = text_at(_prefs.settings, "company");
        {
          // Refilling passes through an empty box and a first item before the saved company is
          // set. Blocked signals keep listeners of the box from seeing those steps.
          const QSignalBlocker quiet(company);
          company->clear();
          company->addItems(names);
          const int at = names.indexOf(saved);
          if (at >= 0) company->setCurrentIndex(at);
          else if (!names.isEmpty()) company->setCurrentIndex(0);
        }
        // Setting the index from code does not emit `activated`, so the company's lists are asked
        // for here. With no company open in Tally the pill still says connected, but no lists are
        // read.
        if (!names.isEmpty()) on_company();
      },
      [this, gen](const QString& failure) {
        if (gen != _conn_gen) return;
        const QString message = _tally_lost();
        diag::get()->event(QStringLiteral("tally_error"),
                           {{"stage", "connect"}, {"message", failure.left(DIAG_MESSAGE_CHARS).toStdString()}});
        // The pill shows each failure, but the message is raised only when an attempt was asked
        // for by a click or by saving the configuration. The flag is spent here, so one request
        // gives at most one message.
        if (_tally_msg_due) {
          _tally_msg_due = false;
          _notices.error(message);
        }
      }});
}

// Marks the connection as failed and returns the text without showing it; the caller decides
// whether the user is told. The company and ledger lists already read are left as they are.
QString TallySession::_tally_lost() {
  _tally_failed = true;
  QString message = QString::fromUtf8(zel::endpoint::NOT_CONNECTED);
  if (_prefs.legacy_remote) message += QStringLiteral("\n\n") + QString::fromUtf8(zel::endpoint::REMOTE_NOT_SUPPORTED);
  if (conn) {
    conn->setText(QStringLiteral("Tally not connected - click to retry"));
    conn->setIcon(dot_icon(theme::DEBIT));
    conn->setToolTip(message);
  }
  return message;
}

void TallySession::_conn_clicked() {
  // Must be set before connecting, because the fail step reads it to decide whether to show the
  // error.
  _tally_msg_due = true;
  connect_tally();
}

// ---- Company and bank ledger ----

void TallySession::on_company() {
  const QString name = company->currentText();
  _prefs.settings["company"] = name.toStdString();
  _prefs.save();
  // The address is read here, on the window thread, and copied into the job, so the work step
  // never touches `_prefs`.
  const QString url = zel::config::text_of(_prefs.cfg["tally"]["url"]);
  // Raised on each call, so of several quick choices only the last one's lists are shown.
  // _reload_ledgers_into compares with the same counter to notice that the company was loaded
  // again.
  const quint64 gen = ++_company_gen;
  _jobs.run(services::Job{
      [url, name](const Progress&) -> std::any {
        const TallyClient client(url, company_arg(name), COMPANY_TIMEOUT_S);
        TallySession::Lists lists;
        lists.ledgers = client.list_ledgers();
        lists.groups = client.list_groups();
        // Only the voucher types may fail alone. An error in the ledgers or groups leaves the work
        // step, so no half-filled lists reach the window.
        try {
          lists.vtypes = client.list_voucher_types();
        } catch (const std::exception&) {
          // The configured names are offered instead.
        }
        lists.bank = zel::tally::ledgers_under(lists.ledgers, lists.groups, zel::tally::BANK_GROUPS);
        // When no ledger is found under the bank groups, Tally is asked for its bank ledgers
        // directly. The cash list has no such second try; kind_ledgers makes up for an empty one.
        if (lists.bank.isEmpty()) lists.bank = client.bank_ledgers();
        lists.cash = zel::tally::ledgers_under(lists.ledgers, lists.groups, zel::tally::CASH_GROUPS);
        return lists;
      },
      [this, gen, name](const std::any& result) {
        // A later choice (even of the same company) owns the lists now.
        if (gen != _company_gen) return;
        // The name captured with the job is stored beside the lists, not the box's present text,
        // so configure can tell whose voucher types it offered.
        set_lists(std::any_cast<Lists>(result), name);
        emit voucher_types_changed();
        const auto by_company = _prefs.settings.find("ledger_by_company");
        const QString saved = by_company != _prefs.settings.end() ? text_at(*by_company, name) : QString();
        {
          const QSignalBlocker quiet(ledger);
          ledger->clear();
          ledger->addItems(_lists.bank);
          // The ledger saved for this company wins, even if it is not among the bank ledgers read.
          // Without one, a sole bank ledger is filled in; with two or more the box stays empty and
          // the user chooses.
          ledger->setEditText(!saved.isEmpty()            ? saved
                              : _lists.bank.size() == 1 ? _lists.bank.first()
                                                         : QString());
        }
        emit ledger_lists_changed();
        emit company_loaded();
      },
      [this, gen](const QString& failure) {
        if (gen != _company_gen) return;
        _notices.toast(QStringLiteral("Could not read ledgers: ") + failure);
      }});
}

// Runs both when a list entry is picked and when editing ends, so one choice may arrive twice. The
// second time the stored name equals the new one and bank_ledger_changed is not emitted again.
void TallySession::on_ledger() {
  const QString bank = ledger->currentText().trimmed();
  const std::string company_name = company->currentText().toStdString();
  // Indexing a missing key creates a null, which is replaced by an object here before the
  // reference below is taken.
  if (!_prefs.settings["ledger_by_company"].is_object()) _prefs.settings["ledger_by_company"] = Settings::object();
  Settings& by_company = _prefs.settings["ledger_by_company"];
  // The old name has to be read before the next line overwrites it, or no change would ever be
  // seen.
  const QString old = text_at(by_company, company_name.c_str());
  by_company[company_name] = bank.toStdString();
  _prefs.save();
  if (bank != old) emit bank_ledger_changed();
}

void TallySession::_rematch_later() {
  if (!_job_gate.gate_busy()) {
    emit rematch_asked();
    return;
  }
  // While the gate is busy the re-match is handed to it for later. The statement is looked up
  // again when the callback runs, since it may be gone by then.
  _job_gate.keep_rematch([this] {
    if (_document.statement()) emit rematch_asked();
  });
}

// ---- The lists every chooser offers ----

void TallySession::set_lists(Lists lists, std::optional<QString> company_name) {
  _lists = std::move(lists);
  _lists_company = std::move(company_name);
}

// The latest group replaces an earlier one for the same name, whereas restore_created keeps a
// group already noted: a restored entry never overrides one made in this session.
void TallySession::note_created(const QString& name, const QString& group) { _created[name] = group; }

void TallySession::restore_created(const QString& name, const QString& group) { _created.try_emplace(name, group); }

void TallySession::clear_created() { _created.clear(); }

// Joins Tally's ledgers, the created ones and those named in the new-voucher rules. A name may
// come from more than one of them, so repeats are dropped before sorting.
QStringList TallySession::known_ledgers() {
  QStringList names;
  for (const auto& [name, parent] : _lists.ledgers) names << name;
  for (const auto& [name, group] : _created) names << name;
  const auto& rules = _prefs.cfg["new_vouchers"]["rules"];
  if (rules.is_array())
    for (const auto& rule : rules) {
      const QString name = rule.is_object() && rule.contains("ledger") ? zel::config::text_of(rule["ledger"]) : QString();
      if (!name.isEmpty()) names << name;
    }
  // The chosen bank ledger is left out, so the result depends on the box's text at the moment of
  // the call.
  names.removeAll(ledger->currentText().trimmed());
  drop_repeats(names);
  std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    // Sorted without regard to case; names that differ only in case fall back to the exact
    // comparison, so "Cash" comes before "cash" on every call.
    const QString la = a.toLower(), lb = b.toLower();
    return la != lb ? la < lb : a < b;
  });
  return names;
}

QStringList TallySession::voucher_type_names() {
  QStringList names;
  const auto& configured = _prefs.cfg["voucher_types"];
  // The four kinds come first, in the order of KINDS, each by its configured name or else its base
  // name. With only payment configured as "Bank Payment" the list starts Bank Payment, Receipt,
  // Contra, Journal.
  for (const auto& [kind, base] : KINDS) {
    const QString name = configured.is_object() && configured.contains(kind) ? zel::config::text_of(configured[kind])
                                                                              : QString();
    names << (name.isEmpty() ? QString::fromLatin1(base) : name);
  }
  QStringList from_tally;
  // Types whose base is none of the four are left out. The rest are sorted among themselves and
  // follow the names above, so drop_repeats removes the later copy.
  for (const auto& [name, base] : _lists.vtypes)
    if (std::any_of(std::begin(KINDS), std::end(KINDS), [&](const auto& k) { return base == QLatin1String(k.second); }))
      from_tally << name;
  std::sort(from_tally.begin(), from_tally.end());
  names << from_tally;
  drop_repeats(names);
  return names;
}

QStringList TallySession::kind_ledgers(const QString& kind) {
  // An empty cash list still offers "Cash", so the chooser has an entry before any lists are read.
  if (kind == QLatin1String("cash")) return _lists.cash.isEmpty() ? QStringList{QStringLiteral("Cash")} : _lists.cash;
  // The statement's own bank ledger is never the other side of its lines.
  QStringList names = kind == QLatin1String("bank") ? _lists.bank : known_ledgers();
  names.removeAll(ledger->currentText().trimmed());
  return names;
}

void TallySession::_reload_ledgers_into(dialogs::MapLedgerDialog* d) {
  const QString company_name = company->currentText();
  // Without a company or lists read earlier there is nothing to refresh, and the dialog is never
  // put into its loading state.
  if (company_name.isEmpty() || _lists.ledgers.empty()) return;
  const QString url = zel::config::text_of(_prefs.cfg["tally"]["url"]);
  d->loading(true);
  // The dialog may be closed and destroyed before the job ends; the QPointer then turns null, and
  // each use below checks it.
  QPointer<dialogs::MapLedgerDialog> dialog(d);
  const QStringList present_bank = _lists.bank;
  // Read but not raised: this reload refreshes the present company's lists and must not cancel a
  // company load under way, while any later on_company makes its answer stale.
  const quint64 gen = _company_gen;
  _jobs.run(services::Job{
      [url, company_name, present_bank](const Progress&) -> std::any {
        const TallyClient client(url, company_arg(company_name), RELOAD_TIMEOUT_S);
        ReloadedLedgers fresh;
        fresh.ledgers = client.list_ledgers();
        const NameMap groups = client.list_groups();
        fresh.bank = zel::tally::ledgers_under(fresh.ledgers, groups, zel::tally::BANK_GROUPS);
        // If no bank ledger is found by group, the list shown before is kept, so a reload does not
        // empty the bank choices.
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
        // Counted before the old list is replaced. Removed ledgers do not lower the number: going
        // from A, B to B, C gives 1.
        int added = 0;
        for (const auto& [name, parent] : fresh.ledgers)
          if (!_lists.ledgers.contains(name)) ++added;
        _lists.ledgers = fresh.ledgers;
        _lists.bank = fresh.bank;
        _lists.cash = fresh.cash;
        // A session that carries its own copy of the ledgers gets the fresh ones too; one without
        // a list is left without.
        if (_document.session() && _document.session()->ledgers)
          _document.session()->ledgers = fresh.ledgers;
        emit ledger_lists_changed();
        if (dialog && dialog->isVisible()) {
          std::map<QString, QString> groups;
          for (const auto& [name, parent] : _lists.ledgers) groups[name] = parent;
          // Created ledgers go in last, so for a name in both lists the group noted in this
          // session replaces the parent Tally gave.
          for (const auto& [name, group] : _created) groups[name] = group;
          dialog->groups = groups;
          dialog->loading(false, added);
        }
      },
      [dialog](const QString&) {
        if (dialog) dialog->loading(false);
      }});
}

// ---- Tally configuration ----

namespace {

// Per voucher-type kind: the names offered (the configured one, the
// company's saved one, then Tally's of that base type) and the current one.
std::vector<dialogs::TallyConfigDialog::VoucherTypes> vtype_choices(const Settings& settings,
                                                                     const zel::config::Map& cfg,
                                                                     const NameMap& tally_vtypes,
                                                                     const QString& company_name) {
  const auto by_company = settings.find("vtypes_by_company");
  // A company with nothing saved gives an empty object, so each kind below falls back to the
  // configured name.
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
    // The current name leads and the fallback stays on offer. With "Cash Payment" saved and "Bank
    // Payment" configured, the list starts with those two, then Tally's own payment types; with
    // nothing saved both are the same and drop_repeats leaves one.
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

void TallySession::configure() {
  const QString shown_company = company->currentText();
  // Before the first attempt has ended `_tally_failed` may hold no value, which counts as not
  // connected.
  const bool connected = _tally_failed.has_value() && !*_tally_failed && company->count() > 0;
  dialogs::TallyConfigDialog dlg(box_items(company), shown_company, _lists.bank, ledger->currentText(),
                                 vtype_choices(_prefs.settings, _prefs.cfg, _lists.vtypes, shown_company), connected,
                                 [this] { _conn_clicked(); }, &_shell.window_widget());
  if (prompts().exec(&dlg) != QDialog::Accepted) return;
  const QString chosen_company = dlg.company->currentText();
  const QString bank = dlg.bank->currentText();
  Settings chosen_vtypes = Settings::object();
  for (const auto& [kind, box] : dlg.vt) chosen_vtypes[kind.toStdString()] = box->currentText().toStdString();

  // Compared before the box is changed, since the voucher types below may be stored only if the
  // company stayed the same.
  const bool company_changed = chosen_company != company->currentText();
  if (company_changed) {
    company->setCurrentIndex(company->findText(chosen_company, Qt::MatchExactly | Qt::MatchCaseSensitive));
    on_company();
  }
  // The voucher types offered were the shown company's, out of its own lists:
  // they are stored for that company only, and only once its lists were
  // there (before, the boxes held only fallback names).
  if (!company_changed && !chosen_company.isEmpty() && _lists_company == chosen_company) {
    if (!_prefs.settings["vtypes_by_company"].is_object()) _prefs.settings["vtypes_by_company"] = Settings::object();
    _prefs.settings["vtypes_by_company"][chosen_company.toStdString()] = chosen_vtypes;
    _prefs.save();
    emit voucher_types_changed();
  }

  ledger->setEditText(bank);
  QString saved_for = QStringLiteral(".");
  if (Settings* entry = workspace::current_entry(_prefs.settings)) {
    (*entry)["company"] = chosen_company.toStdString();
    (*entry)["bank_ledger"] = bank.toStdString();
    // The open client's entry also gets the new company and ledger, so choosing that client again
    // does not bring back the old ones. Without a client the notice names nobody.
    saved_for =
        QStringLiteral(" for ") + workspace::display_name(workspace::current_id(_prefs.settings), *entry) + u'.';
    _prefs.save();
  }
  // Stores the ledger under the chosen company at once. The company's lists arrive later and fill
  // the box from that stored name, so the choice made here is kept.
  on_ledger();
  // As a saved Settings page does: the new company and ledger are read afresh,
  // and a failure is told.
  _tally_msg_due = true;
  connect_tally();
  _notices.toast(QStringLiteral("Tally configuration saved") + saved_for);
}

// ---- Clients ----

void TallySession::_fill_clients() {
  // The box is emptied and refilled, and its listeners should not take the passing entries for a
  // choice.
  const QSignalBlocker quiet(client_cb);
  client_cb->clear();
  client_cb->addItem(QStringLiteral("No client"), QString());
  for (const auto& [id, entry] : workspace::clients(_prefs.settings).items()) {
    const QString cid = QString::fromStdString(id);
    client_cb->addItem(workspace::display_name(cid, entry), cid);
  }
  client_cb->addItem(QStringLiteral("Manage clients\u2026"), MANAGE);
  const QString current = text_at(_prefs.settings, "client");
  // The Manage entry is never made current, even if its marker was stored as the client. That case
  // and an id no longer listed both fall back to "No client" at index 0.
  const int at = current == MANAGE ? -1 : client_cb->findData(current);
  client_cb->setCurrentIndex(at >= 0 ? at : 0);
}

void TallySession::on_client() {
  const QString data = client_cb->currentData().toString();
  if (data == MANAGE) {
    // Picking this entry leaves the box standing on it; manage_clients refills the box, which puts
    // it back on the stored client.
    manage_clients();
    return;
  }
  // The open statement's progress goes to the client being left.
  emit client_leaving();
  // Stored before _apply_client, which finds the client to apply through these settings.
  _prefs.settings["client"] = data.toStdString();
  _prefs.save();
  _apply_client();
}

void TallySession::_apply_client() {
  const auto client = workspace::current(_prefs.settings);
  if (client && !client->company.isEmpty()) {
    const int at = company->findText(client->company, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A client whose company is not in the box, for instance while Tally is not connected, leaves
    // the present company in place.
    if (at >= 0) {
      company->setCurrentIndex(at);
      on_company();
    }
  }
  if (client && !client->bank_ledger.isEmpty()) ledger->setEditText(client->bank_ledger);
  // The configuration is rebuilt before client_applied is emitted, so listeners already read the
  // new client's settings.
  _prefs.cfg = _prefs.build_cfg();
  emit client_applied();
  _fill_clients();
  try {
    _shell.reload_page(1);
  } catch (const std::exception&) {
    // The Rules page shows what it had; the client is applied all the same.
  }
  _notices.toast(client ? QStringLiteral("Working on ") + client->name +
                                      QStringLiteral(": its company, folder and rules.")
                                : QStringLiteral("No client selected - shared rules and folders."));
}

void TallySession::manage_clients() {
  dialogs::ClientsDialog dlg(_prefs.settings, box_items(company), &_shell.window_widget());
  const int result = prompts().exec(&dlg);
  // Saved and refilled before the answer is looked at, so both happen on cancel too; only an
  // accepted dialog goes on to apply the client.
  _prefs.save();
  _fill_clients();
  if (result != QDialog::Accepted) return;
  _apply_client();
  // Asked for last, so the statement opens with the chosen client's configuration in place. A path
  // whose file has gone is passed over silently.
  if (dlg.open_path && QFileInfo::exists(*dlg.open_path)) emit statement_asked(*dlg.open_path);
}

}  // namespace app::tally_session
