#pragma once
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "app/drafts/draft_file.h"
#include "app/window_parts.h"
#include "zel/statement/models.h"

namespace app::rows {
class Rows;
}

// Drafts: the user's unposted work on the open statement file, saved after
// every change and laid back over the statement when it is read and shown
// again. Owns the open file's key, its line changes (corrections, added lines,
// dismissed placeholders), the bank ledger the user answered for it, the pause
// while a statement is read or matched, and when the draft was last written. Offers saving, restoring and the Save
// command. Reads what is not its own from the open statement's document, the
// rows the line table shows and the Tally session (the company and the ledgers
// created), and tells through the window's notices.
namespace app::drafts {

class Drafts {
 public:
  // `rows` gives the rows the line table shows (none before it is built);
  // `saved` runs after the Save command wrote the draft (the opening area
  // records the progress).
  Drafts(document::Document& document, tally_session::TallySession& tally, std::function<rows::Rows*()> rows,
         const services::Notices& notices, std::function<void()> saved);

  // A statement file of content key `key` was read: the last file's work is
  // forgotten until `_restore_draft` brings back this one's.
  void begin(const QString& key);
  const QString& file_key() const { return _file_key; }

  // The draft file of the open statement; empty while no file is open.
  QString _draft_path() const;
  void _schedule_draft();
  void _save_draft();
  // Lays the draft's line changes over a fresh reading of the open file.
  void _restore_draft(zel::models::Statement& st);
  // Restores the draft into the shown session's rows; the number of rows restored.
  int _apply_draft();
  // Tells that the open statement's draft was damaged: where it was kept, or
  // why it could not be moved aside.
  void _tell_draft_damaged(const QString& set_aside, const QString& failure);
  void save_work();

  // While paused (a statement being read or matched) nothing is written.
  bool paused() const { return _draft_paused; }
  void set_paused(bool on) { _draft_paused = on; }
  // When the draft was last written or found written; none when a write failed.
  const std::optional<QDateTime>& saved_at() const { return _saved_at; }
  // The line changes of the open file, which the line actions make before saving.
  LineChanges& lines() { return _lines; }
  // The bank ledger the user answered for the open file under `company`;
  // empty when the question was never answered there.
  QString answered_ledger(const QString& company) const;
  // Keeps the user's answer with the file's draft, written at once, so that
  // the question is not asked again when the file is opened later.
  void answer_ledger(const QString& company, const QString& ledger);
  // Whether the user said, for the open file, that Tally's books under
  // `company` hold no entries of `ledger` yet.
  bool books_empty(const QString& company, const QString& ledger) const;
  // Keeps that answer with the file's draft, written at once: the question is
  // not asked again when the file is opened later.
  void answer_books_empty(const QString& company, const QString& ledger);

 private:
  document::Document& _document;
  tally_session::TallySession& _tally;
  std::function<rows::Rows*()> _rows;
  const services::Notices& _notices;
  std::function<void()> _saved;
  QString _file_key;
  LineChanges _lines;
  Json _answers = Json::object();  // company -> the bank ledger the user answered
  Json _empty_books = Json::object();  // company -> the bank ledgers whose books the user called empty
  bool _draft_paused = false;
  std::optional<QDateTime> _saved_at;
  // A failed draft write was reported; the next good write clears it.
  bool _draft_failed = false;
};

}  // namespace app::drafts
