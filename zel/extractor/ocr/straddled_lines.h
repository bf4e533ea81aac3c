#pragma once
// Whether a page drawn as shapes prints lines across its other columns'
// lines, which a read of the page as one block of even lines runs together.
#include <vector>

#include "zel/pdf/textlayer.h"

namespace zel::extractor {

// The share (0 to 1) of the page's words (its letters joined where they
// stand) that stand across two lines of another column: beside them, each
// reaching into their height, one above the other. 0 without words.
double _straddled_share(const std::vector<textlayer::Shape>& letters);

}  // namespace zel::extractor
