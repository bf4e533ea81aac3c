#pragma once
#include <QDate>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "app/rows/ordered.h"
#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

namespace app::rows {

class Rows;

// Display-status keys in ascending sort order.
extern const std::vector<QString> SORT_STATUS;
// Chip group key → its display-status keys, in chip order. "skipped" is in none.
extern const std::vector<std::pair<QString, QSet<QString>>> GROUPS;

// The members of a chip group; none for a key that names no group.
const QSet<QString>* group(const QString& key);

// The statement's lines by display-status key in STATUS order, then "all",
// then the GROUPS keys; deleted lines left out. What the chips show with no
// filter on: the statement's figures and buttons take their counts from here.
Counts line_counts(const Rows& model);

// A change of some of the filter's fields for `Filter::set`: a field left out
// keeps its value. The amount and date bounds can be switched off, which is
// written `.amin = NO_AMOUNT` (a plain nullopt would mean "unchanged").
struct FilterChange {
  std::optional<QString> status;
  std::optional<QString> dir;
  std::optional<QString> text;
  std::optional<std::optional<zel::Decimal>> amin;
  std::optional<std::optional<zel::Decimal>> amax;
  std::optional<bool> amax_strict;
  std::optional<std::optional<zel::Decimal>> exact;
  std::optional<std::optional<QDate>> dfrom;
  std::optional<std::optional<QDate>> dto;
  std::optional<QString> ledger;
  std::optional<QString> prog;
  std::optional<bool> show_deleted;
};

inline const std::optional<zel::Decimal> NO_AMOUNT;
inline const std::optional<QDate> NO_DATE;

// The register's filter and sort proxy over a `Rows` model. It keeps no copy
// of the lines and no cache: every test, comparison and count is worked out
// from the model's match records as they are now. Sorting changes the order
// shown only; the model keeps statement order.
class Filter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit Filter(QObject* parent = nullptr);

  // "all", a key of GROUPS or a display-status key.
  QString status = QStringLiteral("all");
  // "in": deposits only; "out": withdrawals only; anything else: both.
  QString dir = QStringLiteral("all");
  // The search words.
  QString text;
  std::optional<zel::Decimal> amin;  // lowest amount shown, inclusive
  std::optional<zel::Decimal> amax;  // highest amount shown
  bool amax_strict = false;          // amax itself is hidden
  std::optional<zel::Decimal> exact;
  std::optional<QDate> dfrom;  // inclusive
  std::optional<QDate> dto;    // inclusive
  // "any", "set" (a real ledger) or anything else (no real ledger).
  QString ledger = QStringLiteral("any");
  // "any", "notdone" (unmapped and mapped) or one progress key.
  QString prog = QStringLiteral("any");
  // No: deleted lines are hidden; yes: only they are shown.
  bool show_deleted = false;

  // Assigns the given fields and filters every row again (also after fields
  // written directly).
  void set(const FilterChange& change = {});

  // Every test but the status test, for one of the model's rows; the
  // progress test too unless `with_progress`.
  bool passes_other(const zel::models::Match& m, bool with_progress = true) const;
  // How many advanced filters are on (amount range, exact amount, date
  // range, ledger, progress): 0 to 5.
  int advanced() const;
  // Any filter on besides the deleted view.
  bool active() const;
  // For the status chips: rows passing every filter but the status, by
  // display-status key in STATUS order, then "all", then the GROUPS keys.
  // While only lines not done are shown, every status and group chip counts
  // its lines as a press on it shows them, with the lines done; "all" counts
  // the lines that view shows, which its chip lists.
  Counts visible_counts() const;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
  bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;

 private:
  const Rows* rows() const;
  bool status_passes(const QString& key) const;
  QString search_text(const zel::models::Match& m) const;
  // The words of `text`, lower-cased; split again only when the text changed.
  const QStringList& search_words() const;

  mutable QString words_of_;
  mutable QStringList words_;
  // Per word: its rupees and the paise typed when it is written as an amount.
  mutable std::vector<std::optional<std::pair<QString, QString>>> amounts_;
};

}  // namespace app::rows
