#pragma once
// A statement re-saved through a word processor that set a blank after each
// separator of its figures ("2, 50, 000. 00 Cr"): the pieces of each figure
// joined again into the one word the bank printed.
#include <vector>

#include "zel/pdf/textlayer.h"

namespace zel::extractor {

// Joins, in words given in reading order (lines top to bottom, each left to
// right), every run of words on one line that is one amount with two
// decimals printed in pieces: each piece but the last is digits ending in a
// grouping comma or the decimal point (the first may start with a sign or a
// bracket) and stands within a blank's width of the next; the last is the
// two decimals, a closing bracket or a side joined to them, after the piece
// that ends in the point; the digits between commas are groups of two or
// three. The joined word spans its pieces' boxes. Works on the text layer's
// words, before they become the page's words.
void _join_spaced_figures(std::vector<textlayer::TextWord>& words);

}  // namespace zel::extractor
