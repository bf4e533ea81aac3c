#pragma once
// Python's difflib.SequenceMatcher(None, a, b) over the characters (code
// points) of two texts: Ratcliff/Obershelp matching with Python's tie rules and
// its "popular element" heuristic (autojunk) for texts b of 200 characters or
// more.
#include <QString>

#include <vector>

namespace zel::difflib {

// A common block: a[a .. a+size) equals b[b .. b+size), counted in code points.
struct Match {
  qsizetype a = 0;
  qsizetype b = 0;
  qsizetype size = 0;
  bool operator==(const Match&) const = default;
};

// SequenceMatcher(None, a, b).get_matching_blocks(): the blocks in increasing
// order, adjacent blocks joined, ending with the sentinel (len(a), len(b), 0).
std::vector<Match> get_matching_blocks(const QString& a, const QString& b);

// SequenceMatcher(None, a, b).ratio(): 2 * matched / (len(a) + len(b)), 1.0
// when both are empty. Not symmetric: the heuristic looks at b only.
double ratio(const QString& a, const QString& b);

}  // namespace zel::difflib
