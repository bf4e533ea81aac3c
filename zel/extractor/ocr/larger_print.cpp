#include "zel/extractor/ocr/larger_print.h"

#include <algorithm>

namespace zel::extractor {

namespace {

double height(const textlayer::Box& b) { return b.bottom - b.top; }

bool overlap(const textlayer::Box& a, const textlayer::Box& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.top < b.bottom && b.top < a.bottom;
}

// The height most letters whose middle stands within the line's height have,
// across the whole page: the line's own letters outnumber what is drawn over
// one of its cells. None where no letter stands there.
std::optional<double> line_letter_height(const std::vector<textlayer::Shape>& letters, const textlayer::Box& cell) {
  std::vector<double> heights;
  for (const textlayer::Shape& s : letters) {
    const double middle = (s.box.top + s.box.bottom) / 2;
    if (cell.top <= middle && middle <= cell.bottom) heights.push_back(height(s.box));
  }
  if (heights.empty()) return std::nullopt;
  const auto mid = heights.begin() + std::ptrdiff_t(heights.size() / 2);
  std::nth_element(heights.begin(), mid, heights.end());
  return *mid;
}

}  // namespace

std::optional<std::vector<textlayer::Shape>> _line_size_letters(const std::vector<textlayer::Shape>& letters,
                                                                const textlayer::Box& cell) {
  const std::optional<double> line = line_letter_height(letters, cell);
  if (!line) return std::nullopt;
  const auto larger = [&](const textlayer::Shape& s) { return height(s.box) > LARGER_PRINT * *line; };
  std::vector<textlayer::Shape> kept;
  bool drawn_over = false;
  for (const textlayer::Shape& s : letters) {
    if (larger(s)) {
      drawn_over = drawn_over || overlap(s.box, cell);
      continue;
    }
    if (overlap(s.box, cell)) kept.push_back(s);
  }
  if (!drawn_over) return std::nullopt;
  return kept;
}

}  // namespace zel::extractor
