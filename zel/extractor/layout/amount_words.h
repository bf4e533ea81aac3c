#pragma once
// The shapes of amount words told by walking their characters. Every word of
// an amount column, and every amount cell, is asked what it reads as, and a
// pattern match allocates for each answer. The walks answer exactly as the
// patterns they stand for, on plain words only (ASCII, decimal digits, the
// rupee sign): the callers ask the patterns about any other word.
#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace zel::extractor {

// One printed amount with exactly two decimals, as a whole word, with its sign
// or side mark ("+1.00", "500.00Dr", "500.00(Dr)").
extern const QRegularExpression AMOUNT_WORD;
// Whether AMOUNT_WORD matches the text; a text without a full stop is
// answered without running the pattern.
bool is_amount_word(const QString& text);
// Whether a number with two decimals stands anywhere in a text (a decimal
// digit, then digits and commas, a full stop and two digits; any script's
// decimal digits count): headings carry none, table lines with an amount do.
// A text that is not well-formed UTF-16 holds none, as a pattern finds none
// in it.
bool has_two_decimals(const QString& text);

// A side mark standing alone ("CR", "Dr.", "(Cr)"): the side of an amount
// printed as a word of its own, or one whose cell wrapped.
bool lone_side_mark(const QString& text);

bool plain_word(QStringView text);

// NUMISH (cells.h) on a plain word.
bool plain_numish(QStringView text);

// AMOUNT_WORD on a plain word.
bool plain_amount_word(QStringView text);

// ^\(?-?\d[\d,]*,$ on a plain word: the front of an amount cut after a
// grouping comma.
bool plain_grouping_fragment(QStringView text);

}  // namespace zel::extractor
