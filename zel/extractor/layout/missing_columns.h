#pragma once
// Completing a heading from the rows below it: a date or amount title the OCR
// did not read, or one that names no field.
#include <span>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"

namespace zel::extractor {

// Adds a "(Date)" column in front when at least 2 of the lines below start with
// a date at the left edge of the table's named columns and they are at least
// half of the lines that carry an amount; a column whose title names no field
// over those dates becomes the date column instead. Failing that, in a table
// with a serial column, dates of up to three words left of the narration
// heading, after a serial number or not, make the unnamed heading above them
// (or a new column) the date column on the same terms.
void _infer_missing_date_col(std::vector<Column>& cols, const std::vector<Line>& below);

// Names amount columns whose titles name no field by what the rows below
// print in them: of the two columns before a balance, the one whose amounts
// lower the balance is the withdrawal and the other the deposit; beside a
// withdrawal and a deposit, the column right after both whose numbers move by
// their amounts is the balance. Unchanged unless at least two rows show it,
// none shows otherwise and no named column is contradicted.
void _infer_amount_cols_from_rows(std::vector<Column>& cols, std::span<const Line> below);

// With a balance column: names the one unclassified column between debit and
// balance "credit", or the one between the last known column and credit
// "debit"; with synthesize, adds a "(Withdrawals)" column before credit when
// there is room and no such column.
void _infer_missing_amount_col(std::vector<Column>& cols, bool synthesize = false);

}  // namespace zel::extractor
