#pragma once
// Where a scanned page's words stand, told from its ink before any OCR.
#include <QImage>
#include <vector>

#include "zel/extractor/basics/words.h"

namespace zel::extractor {

// The boxes of the words of a grey page (points; scale: points per pixel),
// each with no text: runs of ink joined as a line's letters join, at the gap
// the page's own letter spacing shows. Blots taller or wider than a line of
// print (pictures, stamps, logos) are none. Best at 75 to 150 pixels an inch.
std::vector<Word> _ink_words(const QImage& grey, double scale);

}  // namespace zel::extractor
