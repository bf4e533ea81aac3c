#pragma once
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/window_parts.h"
#include "zel/statement/models.h"

class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QVBoxLayout;
class QWidget;

namespace app::diag {
class Usage;
}

// Opening statements: files dropped on the window or chosen with the Open
// command become one batch, worked through one after the other; each is
// unlocked (password) or mapped (sheet columns), read in the background,
// given its bank ledger and matched with Tally. Owns the batch and its
// progress, the open record the first showing announces, and the start
// screen (its drop zone and recent list). Reaches what is not its own, the
// open statement, the settings, the Tally lists and boxes and the job gate,
// through what it is given at construction.
namespace app::opening {

class Opening : public QObject {
  Q_OBJECT

 public:
  using Json = nlohmann::ordered_json;

  Opening(document::Document& document, services::Preferences& prefs, const services::Notices& notices,
      services::JobGate& job_gate, services::Shell& shell, diag::Usage& usage, tally_session::TallySession& tally,
      posting::Posting& posting, statement_page::StatementView& statement_view,
      statement_page::LineTable& line_table, drafts::Drafts& drafts);

  // The window's drag and drop, handed over: statement files light the drop
  // zone and, dropped, open as a batch.
  void drag_entered(QDragEnterEvent* event);
  void drag_left();
  void dropped(QDropEvent* event);

  void open_pdf();
  void start_batch(const QStringList& files);
  // At the start: a batch that Korvane left unfinished is offered to go on
  // with, from its next waiting file; declined, it is forgotten.
  void offer_kept_batch();
  void batch_next();
  void load_pdf(const QString& path, const QString& password = {},
                const std::optional<Json>& sheet_map = std::nullopt);
  // The password to read the PDF with (empty: none needed), or none when the
  // file cannot be read or the user cancelled.
  std::optional<QString> unlock_pdf(const QString& path, const QString& password = {});
  // The column mapping dialog for `path` (none: the open statement).
  void sheet_columns(const std::optional<QString>& path = std::nullopt);
  // Re-decides the bank ledger for the open statement from its account
  // number or bank; when nothing decides it among several, the statement is
  // matched without one and the user is asked once it is shown.
  void pick_ledger_for_statement();
  // Asks the user which bank ledger the open statement belongs to, telling
  // `why` (empty: nothing printed on it tells). The answer becomes the
  // statement's bank ledger, and the statement is matched with it.
  void ask_ledger_for_statement(const QString& why = {});
  // True when the user chose `ledger` for the open statement's file in that question.
  bool chosen_by_user(const QString& ledger) const;
  // How the open statement's bank ledger was decided ("chosen from the
  // statement's account number"), while `ledger` is the one decided; else empty.
  QString ledger_reason(const QString& ledger) const;
  void reanalyse();

  // Records the open statement's progress in the recent list and the batch.
  void _note_progress();
  // The screen shown while no statement is open: the drop zone and the recent list.
  QWidget* build_empty_screen();
  QFrame* drop_zone() const { return _drop; }
  QFrame* recent_box() const { return _recent_box; }
  QVBoxLayout* recent_rows() const { return _recent_rows; }
  void _fill_recent();
  void _batch_open(const QString& file);

  // The files of the batch in order, and each one's state ("waiting",
  // "opened", "partly", "done", "failed").
  const QStringList& batch() const { return _batch; }
  std::map<QString, QString>& batch_state() { return _batch_state; }

  // The open flag: set when a file is read; the first shown session with a
  // match result takes it (true once) and announces the file.
  bool open_view() const { return _open_view; }
  bool take_open_view();
  // The open record the load step leaves ("new", "when"); the first showing adds "restored".
  Json& open_info() { return _open_info; }

 private:
  QFrame* build_drop_zone();
  QFrame* build_recent_panel();
  void _drop_hot(bool on);
  // Opened or dropped files: several are a batch of their own; one is its
  // own statement, beside a batch under way, which keeps only what was
  // opened as one.
  void _open_files(const QStringList& files);
  // Keeps the batch in the data folder and refreshes the Batch button.
  void _batch_changed();
  void _batch_button();
  // The next file of the batch after `from` still to be worked on (empty: none).
  QString _batch_after(const QString& from) const;
  // A file that cannot be read is named; within a batch it is marked failed
  // and the batch goes on with the next file.
  void _open_failed(const QString& path, const QString& message);
  void _open_recent(const Json& entry);
  // One load: `retried` once the failure of an earlier read of this request
  // has already sent it back through the password step.
  void _load(const QString& path, const QString& password, const std::optional<Json>& sheet_map, bool retried);
  // `nothing_read`: why no line was read, when none was (nothing_read.h).
  void _read_done(const QString& path, const QString& password, bool explicit_map, qint64 t0,
                  zel::models::Statement st, const QString& nothing_read, bool draft_paused_before);
  void _read_failed(const QString& path, bool retried, qint64 t0, const QString& message, bool draft_paused_before);
  // The draft file's key of a recent row's statement, read again only when the
  // file's size or time changed.
  QString _recent_key(const QString& path);
  // Puts `ledger` into the bank-ledger box and keeps it as the company's.
  void use_ledger(const QString& ledger);

  document::Document& _document;
  services::Preferences& _prefs;
  const services::Notices& _notices;
  services::JobGate& _job_gate;
  services::Shell& _shell;
  diag::Usage& _usage;
  tally_session::TallySession& _tally;
  posting::Posting& _posting;
  statement_page::StatementView& _statement_view;
  statement_page::LineTable& _line_table;
  drafts::Drafts& _drafts;
  QFrame* _drop = nullptr;
  QFrame* _recent_box = nullptr;
  QVBoxLayout* _recent_rows = nullptr;
  QStringList _batch;
  std::map<QString, QString> _batch_state;
  // The batch's file that was open when the batch was last kept.
  QString _batch_kept_open;
  Json _open_info = Json::object();
  bool _open_view = false;
  QString _ledger_file;    // the statement file whose bank ledger was decided
  QString _ledger_chosen;  // the bank ledger decided for it, and how
  QString _ledger_reason;
  // Nothing decided the open statement's bank ledger: the user is asked once it is shown.
  bool _ask_after_match = false;
  struct KeyStamp {
    qint64 size = -1;
    QDateTime modified;
    QString key;
  };
  std::map<QString, KeyStamp> _recent_keys;
};

}  // namespace app::opening
