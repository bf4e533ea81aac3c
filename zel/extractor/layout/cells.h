#pragma once
// Cutting one table line into cells by the column cuts.
#include <QRegularExpression>
#include <QString>
#include <nlohmann/json.hpp>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/column.h"

namespace zel::extractor {

// Field name -> cell text, in the order the columns first received a word;
// "_lowconf" when amount cells hold words read with low confidence, and
// "_confirmed" naming the amount cells every word of which a page drawn as
// shapes spelt from its confirmed shapes (see Word::confirmed), last.
// Keys and texts are UTF-8 strings.
using CellMap = nlohmann::ordered_json;

// A number-like word: a number with at most two decimals (parentheses, plus,
// minus, Cr/Dr bare or in brackets, full stop allowed) or a bare side, sign or
// currency token.
extern const QRegularExpression NUMISH;

// OCR confidence below which an amount cell is reported unsure.
inline constexpr double LOW_CONF = 65;

// Each word goes to the first column whose left <= centre < right; text words
// standing left of the printed amount in an amount column go to the nearest
// text column before it.
CellMap _split(const Line& line, const std::vector<Column>& cols);

// True when a bank amount cell (debit, credit, balance, amount) holds one
// printed amount with two decimals.
bool has_amount_cells(const CellMap& cells);

}  // namespace zel::extractor
