#pragma once
#include <QByteArray>

namespace zel::textlayer {

// Whether the page tree nodes written in a PDF's bytes, every version of each
// object taken together, list one another in a circle. A damaged file is read
// differently by each engine's repair: one that trusts the file's damaged
// cross-reference table may meet a node another repair replaced, so a file
// one engine had to repair is looked at as it is written, before another
// engine is handed it.
bool raw_kids_hold_a_circle(const QByteArray& bytes);

}  // namespace zel::textlayer
