#pragma once
#include <QDate>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

// Lines the running balance shows to be missing (placeholders) and lines the
// user typed in. Both are rebuilt from scratch on every call, so repeating a
// call never duplicates them.
namespace zel::gaps {

inline constexpr int GAP_BASE = 200000;
inline constexpr int ADDED_BASE = 300000;
extern const Decimal TOL;

inline constexpr const char* GAP_NARRATION = "MISSING LINE - not read from the PDF";
inline constexpr const char* ADDED_NOTE = "added by you";
// The raw cell under which a line the user corrected keeps its first reading.
inline constexpr const char* FIRST_READING = models::FIRST_READING;

using Line = std::shared_ptr<models::StatementTxn>;

bool is_gap(const models::StatementTxn& t);
// What the statement's lines were read from, as the texts about a missing line
// name it: "the PDF", or "the file" for a spreadsheet (Excel / CSV) statement.
QString read_from(const models::Statement& st);
// OCR, amount or direction of the line is doubtful: never tested for a gap.
bool unsure(const models::StatementTxn& t);

// Dismissed placeholder ids as the draft holds them: integers or texts of digits.
// Raises ValueError for any other element.
std::set<int> dismissed_ids(const nlohmann::ordered_json& dismissed);

// Removes old placeholders, places new ones where the balance shows a missing
// line, runs the statement checks and returns the placeholders in the order found.
std::vector<Line> insert_gaps(models::Statement& st, const std::set<int>& dismissed = {});
// As above with the draft's list; a bad id raises before the statement changes.
std::vector<Line> insert_gaps(models::Statement& st, const nlohmann::ordered_json& dismissed);

// Inserts a user line in front of the first read line with id before_idx (at
// the end when there is none) and returns it.
Line add_line(models::Statement& st, std::optional<int> before_idx, const QDate& date, const QString& narration,
              const QString& ref, const Decimal& debit, const Decimal& credit, const std::optional<Decimal>& balance,
              int line_id);

// Rebuilds the user lines from the draft's records (unreadable records are
// skipped), then the placeholders; returns the number of records applied.
int apply_added(models::Statement& st, const nlohmann::ordered_json& added,
                const nlohmann::ordered_json& dismissed = nlohmann::ordered_json::array());

// Id of the first read line after t (the very object), or none.
std::optional<int> next_pdf_idx(const models::Statement& st, const models::StatementTxn* t);

// Number of placeholders and the sum of their amounts.
std::pair<int, Decimal> summary(const models::Statement& st);

}  // namespace zel::gaps
