/*
 * Searches the raw bytes for object headers and Kids arrays without parsing the PDF, then looks
 * for a loop among the object numbers found. Each array is credited to the last header before it,
 * which gives a map from object number to listed kids. A depth-first walk of that map ends at the
 * first kid that is still on the current path.
 */
#include "zel/pdf/raw_page_tree.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>
#include <vector>

namespace zel::textlayer {

namespace {

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where each object written as "N G obj" starts, with its number, in order.
std::vector<std::pair<qsizetype, long long>> object_starts(const QByteArray& bytes) {
  std::vector<std::pair<qsizetype, long long>> starts;
  for (qsizetype at = bytes.indexOf("obj"); at >= 0; at = bytes.indexOf("obj", at + 3)) {
    if (at + 3 < bytes.size() && std::isalnum(static_cast<unsigned char>(bytes[at + 3]))) continue;  // "objects"
    qsizetype i = at;
    const auto skip_spaces = [&] {
      const qsizetype before = i;
      while (i > 0 && is_space(bytes[i - 1])) --i;
      return i < before;
    };
    const auto skip_digits = [&] {
      const qsizetype before = i;
      while (i > 0 && is_digit(bytes[i - 1])) --i;
      return i < before;
    };
    // Read backwards from the keyword: "endobj" fails here, having no blank before "obj".
    if (!skip_spaces() || !skip_digits()) continue;
    const qsizetype generation_at = i;
    if (!skip_spaces() || !skip_digits()) continue;
    const qsizetype number_at = i;
    // The span counts the blanks after the number too; 18 characters at most keep the value within
    // a long long.
    if (generation_at - number_at > 18) continue;
    // For "12 0 obj" at offset 0 this stores 5, the keyword's offset, and 12. Offsets only grow,
    // so the list is sorted as the binary search for an owner needs.
    starts.emplace_back(at, bytes.mid(number_at, generation_at - number_at).trimmed().toLongLong());
  }
  return starts;
}

// The object numbers a Kids array that starts at `at` (its '[') refers to.
std::vector<long long> referred(const QByteArray& bytes, qsizetype at) {
  std::vector<long long> numbers, pending;
  for (qsizetype i = at + 1; i < bytes.size() && bytes[i] != ']';) {
    if (is_space(bytes[i])) {
      ++i;
    } else if (is_digit(bytes[i])) {
      const qsizetype from = i;
      while (i < bytes.size() && is_digit(bytes[i])) ++i;
      pending.push_back(bytes.mid(from, std::min<qsizetype>(i - from, 18)).toLongLong());
    } else if (bytes[i] == 'R') {
      // In "3 0 R" pending holds 3 and 0, so the last but one is the object number.
      if (pending.size() >= 2) numbers.push_back(pending[pending.size() - 2]);
      pending.clear();
      ++i;
    } else {
      pending.clear();
      ++i;
    }
  }
  return numbers;
}

}  // namespace

bool raw_kids_hold_a_circle(const QByteArray& bytes) {
  const auto starts = object_starts(bytes);
  std::map<long long, std::vector<long long>> kids;
  for (qsizetype at = bytes.indexOf("/Kids"); at >= 0; at = bytes.indexOf("/Kids", at + 5)) {
    const auto owner = std::upper_bound(starts.begin(), starts.end(), std::make_pair(at, 0LL),
                                        [](const auto& a, const auto& b) { return a.first < b.first; });
    if (owner == starts.begin()) continue;
    qsizetype open = at + 5;
    while (open < bytes.size() && is_space(bytes[open])) ++open;
    if (open >= bytes.size() || bytes[open] != '[') continue;
    // A number written several times gathers the kids of all its versions in one list.
    auto& listed = kids[std::prev(owner)->second];
    for (const long long kid : referred(bytes, open)) listed.push_back(kid);
  }
  // Depth-first, each node once: 1 while on the path, 2 when done.
  std::map<long long, int> state;
  for (const auto& [start, unused] : kids) {
    if (state[start]) continue;
    // An explicit stack, so a deeply nested tree cannot exhaust the call stack.
    std::vector<std::pair<long long, std::size_t>> path{{start, 0}};
    state[start] = 1;
    while (!path.empty()) {
      auto& [node, next] = path.back();
      const auto found = kids.find(node);
      if (found == kids.end() || next >= found->second.size()) {
        // Must precede the pop, since node refers into path's last entry.
        state[node] = 2;
        path.pop_back();
        continue;
      }
      const long long kid = found->second[next++];
      // With 2 listing 3 and 3 listing 2, the walk from 2 meets 2 again in state 1. A kid in state
      // 2 is merely shared, not a circle.
      if (state[kid] == 1) return true;
      if (state[kid] == 0) {
        state[kid] = 1;
        path.emplace_back(kid, 0);
      }
    }
  }
  return false;
}

}  // namespace zel::textlayer
