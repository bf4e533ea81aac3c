#pragma once
// The running-balance check of a read statement, with the repairs the
// balances prove.
#include <memory>
#include <optional>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// The note of a line whose amount was not read and was taken from the
// balance change; what OCR was unsure of follows it.
inline constexpr const char* AMOUNT_TAKEN_NOTE = "AMOUNT NOT READ - taken from balance change, please verify";

// Puts a newest-first statement in date order, settles the opening balance,
// turns round lines printed on the wrong side, takes unread amounts from the
// balance change, repairs OCR misreadings of a balance, and flags and notes
// every checked line; sets the closing balance and appends summary warnings.
// A second run on the same statement expects the caller to have removed the
// earlier "balance mismatch" note parts and summary warning first.
void _validate_balances(models::Statement& st);

// Checks the balances of a statement whose lines were mended after the check
// once more: the flags, "balance mismatch" note parts and failure warning of
// the check before are put aside first, and the statement is validated again.
void _check_balances_again(models::Statement& st);

// A printed opening balance set aside because the first line read did not
// agree with it is the statement's opening again, and its warning goes: the
// lines since put above that line join it.
void _take_printed_opening(models::Statement& st);

// False when the line's amount was not read (taken from the balance change,
// or missing), or its side not told: such a line's balance change proves
// nothing about its neighbours.
bool _amount_read(const models::StatementTxn& t);

// True when t's printed balance is an OCR misreading of the running total
// `exp`: t was read by OCR, the next line agrees with `exp`, and the two
// numbers differ only in their paise or in at most two digits.
bool _ocr_balance_slip(const models::StatementTxn& t, const std::optional<Decimal>& exp,
                       const models::StatementTxn* nxt);

// Neighbouring pairs of lines whose balance change has the size of the lower
// line's amount.
int chain_hits(const std::vector<std::shared_ptr<models::StatementTxn>>& lines);

}  // namespace zel::extractor
