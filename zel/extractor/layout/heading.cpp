#include "zel/extractor/layout/heading.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cstdint>

#include "zel/extractor/layout/heading_vocab.h"
#include "zel/pycompat/difflib.h"
#include "zel/pycompat/pyre.h"
#include "zel/statement/header_aliases.h"

namespace zel::extractor {

namespace {

constexpr double MIN_REPAIR_RATIO = 0.75;
constexpr qsizetype MIN_REPAIR_LETTERS = 4;

std::optional<QString> first_rule_found(const std::vector<HeaderRule>& rules, const QString& label) {
  for (const HeaderRule& r : rules)
    if (pyre::search(r.pattern, label)) return r.field;
  return std::nullopt;
}

QString ascii_letters_lower(const QString& word) {
  QString core;
  for (QChar c : word)
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) core += c.toLower();
  return core;
}

QString repaired_label(const QString& label) {
  QStringList words = label.split(QLatin1Char(' '));
  for (QString& w : words) {
    const QString core = ascii_letters_lower(w);
    if (core.size() < MIN_REPAIR_LETTERS) continue;
    if (const std::optional<QString> best = _closest_vocab_word(core)) w = *best;
  }
  return words.join(QLatin1Char(' '));
}

std::optional<QString> field_named(const QString& raw_label) {
  const QString label = _norm_label(raw_label);
  if (auto field = first_rule_found(EXTRA_RULES(), label)) return field;
  const header_aliases::HeadingMap& exact = _master().exact;
  const QString key = header_aliases::norm(label);
  if (exact.contains(key)) return exact.field.value(key);
  if (auto field = first_rule_found(HEADER_RULES, label)) return field;
  const QString repaired = repaired_label(label);
  if (repaired.toLower() != label.toLower()) return first_rule_found(HEADER_RULES, repaired);
  return std::nullopt;
}

qsizetype code_points(const QString& text) {
  return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

// How many times each ASCII character occurs in a text; other characters
// are counted apart, in total.
struct CharCounts {
  std::array<int, 128> ascii{};
  int other = 0;
};

CharCounts count_chars(const QString& text) {
  CharCounts counts;
  for (QChar c : text) {
    if (c.unicode() < 128)
      ++counts.ascii[c.unicode()];
    else if (!c.isLowSurrogate())
      ++counts.other;
  }
  return counts;
}

// The characters two texts have in common, counted with repeats: no matching
// can pair more of them, so 2 * this / total bounds the ratio from above
// (difflib's quick_ratio). Non-ASCII characters are taken to match at most
// their number in either text, which keeps it a bound.
int common_chars(const CharCounts& a, const CharCounts& b) {
  int common = std::min(a.other, b.other);
  for (std::size_t c = 0; c < a.ascii.size(); ++c) common += std::min(a.ascii[c], b.ascii[c]);
  return common;
}

// A word of HDR_VOCAB with what the bounds need of it, worked out once.
struct VocabWord {
  QString word;
  qsizetype length = 0;
  CharCounts counts;
};

const std::vector<VocabWord>& vocab_words() {
  static const std::vector<VocabWord> words = [] {
    std::vector<VocabWord> out;
    for (const QString& word : HDR_VOCAB) out.push_back({word, code_points(word), count_chars(word)});
    return out;
  }();
  return words;
}

}  // namespace

std::optional<QString> _closest_vocab_word(const QString& core) {
  std::optional<QString> best;
  double best_ratio = 0;
  const qsizetype core_length = code_points(core);
  const CharCounts core_counts = count_chars(core);
  for (const VocabWord& v : vocab_words()) {
    // 2 * min / total bounds the ratio from above (difflib's real_quick_ratio):
    // words whose lengths alone rule them out are not compared, nor those
    // whose letters in common rule them out.
    const double total = double(v.length + core_length);
    if (total > 0 && 2.0 * double(std::min(v.length, core_length)) / total < MIN_REPAIR_RATIO) continue;
    if (total > 0 && 2.0 * double(common_chars(v.counts, core_counts)) / total < MIN_REPAIR_RATIO) continue;
    const double r = difflib::ratio(v.word, core);
    if (r < MIN_REPAIR_RATIO) continue;
    if (!best || r > best_ratio || (r == best_ratio && v.word > *best)) {
      best = v.word;
      best_ratio = r;
    }
  }
  return best;
}

std::optional<QString> _classify(const QString& raw_label) {
  // The same labels come back on every page (the heading, the page
  // furniture), and naming one tries some twenty patterns: each thread keeps
  // what it found for as long as the configured headings stay the same.
  constexpr qsizetype KEPT = 4096;
  thread_local QHash<QString, std::optional<QString>> named;
  thread_local std::uint64_t named_under = 0;
  const std::uint64_t version = extra_rules_version();
  if (named_under != version || named.size() >= KEPT) {
    named.clear();
    named_under = version;
  }
  if (const auto it = named.constFind(raw_label); it != named.cend()) return *it;
  std::optional<QString> field = field_named(raw_label);
  named.insert(raw_label, field);
  return field;
}

bool _money_ok(const QStringList& names) {
  const auto has = [&names](const char* field) { return names.contains(QLatin1String(field)); };
  return (has("debit") && has("credit")) || (has("amount") && (has("drcr") || has("balance"))) ||
         (has("balance") && (has("debit") || has("credit")));
}

}  // namespace zel::extractor
