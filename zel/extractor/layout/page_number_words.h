#pragma once
// A page number ("Page 2 of 7") drawn over a table row: its words stand among
// the row's own, in x order, over its cells.
#include <optional>

#include "zel/extractor/basics/words.h"

namespace zel::extractor {

// The line without the words of a "Page n of m" run when one of them is
// drawn over another word of the line (two runs of text laid on top of each
// other); none when the line holds no such run. A narration that names a
// page, printed as text of its own, overlaps nothing and stays.
std::optional<Line> _without_page_number(const Line& line);

}  // namespace zel::extractor
