#include "zel/extractor/layout/heading_columns.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "zel/extractor/layout/boundaries.h"
#include "zel/extractor/layout/heading.h"
#include "zel/extractor/layout/heading_vocab.h"
#include "zel/pycompat/pyre.h"
#include "zel/statement/header_aliases.h"

namespace zel::extractor {

namespace {

constexpr double SAME_LINE = 3.0;             // vertical centres closer than this share a line
constexpr double WORD_GAP = 4.5;              // widest gap between words of one label
constexpr double PHRASE_GAP = 24.0;           // widest gap between parts of a known heading printed apart
constexpr std::size_t LONGEST_PHRASE = 4;     // columns re-joined at most
constexpr double ABSORB_GAP = 6.0;            // an unnamed label closer than this joins the column before
constexpr double SUFFIX_GAP = 30.0;           // a unit or number suffix closer than this joins its column

using Group = std::vector<Word>;

void sort_by_x0(std::vector<Column>& cols) {
  std::stable_sort(cols.begin(), cols.end(), [](const Column& a, const Column& b) { return a.x0 < b.x0; });
}

// Titles printed close together join as one label's words; but no label
// says a word twice running ("Transaction Transaction" are two titles).
bool same_word(const Word& a, const Word& b) {
  return a.text.compare(b.text, Qt::CaseInsensitive) == 0 &&
         std::any_of(a.text.begin(), a.text.end(), [](QChar c) { return c.isLetter(); });
}

bool joins(const Group& g, const Word& w) {
  double gx0 = g.front().x0;
  double gx1 = g.front().x1;
  const Word* before = nullptr;  // the group's last word on w's line
  for (const Word& x : g) {
    gx0 = std::min(gx0, x.x0);
    gx1 = std::max(gx1, x.x1);
    if (std::abs(x.yc() - w.yc()) < SAME_LINE && (!before || x.x1 > before->x1)) before = &x;
  }
  const double overlap = std::min(gx1, w.x1) - std::max(gx0, w.x0);
  if (!before) return overlap > 0;
  const double gap = w.x0 - gx1;
  return gap >= 0 && gap <= WORD_GAP && !same_word(*before, w);
}

std::vector<Group> group_words(std::vector<Word> words) {
  std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.x0 < b.x0; });
  std::vector<Group> groups;
  for (const Word& w : words) {
    const auto home = std::find_if(groups.begin(), groups.end(), [&w](const Group& g) { return joins(g, w); });
    if (home == groups.end())
      groups.push_back(Group{w});
    else
      home->push_back(w);
  }
  return groups;
}

// A lone piece of a printed rule read as text: one or two of | I l 1 ! [ ] ( ) . _ -
bool is_rule_fragment(const Group& g) {
  constexpr qsizetype LONGEST_FRAGMENT = 2;
  if (g.size() != 1) return false;
  const QString& text = g.front().text;
  return !text.isEmpty() && text.size() <= LONGEST_FRAGMENT &&
         std::all_of(text.begin(), text.end(), [](QChar c) { return QStringView(u"|Il1![]()._-").contains(c); });
}

Column column_of(Group g) {
  std::stable_sort(g.begin(), g.end(), [](const Word& a, const Word& b) {
    const double ta = std::nearbyint(a.top);
    const double tb = std::nearbyint(b.top);
    if (ta != tb) return ta < tb;
    return a.x0 < b.x0;
  });
  QStringList texts;
  Column c{QString(), g.front().x0, g.front().x1, QString()};
  for (const Word& w : g) {
    texts << w.text;
    c.x0 = std::min(c.x0, w.x0);
    c.x1 = std::max(c.x1, w.x1);
  }
  c.label = texts.join(QLatin1Char(' '));
  const std::optional<QString> field = _classify(c.label);
  c.name = field && !field->isEmpty() ? *field : QStringLiteral("other");
  return c;
}

// A column label with its normal form, worked out once for all the windows
// it stands in.
struct Normed {
  QString norm;
  bool ascii = false;
};

// A window of k columns from i that together print a known multi-word heading.
std::optional<Column> phrase_at(const std::vector<Column>& cols, const std::vector<Normed>& normed, std::size_t i,
                                std::size_t k, const header_aliases::HeadingMap& phrases) {
  if (i + k > cols.size()) return std::nullopt;
  for (std::size_t j = i + 1; j < i + k; ++j) {
    const double gap = cols[j].x0 - cols[j - 1].x1;
    if (gap < 0 || gap > PHRASE_GAP) return std::nullopt;
  }
  const auto joined = [&cols, i, k] {
    QStringList labels;
    for (std::size_t j = i; j < i + k; ++j) labels << cols[j].label;
    return labels.join(QLatin1Char(' '));
  };
  // ASCII labels joined by blanks normalise to their normal forms joined by
  // blanks (those that are not empty); others are normalised whole.
  QString key;
  if (std::all_of(normed.begin() + qsizetype(i), normed.begin() + qsizetype(i + k), [](const Normed& n) { return n.ascii; })) {
    for (std::size_t j = i; j < i + k; ++j) {
      if (normed[j].norm.isEmpty()) continue;
      if (!key.isEmpty()) key += QLatin1Char(' ');
      key += normed[j].norm;
    }
  } else {
    key = header_aliases::norm(joined());
  }
  if (!phrases.contains(key)) return std::nullopt;
  return Column{phrases.field.value(key), cols[i].x0, cols[i + k - 1].x1, joined()};
}

