#pragma once
// A report printed in fixed-width lines wider than the page, set again by a
// word processor: each row's amounts wrapped onto the text line under its
// date and narration, from the left margin, their columns lost but for the
// blanks between the amounts and the balance.
#include <cstddef>
#include <vector>

#include "zel/extractor/basics/words.h"

namespace zel::extractor {

// The lines that print amounts only (the balance last, its side joined to it
// or a word of its own) and start where the line above starts, a line that
// starts with a date and prints no amount: the rows' wrapped tails, by index.
// Where the page before ended on such a dated line (`continued`), a first
// line that prints amounts only is its tail. Empty unless a tail follows from
// the page before or prints an amount beside its balance.
std::vector<std::size_t> _wrapped_tails(const std::vector<Line>& lines, bool continued);

// A line a wrapped row's tail follows: it starts with a date and prints no amount.
bool _opens_wrapped_row(const Line& line);

// The lines with each tail joined again to the line above it (the tail of
// the page before's row stays a line of its own), placed as the
// report printed it: right of every word of the page, each balance's right
// edge at `right` (past the page), so that an amount stands as far from its
// balance as the blanks between them say, in its column. `right` must lie a
// page's width beyond the page's last word.
std::vector<Line> _rejoin_tails(const std::vector<Line>& lines, const std::vector<std::size_t>& tails,
                                double right);

}  // namespace zel::extractor
