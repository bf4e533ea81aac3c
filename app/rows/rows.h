#pragma once
#include <QAbstractTableModel>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/rows/columns.h"
#include "app/rows/ordered.h"
#include "zel/pipeline/session.h"
#include "zel/statement/models.h"

// Table model for the review grid: one row per bank statement line.
namespace app::rows {

// How far a statement is: its lines (deleted ones left out) and those of them
// in Tally, posted by Korvane or found there. Every "n of m done" shows these.
struct Done {
  int done = 0;
  int lines = 0;
};

// The same from progress counts already at hand.
Done done_of(const Counts& progress);

// The register's model over the match rows of one analysed session. It keeps
// no copy of them: every row is the session's own match record, read afresh
// for each cell and each judgment, so an edit made here is the edit that gets
// posted and an edit made elsewhere shows after a refresh. Window thread only.
//
// The window loads a session again whenever it replaces that session's
// matching result (a new analysis gives a new session anyway).
class Rows : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Progress key → label, in the order of `progress_counts`.
  static const std::vector<std::pair<QString, QString>> PROGRESS;
  // The narration marker's start in vouchers this program created.
  static inline const QString MARKER = QStringLiteral("[ZEL:");

  explicit Rows(QObject* parent = nullptr);

  // The session shown; none before the first load.
  std::shared_ptr<zel::pipeline::Session> session;
  // Ledgers that count as no real ledger yet.
  QSet<QString> suspense = {QStringLiteral("Suspense A/c")};
  // Line key → posting-time text of the lines this program posted. The main
  // window alone writes it; a key here makes its line "posted".
  Ordered<QString> posted_keys;
  // Line keys of lines Tally may hold or not: sent in a batch it never
  // answered, or acknowledged without a read-back that showed them. Such a
  // line is neither posted nor offered for posting until a reading of Tally
  // settles it. The main window alone writes it.
  QSet<QString> unconfirmed;
  // Of those, the lines whose voucher Tally's import reply counted as
  // created: Tally is known to hold them until the user, having found them
  // missing from its Day Book, lets them go. The main window alone writes it.
  QSet<QString> acknowledged;
  // Line ids (`txn.idx`) the user removed from the list; the main window's.
  QSet<int> deleted;
  // Bill-wise receipts are switched on.
  bool bills_on = false;
  // The parties Tally keeps bill by bill; none while not read.
  std::optional<QSet<QString>> billwise;

  // The rows: the session's match records themselves, in statement order;
  // empty without a session or a matching result.
  std::span<zel::models::Match> matches() const;

  // Shows the session's rows (one model reset) and takes its suspense
  // ledgers, bill switch and bill-wise parties. None empties the model.
  // `posted_keys` and `deleted` stay as they are.
  void load(std::shared_ptr<zel::pipeline::Session> session);

  // The display-status key (a key of the theme's STATUS table).
  QString status(const zel::models::Match& m) const;
  // The status as the register words it: the STATUS table's label, but
  // "Review date" for a line in review for nothing but its date.
  QString status_words(const zel::models::Match& m) const;
  // The progress key (a key of PROGRESS).
  QString progress(const zel::models::Match& m) const;
  // Rows by progress key, every key of PROGRESS in order; deleted lines left out.
  Counts progress_counts() const;
  // The lines done of the lines counted by `progress_counts`.
  Done done() const;
  // Of those, the lines that leave nothing to do: in Tally, or kept out of
  // posting on purpose ("Don't post"). A missing line still to add is not.
  int settled() const;
  // Whether the ledger and voucher type of `row` may be changed.
  bool editable(int row) const;
  // A receipt to a bill-wise party that still waits for its bill.
  bool needs_bill(const zel::models::Match& m) const;
  // The short bill text shown with the ledger.
  QString bill_note(const zel::models::Match& m) const;
  // What explains the row (tooltips; the search box looks in it too).
  QString note(const zel::models::Match& m) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  // Every cell of the row may have changed.
  void refresh_row(int row);
  // Every cell may have changed; nothing is emitted without rows.
  void refresh_all();

  // Whether the row names a ledger that is not a suspense ledger.
  bool has_real_ledger(const zel::models::Match& m) const;

  // The line's key as the posting register and the posted marks know it: twin
  // lines get distinct keys, so `txn->key()` alone would mark one twin for the
  // other. Lines the session no longer holds get their own `key()`.
  QString line_key(const zel::models::Match& m) const;

 private:
  // Line keys of the session's statement, worked out again whenever a line
  // turns up that they do not know (lines are rebuilt by corrections).
  // They hold their lines, so no address among them is given to a new line.
  mutable zel::models::LineKeys keys_;
  mutable std::vector<std::shared_ptr<zel::models::StatementTxn>> keyed_lines_;
  // The line key is among the posted keys.
  bool is_posted_line(const zel::models::Match& m) const;
  QVariant display(const zel::models::Match& m, int column) const;
  QVariant tooltip(const zel::models::Match& m, int column) const;
  QVariant foreground(const zel::models::Match& m, int column) const;
  QVariant font(const zel::models::Match& m, int column) const;
};

}  // namespace app::rows

Q_DECLARE_METATYPE(zel::models::Match*)