std::vector<Column> rejoin_phrases(const std::vector<Column>& cols) {
  const header_aliases::HeadingMap& phrases = _master().phrases;
  std::vector<Normed> normed;
  normed.reserve(cols.size());
  for (const Column& c : cols) {
    const bool ascii = std::all_of(c.label.begin(), c.label.end(), [](QChar ch) { return ch.unicode() < 0x80; });
    normed.push_back({ascii ? header_aliases::norm(c.label) : QString(), ascii});
  }
  std::vector<Column> out;
  std::size_t i = 0;
  while (i < cols.size()) {
    Column next = cols[i];
    std::size_t taken = 1;
    for (std::size_t k = LONGEST_PHRASE; k >= 2; --k)
      if (std::optional<Column> joined = phrase_at(cols, normed, i, k, phrases)) {
        next = *joined;
        taken = k;
        break;
      }
    out.push_back(next);
    i += taken;
  }
  return out;
}

void fold_into(Column& p, const Column& c) {
  p.x1 = c.x1;
  p.label += QLatin1Char(' ') + c.label;
}

std::vector<Column> absorb_unnamed(std::vector<Column> cols) {
  sort_by_x0(cols);
  std::vector<Column> out;
  for (const Column& c : cols) {
    if (!out.empty() && c.name == QLatin1String("other") && c.x0 - out.back().x1 < ABSORB_GAP)
      fold_into(out.back(), c);
    else
      out.push_back(c);
  }
  return out;
}

std::vector<Column> fold_suffixes(const std::vector<Column>& cols) {
  static const QRegularExpression amount_suffix =
      pyre::compile(QString::fromUtf8(R"(\(?\s*(amt|amount|amounts|rs|inr|₹|in rs|in inr|dr|cr)\s*\.?\s*\)?\.?)"));
  static const QRegularExpression number_suffix = pyre::compile(QStringLiteral(R"((no|num|number|nos)\s*\.?)"));
  std::vector<Column> out;
  for (const Column& c : cols) {
    if (!out.empty() && c.x0 - out.back().x1 < SUFFIX_GAP) {
      const Column& p = out.back();
      const QString lab = c.label.trimmed().toLower();
      if ((NUMERIC.contains(p.name) && pyre::fullmatch(amount_suffix, lab)) ||
          (p.name == QLatin1String("ref") && pyre::fullmatch(number_suffix, lab))) {
        fold_into(out.back(), c);
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

void rename_later_dates(std::vector<Column>& cols) {
  bool seen_date = false;
  for (Column& c : cols) {
    if (c.name != QLatin1String("date")) continue;
    if (seen_date) c.name = QStringLiteral("value_date");
    seen_date = true;
  }
}

}  // namespace

namespace {

std::vector<Column> columns_of(const std::vector<Group>& groups) {
  std::vector<Column> cols;
  for (const Group& g : groups)
    if (!is_rule_fragment(g)) cols.push_back(column_of(g));
  sort_by_x0(cols);
  cols = fold_suffixes(absorb_unnamed(rejoin_phrases(cols)));
  rename_later_dates(cols);
  _set_boundaries(cols);
  return cols;
}

}  // namespace

std::vector<Column> _build_columns(const std::vector<Word>& words) { return columns_of(group_words(words)); }

namespace {

struct WordsHash {
  std::size_t operator()(const std::vector<Word>& words) const {
    std::size_t h = words.size();
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    for (const Word& w : words) {
      mix(qHash(w.text));
      for (const double d : {w.x0, w.x1, w.top, w.bottom, w.conf}) mix(std::hash<double>{}(d));
    }
    return h;
  }
};

std::optional<std::vector<Column>> labelled_columns(const std::vector<Word>& words, std::size_t min_labels) {
  const std::vector<Group> groups = group_words(words);
  if (groups.size() < min_labels) return std::nullopt;
  return columns_of(groups);
}

}  // namespace

std::optional<std::vector<Column>> _build_columns_of_labels(const std::vector<Word>& words, std::size_t min_labels) {
  // A statement prints its page heading, its address block and its footer
  // again on every page, word for word and point for point, and the search
  // for the table's heading asks about each of those lines on every page:
  // each thread keeps the columns it found for as long as the configured
  // headings stay the same.
  constexpr std::size_t KEPT = 512;
  thread_local std::unordered_map<std::vector<Word>, std::optional<std::vector<Column>>, WordsHash> found;
  thread_local std::size_t found_for = 0;
  thread_local std::uint64_t found_under = 0;
  const std::uint64_t version = extra_rules_version();
  if (found_under != version || found_for != min_labels || found.size() >= KEPT) {
    found.clear();
    found_under = version;
    found_for = min_labels;
  }
  if (const auto it = found.find(words); it != found.end()) return it->second;
  std::optional<std::vector<Column>> cols = labelled_columns(words, min_labels);
  found.emplace(words, cols);
  return cols;
}

}  // namespace zel::extractor
