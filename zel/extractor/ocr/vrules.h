#pragma once
// Printed table rules: vertical borders found on a scanned page, and whiting
// out of the table's lines before OCR.
#include <QImage>
#include <vector>

namespace zel::extractor {

// A printed vertical border: x, and its extent top..bottom (points, or pixels
// while an image is whited out).
struct VRule {
  double x = 0;
  double top = 0;
  double bottom = 0;
  bool operator==(const VRule&) const = default;
};

// Sorted by x, then top, bottom; a rule within 1.5 of the last kept rule's x is
// joined to it (mean x, smaller top, larger bottom). The input is not changed.
std::vector<VRule> _merge_rules(const std::vector<VRule>& rules);

// Vertical borders of a cleaned page image, in points (scale = points per pixel).
std::vector<VRule> _image_vrules(const QImage& img, double scale);

// The rules (points) on a page drawn at dpi, in its pixels.
std::vector<VRule> _rules_in_pixels(const std::vector<VRule>& rules, int dpi);

// What whiting out a page's table lines takes: the rows beside a horizontal
// rule found on the page, and the given vertical rules (pixels). Nothing is
// whited out when there are no vertical rules.
struct RuleErasure {
  std::vector<char> near_rule;  // per row of the page, when any
  std::vector<VRule> vrules_px;
};
RuleErasure _rule_erasure(const QImage& grey, const std::vector<VRule>& vrules_px);
// Row y of the 8-bit grey image with the rules whited out, into out (width bytes).
void _erased_row(const QImage& grey, const RuleErasure& erasure, int y, uchar* out);

// A grey copy with horizontal rules and the given vertical rules (pixels)
// whited out; the input itself when vrules_px is empty or anything fails.
QImage _erase_rules(const QImage& img, const std::vector<VRule>& vrules_px);

}  // namespace zel::extractor
