#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

// The column headings that Indian bank statements, loan repayment schedules and
// payment settlement statements print, with the table field each stands for.
// Kept here as data so that no heading gets lost in later changes.
namespace zel::header_aliases {

// Field name -> headings as printed. Order matters: the first heading that
// claims a normalised form wins.
using Table = std::vector<std::pair<QString, QStringList>>;

extern const Table BANK;
extern const Table LOAN;
extern const Table SETTLEMENT;

// Headings with a second meaning in another kind of layout (exact text) -> the
// other fields they may mean. They stay out of the exact map.
extern const std::map<QString, QStringList> ALSO;

// Normalised heading -> field, remembering the order in which headings claimed.
struct HeadingMap {
  QStringList order;
  QHash<QString, QString> field;

  qsizetype size() const { return order.size(); }
  bool contains(const QString& heading) const { return field.contains(heading); }
};

// Lower case; runs of characters other than word characters, "₹", "/" and the
// Devanagari block become one blank; trimmed.
QString norm(const QString& label);

// Every heading of BANK, LOAN and SETTLEMENT except those in ALSO, normalised;
// the first claim wins. Built anew on each call.
HeadingMap exact();

// The entries of exact() whose heading holds a blank or a "/".
HeadingMap phrases();

}  // namespace zel::header_aliases
