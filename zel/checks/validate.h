#pragma once
#include <QDate>
#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/statement/issue.h"
#include "zel/statement/models.h"

// The statement checks: they judge every line of a read or changed statement and
// never change a date, an amount or a balance; they only flag.
namespace zel::validate {

// Two balances agree when they differ by less than this; exactly 0.02 disagrees.
extern const Decimal TOL;
inline constexpr int REVIEW_BELOW = 70;

// Note markers written by the readers and by corrections.
inline constexpr const char* CORRECTED_BY_YOU = "corrected by you";
inline constexpr const char* DATE_NOT_READ = "DATE NOT READ";
inline constexpr const char* DATE_NOT_READ_LOWER = "date not read";
// The transaction date was not read and the line carries its value date.
inline constexpr const char* VALUE_DATE_USED = "transaction date not read - value date used";
// Any line dated by its value date instead of the transaction date.
inline constexpr const char* VALUE_DATE_TAKEN = "value date used";
inline constexpr const char* AMOUNT_NOT_READ = "AMOUNT NOT READ";
inline constexpr const char* AMOUNT_NOT_READ_LOWER = "amount not read";
inline constexpr const char* AMOUNT_SIDE_UNKNOWN = "amount not read, side unknown";
inline constexpr const char* OCR_UNSURE_OF = "OCR unsure of";
inline constexpr const char* OCR_UNSURE = "OCR unsure";
inline constexpr const char* DIRECTION_UNKNOWN = "direction unknown";
// Rows of two printed lines, each with an amount and a balance, read as one line.
inline constexpr const char* LINES_JOINED = "two printed lines read as one";
// The raw cell naming (comma-separated) the line's amount cells that a page
// drawn as shapes spelt wholly from shapes its readings confirm.
inline constexpr const char* CONFIRMED_CELLS = "_confirmed";

// Runs every check, replaces st.issues and st.quality, and returns the findings
// (st.issues). `today` is the local calendar date the future-date check compares with.
const std::vector<Issue>& validate(models::Statement& st, const QDate& today = QDate::currentDate());

// A statement that prints no running balance, but its opening and closing
// balances: true when every line's amount was read, on its side, and the
// lines together move the opening to the closing. A misread amount or side
// breaks the sum, so the sum proves the lines, together rather than one by one.
bool totals_prove_lines(const models::Statement& st);

// 0..1 rating of one reading; max_lines is the line count of the fullest reading
// being compared (0: no comparison).
double quality_score(const models::Statement& st, int max_lines = 0);

// The quality map validate() stores in st.quality.
nlohmann::ordered_json summary(const models::Statement& st);

// 1,234,567.89 with a leading minus for negative values (western grouping).
QString money(const Decimal& value);

}  // namespace zel::validate
