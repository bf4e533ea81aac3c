#pragma once
// Cells of a page drawn as shapes that print of a larger size is drawn over
// (a page header printed over the top line's balance, a stamp): OCR of the
// page sees both inked together, while the shapes keep them apart.
#include <optional>
#include <vector>

#include "zel/pdf/textlayer.h"

namespace zel::extractor {

// A letter is of a larger print than its line's when it stands this many
// times as high as the line's letters mostly do: a header set twice the
// table's size has even its small letters past it, while a line's own
// capitals and brackets stay under it.
constexpr double LARGER_PRINT = 1.4;

// The letters (of a page drawn as shapes, in points) that the cell (in
// points; its top and bottom the line's) is read from when print of a
// larger size than its line's reaches into it: those that reach into the
// cell, of no more than the line's size, the size most of the letters
// across the page within the line's height have. None where no larger letter
// reaches into the cell, which is then read as the page shows it.
std::optional<std::vector<textlayer::Shape>> _line_size_letters(const std::vector<textlayer::Shape>& letters,
                                                                const textlayer::Box& cell);

}  // namespace zel::extractor
