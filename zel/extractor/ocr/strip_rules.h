#pragma once
// The table rules of one strip of a page whited out by what the strip itself
// shows. A photographed page curls and bends, so its borders are not straight
// lines down the page and the page finds none to white out; across the few
// rows of a strip each border still runs almost straight down it.
#include <QImage>

namespace zel::extractor {

// The 8-bit grey strip with the vertical rules that run down most of its
// height, and then its horizontal rules, whited out; the strip as it was when
// it shows no such rule. A letter's stroke is far shorter than a
// strip (a row and its margins at the least), so no print is taken for a rule.
QImage _strip_without_rules(const QImage& strip);

}  // namespace zel::extractor
