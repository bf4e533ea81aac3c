/*
 * Finds the blocks two texts share and turns their total length into a similarity score. Both
 * entry points convert UTF-16 to code points first, so a character outside the BMP counts once,
 * then build a Matcher for a single run. The Matcher indexes b by character, takes the longest
 * block in a range, and repeats on the ranges to its left and right. Its two row arrays are shared
 * by those searches and must be all zero when each one starts.
 */
#include "zel/pycompat/difflib.h"

#include <QList>

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace zel::difflib {

namespace {

using Text = std::vector<char32_t>;

Text code_points(const QString& s) {
  const QList<uint> ucs4 = s.toUcs4();
  return Text(ucs4.begin(), ucs4.end());
}

class Matcher {
 public:
  // The array sizes come from the member b_, which is declared before the arrays and so is already
  // filled. Slot 0 stays zero, so j = 0 needs no special case.
  Matcher(Text a, Text b) : a_(std::move(a)), b_(std::move(b)), j2len_(b_.size() + 1), next_(b_.size() + 1) {
    for (qsizetype j = 0; j < static_cast<qsizetype>(b_.size()); ++j) b2j_[b_[j]].push_back(j);
    // Elements that make up more than 1% of a long b are left out of the
    // search (Python's autojunk); blocks found may still grow over them.
    const qsizetype n = static_cast<qsizetype>(b_.size());
    if (n >= 200) {
      // For n = 250 the limit is 3, so a character found four times in b is dropped.
      const std::size_t limit = static_cast<std::size_t>(n / 100 + 1);
      std::erase_if(b2j_, [limit](const auto& entry) { return entry.second.size() > limit; });
    }
  }

  std::vector<Match> matching_blocks() {
    const qsizetype la = static_cast<qsizetype>(a_.size());
    const qsizetype lb = static_cast<qsizetype>(b_.size());
    std::vector<Match> found;
    // An explicit stack replaces recursion. The order in which ranges are handled doesn't matter,
    // since the blocks are sorted afterwards.
    std::vector<std::tuple<qsizetype, qsizetype, qsizetype, qsizetype>> queue{{0, la, 0, lb}};
    while (!queue.empty()) {
      const auto [alo, ahi, blo, bhi] = queue.back();
      queue.pop_back();
      const Match m = longest_match(alo, ahi, blo, bhi);
      if (m.size == 0) continue;
      found.push_back(m);
      if (alo < m.a && blo < m.b) queue.emplace_back(alo, m.a, blo, m.b);
      if (m.a + m.size < ahi && m.b + m.size < bhi) queue.emplace_back(m.a + m.size, ahi, m.b + m.size, bhi);
    }
    std::sort(found.begin(), found.end(),
              [](const Match& x, const Match& y) { return std::tie(x.a, x.b, x.size) < std::tie(y.a, y.b, y.size); });
    std::vector<Match> joined;
    // Starts as an empty block at (0, 0): a first block there joins it, and otherwise its zero
    // size keeps it out of the result.
    Match current;
    for (const Match& m : found) {
      if (current.a + current.size == m.a && current.b + current.size == m.b) {
        current.size += m.size;
      } else {
        if (current.size) joined.push_back(current);
        current = m;
      }
    }
    if (current.size) joined.push_back(current);
    joined.push_back({la, lb, 0});
    return joined;
  }

 private:
  // Python's find_longest_match: the longest block within a[alo..ahi) and
  // b[blo..bhi), earliest in a and then earliest in b on ties, then extended
  // over equal neighbours (popular ones included).
  Match longest_match(qsizetype alo, qsizetype ahi, qsizetype blo, qsizetype bhi) {
    qsizetype besti = alo, bestj = blo, bestsize = 0;
    // j2len_[j + 1] is the length of the block ending at the previous a
    // element and b[j]; next_ fills the same for the current one.
    std::vector<qsizetype> touched, next_touched;
    for (qsizetype i = alo; i < ahi; ++i) {
      next_touched.clear();
      const auto it = b2j_.find(a_[i]);
      if (it != b2j_.end()) {
        for (const qsizetype j : it->second) {
          if (j < blo) continue;
          // Positions were stored in increasing order, so no later one can be in range.
          if (j >= bhi) break;
          const qsizetype k = j2len_[j] + 1;
          next_[j + 1] = k;
          next_touched.push_back(j + 1);
          // Strictly greater, so the earliest of equally long blocks is kept.
          if (k > bestsize) {
            // For "abcd" and "bcde", i = 3, j = 2 and k = 3 give the start (1, 0).
            besti = i - k + 1;
            bestj = j - k + 1;
            bestsize = k;
          }
        }
      }
      // The old row is zeroed before the swap because it becomes the next row to fill; clearing
      // just the touched slots avoids a pass over all of b.
      for (const qsizetype t : touched) j2len_[t] = 0;
      std::swap(j2len_, next_);
      std::swap(touched, next_touched);
    }
    for (const qsizetype t : touched) j2len_[t] = 0;
    while (besti > alo && bestj > blo && a_[besti - 1] == b_[bestj - 1]) {
      --besti;
      --bestj;
      ++bestsize;
    }
    // This also runs when the search found nothing, so popular characters at the start of both
    // ranges can still form a block.
    while (besti + bestsize < ahi && bestj + bestsize < bhi && a_[besti + bestsize] == b_[bestj + bestsize])
      ++bestsize;
    return {besti, bestj, bestsize};
  }

  Text a_;
  Text b_;
  std::unordered_map<char32_t, std::vector<qsizetype>> b2j_;
  std::vector<qsizetype> j2len_;
  std::vector<qsizetype> next_;
};

}  // namespace

std::vector<Match> get_matching_blocks(const QString& a, const QString& b) {
  return Matcher(code_points(a), code_points(b)).matching_blocks();
}

double ratio(const QString& a, const QString& b) {
  const Text ta = code_points(a);
  const Text tb = code_points(b);
  const std::size_t length = ta.size() + tb.size();
  if (length == 0) return 1.0;
  qsizetype matched = 0;
  // The sentinel adds zero. "abcd" and "bcde" share 3 characters, giving 6 / 8 = 0.75.
  for (const Match& m : Matcher(ta, tb).matching_blocks()) matched += m.size;
  return 2.0 * static_cast<double>(matched) / static_cast<double>(length);
}

}  // namespace zel::difflib
