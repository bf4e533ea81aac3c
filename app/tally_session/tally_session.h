#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "app/window_parts.h"
#include "zel/tally/name_map.h"

class QComboBox;
class QPushButton;

namespace app::dialogs {
class MapLedgerDialog;
}

namespace app::tally_session {

// The window's session with TallyPrime and the client the user works on.
// Owns the top bar's client, company and bank-ledger boxes and the connection
// pill, the connection and company loads (each numbered, so a late answer is
// dropped), the company's lists with the ledgers created here, and the Tally
// configuration and client dialogs. Offers the lists every chooser shows,
// the names in the boxes, and signals when the company's lists arrive or the
// bank ledger changes. Reaches the settings, the job runner and gate and the
// notices through what it is given at construction; what it asks of the areas
// above it (a re-match, a statement to open) it asks by signals.
class TallySession : public QObject {
  Q_OBJECT

 public:
  // A company's lists as Tally gives them.
  struct Lists {
    zel::tally::NameMap ledgers;
    zel::tally::NameMap groups;
    QStringList bank;
    QStringList cash;
    zel::tally::NameMap vtypes;
  };

  TallySession(document::Document& document, services::Preferences& prefs, const services::Notices& notices,
      services::JobRunner& jobs, services::JobGate& job_gate, services::Shell& shell);

  // The top bar lays these out; they are the window's children from then on.
  QComboBox* client_box() const { return client_cb; }
  QComboBox* company_box() const { return company; }
  QComboBox* ledger_box() const { return ledger; }
  QPushButton* conn_pill() const { return conn; }
  // The company and bank ledger as the boxes show them (the ledger as typed).
  QString company_name() const;
  QString bank_ledger() const;

  // ---- Tally connection ----
  void connect_tally();
  // The user asked for Tally (the pill, the settings): a failure is told in a box.
  void _conn_clicked();
  // A request to Tally failed: the pill says so. Returns the message told.
  QString _tally_lost();
  // None before the first answer; true while Tally does not answer.
  std::optional<bool> tally_failed() const { return _tally_failed; }
  bool tally_message_due() const { return _tally_msg_due; }

  // ---- Company and bank ledger ----
  void on_company();
  void on_ledger();
  // Matches the open statement again, now or once the running job is done.
  void _rematch_later();

  // ---- The lists every chooser offers ----
  const zel::tally::NameMap& tally_ledgers() const { return _lists.ledgers; }
  const zel::tally::NameMap& tally_groups() const { return _lists.groups; }
  const QStringList& bank_ledgers() const { return _lists.bank; }
  const QStringList& cash_ledgers() const { return _lists.cash; }
  const zel::tally::NameMap& tally_vtypes() const { return _lists.vtypes; }
  const Lists& lists() const { return _lists; }
  // The company whose lists are held (none before the first load).
  const std::optional<QString>& lists_company() const { return _lists_company; }
  // Takes `company`'s lists in place of those held.
  void set_lists(Lists lists, std::optional<QString> company);
  // The ledgers made in this window for the open statement, with their groups.
  const std::map<QString, QString>& created() const { return _created; }
  void note_created(const QString& name, const QString& group);
  // As `note_created`, but one already made here keeps its group.
  void restore_created(const QString& name, const QString& group);
  void clear_created();
  QStringList known_ledgers();
  QStringList voucher_type_names();
  QStringList kind_ledgers(const QString& kind);
  void _reload_ledgers_into(dialogs::MapLedgerDialog* d);

  // ---- Tally configuration and clients ----
  void configure();
  void _fill_clients();
  void on_client();
  void _apply_client();
  void manage_clients();

 signals:
  // The shown company's lists arrived (after the bank-ledger box was filled).
  void company_loaded();
  // The user chose another bank ledger.
  void bank_ledger_changed();
  // The company's voucher types, or the choices stored for it, changed.
  void voucher_types_changed();
  // The company's ledger lists changed: the choosers that offer them fill again.
  void ledger_lists_changed();
  // The open statement is to be matched with Tally again, now.
  void rematch_asked();
  // The user is leaving the client worked on: the open statement's progress goes to it first.
  void client_leaving();
  // Another client's company, folder and rules were taken.
  void client_applied();
  // The user asked, in the client manager, to open one of the client's statements.
  void statement_asked(const QString& path);

 private:
  document::Document& _document;
  services::Preferences& _prefs;
  const services::Notices& _notices;
  services::JobRunner& _jobs;
  services::JobGate& _job_gate;
  services::Shell& _shell;
  QComboBox* client_cb = nullptr;
  QComboBox* company = nullptr;
  QComboBox* ledger = nullptr;
  QPushButton* conn = nullptr;

  Lists _lists;
  std::map<QString, QString> _created;
  std::optional<bool> _tally_failed;
  // The user asked for Tally (the pill, the settings): a failure then says so
  // in a box; automatic attempts leave it to the pill.
  bool _tally_msg_due = false;
  // Each connection and each company load takes a new number; a job whose
  // number is no longer the latest finished after the user moved on and is
  // dropped.
  quint64 _conn_gen = 0;
  quint64 _company_gen = 0;
  std::optional<QString> _lists_company;
};

}  // namespace app::tally_session
