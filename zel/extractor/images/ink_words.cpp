/*
 * Finds words by turning the page black and white at the threshold _otsu gives and letting
 * Leptonica box the ink line by line. Size limits go from points to pixels for that search, and
 * the boxes come back from pixels to points. A null page, a scale of zero or less, or a failed
 * search gives an empty list.
 */
#include "zel/extractor/images/ink_words.h"

#include "zel/extractor/images/contrast.h"
#include "zel/extractor/images/grey_image.h"
#include "zel/extractor/images/pix.h"

namespace zel::extractor {

namespace {

struct BoxaFree {
  void operator()(BOXA* b) const { boxaDestroy(&b); }
};
struct NumaFree {
  void operator()(NUMA* n) const { numaDestroy(&n); }
};

// A word is at least this many points each way, and at most this wide and
// this tall: a line of print, not a picture.
constexpr double LEAST_SIZE = 1.0;
constexpr double MOST_WIDTH = 240.0;
constexpr double MOST_HEIGHT = 48.0;

}  // namespace

std::vector<Word> _ink_words(const QImage& grey, double scale) {
  quiet_leptonica();
  const QImage page = _to_grey(grey);
  if (page.isNull() || scale <= 0) return {};
  const PixPtr ink = checked(pixConvertTo1(to_pix(page).get(), _otsu(page)));
  // At a scale of 0.5 points per pixel, 1 point becomes 2 pixels and 48 points become 96. The
  // floor of 1 keeps a coarse page from asking for a size of zero.
  const auto px = [&](double points) { return std::max(1, int(points / scale)); };
  BOXA* boxes = nullptr;
  NUMA* lines = nullptr;
  if (pixGetWordBoxesInTextlines(ink.get(), px(LEAST_SIZE), px(LEAST_SIZE), px(MOST_WIDTH), px(MOST_HEIGHT), &boxes,
                                 &lines) != 0)
    return {};
  const std::unique_ptr<BOXA, BoxaFree> owned_boxes(boxes);
  const std::unique_ptr<NUMA, NumaFree> owned_lines(lines);
  std::vector<Word> words;
  for (int i = 0; boxes && i < boxaGetCount(boxes); ++i) {
    l_int32 x = 0, y = 0, w = 0, h = 0;
    if (boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h) != 0) continue;
    // The edges go in as left, right, top, bottom, not as corner pairs.
    words.push_back(Word{QString(), x * scale, (x + w) * scale, y * scale, (y + h) * scale});
  }
  return words;
}

}  // namespace zel::extractor
