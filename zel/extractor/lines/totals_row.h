#pragma once
// The row under a statement's last line that prints the totals of its
// withdrawal and deposit columns, whatever words it is printed under.
#include <memory>
#include <vector>

#include "zel/statement/models.h"

namespace zel::extractor {

// Takes the last line away, and keeps its amounts as the statement's printed
// totals, when it is the table's totals row: its withdrawal and deposit are
// the sums of those columns over the lines above it, each side summing two
// lines or more (or none), and its balance, when it prints one, is the line
// above's. A movement of money moves the balance; a row repeating it while
// holding every line's sum is no line.
void _drop_totals_row(models::Statement& st, std::vector<std::shared_ptr<models::StatementTxn>>& txns);

}  // namespace zel::extractor
