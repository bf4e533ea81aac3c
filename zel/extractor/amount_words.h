#pragma once
// The shapes of amount words told by walking their characters. Every word of
// an amount column, and every amount cell, is asked what it reads as, and a
// pattern match allocates for each answer. The walks answer exactly as the
// patterns they stand for, on plain words only (ASCII, decimal digits, the
// rupee sign): the callers ask the patterns about any other word.
#include <QStringView>

namespace zel::extractor {

bool plain_word(QStringView text);

// NUMISH (cells.h) on a plain word.
bool plain_numish(QStringView text);

// AMOUNT_WORD (boundaries.h) on a plain word.
bool plain_amount_word(QStringView text);

// ^\(?-?\d[\d,]*,$ on a plain word: the front of an amount cut after a
// grouping comma.
bool plain_grouping_fragment(QStringView text);

}  // namespace zel::extractor
