#pragma once
#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "zel/books/reconcile.h"
#include "zel/config/config.h"
#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"
#include "zel/tally/client.h"
#include "zel/tally/name_map.h"

// One statement run through the posting pipeline: read, analyse, the user's
// review, the import files, the guard, posting and the read-back.
namespace zel::pipeline {

// Receives one progress line (plain text, or a "§" event line).
using Progress = std::function<void(const QString&)>;

// Writes the line to standard output; what every stage uses when given no callback.
void print_line(const QString& line);

// One labelled line of what posting did ("New vouchers created", "12 of 12 (errors 0)").
using Action = std::pair<QString, QString>;

// Counts of the last posting run.
struct PostSummary {
  long long vouchers = 0;
  long long dates = 0;
  long long errors = 0;

  bool operator==(const PostSummary&) const = default;
};

// Facts of the run for the workbook and the window; every entry may be missing.
struct SessionMeta {
  std::optional<QString> company;
  std::optional<QString> bank_ledger;
  std::optional<Decimal> book_balance_before;
  bool read_blind = false;  // the blind-read check fired
  std::optional<Decimal> book_balance_after;
  std::optional<PostSummary> post_summary;
  std::optional<std::vector<Action>> actions;  // set when the report is written
};

// A voucher of the bank ledger without Korvane's marker that a reading of
// Tally showed, as Tally itself names it.
struct ReadVoucher {
  QString guid;
  QString master_id;
  QDate date;
  QString label;  // "Payment 5 dated 03-06-2024 for 10,000.00"

  bool operator==(const ReadVoucher&) const = default;
};

// What a reading of Tally showed of the bank ledger's vouchers of a period.
struct TallyReading {
  QSet<QString> marks;    // the line keys of Korvane's markers on them
  qsizetype entries = 0;  // how many entries of the bank ledger it showed
  // The vouchers without a marker that Tally names by GUID or master id, each once.
  std::vector<ReadVoucher> vouchers;
  QDate from, to;  // the period read
};

struct Session {
  Session(config::Map cfg, QString pdf, models::Statement statement, QString out_dir,
          std::optional<QString> books = std::nullopt)
      : cfg(std::move(cfg)),
        pdf(std::move(pdf)),
        statement(std::move(statement)),
        out_dir(std::move(out_dir)),
        books(std::move(books)) {}

  config::Map cfg;
  QString pdf;
  models::Statement statement;
  QString out_dir;
  std::optional<reconcile::ReconResult> recon;
  std::optional<tally::TallyClient> client;
  std::optional<QString> books;
  std::optional<tally::NameMap> ledgers;  // ledger -> parent group, Tally's order
  std::optional<tally::NameMap> groups;   // group -> parent group
  std::optional<QDate> lo;
  std::optional<QDate> hi;
  SessionMeta meta;
  QStringList files;
  std::vector<Action> actions;
  QStringList problems;
  bool blocked = false;
  bool preview_only = false;
  bool posted = false;
  std::optional<std::set<int>> only;
  std::set<int> excluded;
  // Line keys of the vouchers Tally's import reply counted as created. Until a
  // read-back shows their markers they are not confirmed: Tally may have
  // stopped, or may not hold what it acknowledged.
  std::set<QString> acknowledged;
  // Of those, the line keys whose markers the read-back after the import showed.
  std::set<QString> confirmed;
  // Line keys of vouchers sent in a batch whose reply never came: Tally may
  // hold them or not, so they are neither posted nor free to post again.
  std::set<QString> unanswered;
  // What the analysis read of the bank ledger in Tally; none when Tally was not read.
  std::optional<TallyReading> tally_read;
  // Line keys whose vouchers the caller knows Tally holds, beyond what this
  // session read or posted: lines of an earlier posting (the posting
  // register's) and vouchers Tally acknowledged in an earlier run. A reading
  // of Tally is judged against them too.
  QSet<QString> known_in_tally;
  // Vouchers without a marker that earlier readings of this statement's
  // period in the same books showed (the caller's, beyond this session's own
  // reading): a reading that lacks one of them is not believed either.
  std::vector<ReadVoucher> known_vouchers;
  std::optional<QSet<QString>> billwise;
  // Called with the line keys of each batch of new vouchers before its
  // request leaves, once the computer's record of postings holds them; the
  // caller writes them down as sent too. When it throws the batch is not
  // sent, nor is anything after it.
  std::function<void(const QStringList& keys)> before_sending;

  // The user lets this row be posted: not excluded, and in `only` when that is set.
  bool wanted(const models::Match& row) const;
  // The run folder's "reconciliation_report.xlsx".
  QString report() const;
  // The configured bank ledger ('tally' 'bank_ledger'); empty when not set.
  QString bank_ledger() const;
  // Ledgers the pending new vouchers use that Tally does not have, each with
  // the group it will be made under, in order of first use.
  tally::NameMap new_ledgers() const;
};

using RunResult = Session;

}  // namespace zel::pipeline
