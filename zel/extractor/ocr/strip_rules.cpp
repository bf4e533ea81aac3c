#include "zel/extractor/ocr/strip_rules.h"

#include <vector>

#include "zel/extractor/ocr/vrules.h"

namespace zel::extractor {

namespace {

// The share of the strip's height a border runs down without a break: a
// border crossed by a horizontal rule or a blot still does, a digit's stroke
// in a strip of two rows or more never.
constexpr double RULE_SHARE = 0.8;

}  // namespace

QImage _strip_without_rules(const QImage& strip) {
  std::vector<VRule> rules;
  for (const VRule& r : _image_vrules(strip, 1.0))
    if (r.bottom - r.top >= RULE_SHARE * strip.height()) rules.push_back(r);
  return rules.empty() ? strip : _erase_rules(strip, rules);
}

}  // namespace zel::extractor
