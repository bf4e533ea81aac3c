#include "zel/extractor/pass/page_content.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "zel/extractor/layout/heading_vocab.h"
#include "zel/pycompat/pyre.h"

namespace zel::extractor {

namespace {

// Statement figures are a small share of a dense page's words only when
// something else fills it: one in twenty is well below any table.
constexpr int FIGURES_SHARE_DIVISOR = 20;
constexpr int MIN_FIGURES = 2;

bool ascii_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether `from` starts a run of at least `least` and at most `most` ASCII
// digits; moves `from` past it.
bool digits(QStringView text, qsizetype& from, int least, int most) {
  int n = 0;
  while (from < text.size() && ascii_digit(text[from]) && n < most) {
    ++from;
    ++n;
  }
  return n >= least && !(from < text.size() && ascii_digit(text[from]));
}

// 31/12/2024, 31-12-24, 31.12.2024 or 2024-12-31, the whole word: a
// character walk, as every word of a page is asked.
bool numeric_date(QStringView text) {
  text = pyre::before_final_newline(text);
  const auto separator = [&text](qsizetype& at) {
    if (at >= text.size() || (text[at] != u'/' && text[at] != u'-' && text[at] != u'.')) return false;
    ++at;
    return true;
  };
  qsizetype at = 0;
  if (digits(text, at, 1, 2) && separator(at) && digits(text, at, 1, 2) && separator(at)) {
    const qsizetype year = at;
    if (digits(text, at, 4, 4) && at == text.size()) return true;
    at = year;
    if (digits(text, at, 2, 2) && at == text.size()) return true;
  }
  at = 0;
  const auto dash = [&text](qsizetype& k) { return k < text.size() && text[k++] == u'-'; };
  return digits(text, at, 4, 4) && dash(at) && digits(text, at, 1, 2) && dash(at) && digits(text, at, 1, 2) &&
         at == text.size();
}

const QRegularExpression& month_date() {
  static const QRegularExpression re(
      QStringLiteral("^\\d{1,2}[\\-/.]?(jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*[\\-/.,]?(\\d{4}|\\d{2})?$"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

const QRegularExpression& month_name() {
  static const QRegularExpression re(
      QStringLiteral("^(jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*[,.]?$"),
      QRegularExpression::CaseInsensitiveOption);
  return re;
}

// A day of the month standing as a word of its own: one or two digits.
bool day_number(QStringView text) {
  text = pyre::before_final_newline(text);
  qsizetype at = 0;
  return digits(text, at, 1, 2) && at == text.size();
}

// Some banks print their figures as a program writes a number, a trailing
// zero dropped (500.0, 23766.4): one decimal is an amount too.
const QRegularExpression& amount_word() {
  static const QRegularExpression re(
      QStringLiteral("^[₹+\\-(]*\\d[\\d,]*\\.\\d\\d?\\)?(\\s?\\(?(cr|dr)\\)?\\.?)?-?$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

bool starts_with_digit(const QString& text) { return !text.isEmpty() && text.front().isDigit(); }

// "5 Apr 2024" prints as three words: the month counts when a day stands before it.
bool is_date(const std::vector<Word>& words, std::size_t i) {
  const QString& text = words[i].text;
  // A month's name holds letters: an amount or a number without any is no date of that kind.
  const auto has_letter = [&text] { return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); }); };
  if (starts_with_digit(text)) return numeric_date(text) || (has_letter() && month_date().match(text).hasMatch());
  return i > 0 && text.size() >= 3 && text.front().isLetter() && day_number(words[i - 1].text) &&
         month_name().match(text).hasMatch();
}

bool is_amount(const QString& text) {
  if (text.isEmpty()) return false;
  const QChar first = text.front();
  if (!first.isDigit() && first != u'-' && first != u'+' && first != u'(' && first != u'₹') return false;
  return amount_word().match(text).hasMatch();
}

QString bare(const QString& text) {
  qsizetype from = 0, to = text.size();
  const auto edge = [](QChar c) { return c.isPunct() || c.isSymbol(); };
  while (from < to && edge(text[from])) ++from;
  while (to > from && edge(text[to - 1])) --to;
  return text.mid(from, to - from);
}

// Letters only, cased as words are (all lower, all upper, or capitalised), and
// a Latin word has a vowel.
bool is_plain(const QString& word) {
  if (word.size() < 2) return false;
  bool latin = true, upper_after_first = false, lower_any = false;
  for (qsizetype i = 0; i < word.size(); ++i) {
    const QChar c = word[i];
    if (!c.isLetter() && !c.isMark()) return false;
    if (c.unicode() > 0x7f) latin = false;
    if (i > 0 && c.isUpper()) upper_after_first = true;
    if (c.isLower()) lower_any = true;
  }
  if (!latin) return true;
  if (upper_after_first && lower_any) return false;
  static const QString vowels = QStringLiteral("aeiouyAEIOUY");
  return std::any_of(word.begin(), word.end(), [](QChar c) { return vowels.contains(c); });
}

bool is_heading_word(const QString& word) {
  static const QSet<QString> vocabulary(HDR_VOCAB.begin(), HDR_VOCAB.end());
  return word.size() >= 3 && vocabulary.contains(word.toLower());
}

struct Counter {
  PageContent c;
  void add(const std::vector<Word>& words, std::size_t i) {
    ++c.words;
    if (is_date(words, i))
      ++c.dates;
    else if (is_amount(words[i].text))
      ++c.amounts;
    const QString word = bare(words[i].text);
    if (is_heading_word(word))
      ++c.heading;
    else if (is_plain(word))
      ++c.plain;
  }
};

int figures(const PageContent& c) { return c.dates + c.amounts + c.heading; }

}  // namespace

PageContent page_content(const std::vector<Word>& words) {
  Counter counter;
  for (std::size_t i = 0; i < words.size(); ++i) counter.add(words, i);
  return counter.c;
}

int dated_lines(const std::vector<Line>& lines) {
  int n = 0;
  for (const Line& line : lines) {
    if (line.empty()) continue;
    const bool dated = is_date(line, 0) || (line.size() > 1 && is_date(line, 1));
    if (dated && std::any_of(line.begin(), line.end(), [](const Word& w) { return is_amount(w.text); })) ++n;
  }
  return n;
}

std::vector<DatedLine> dated_line_figures(const std::vector<Line>& lines) {
  std::vector<DatedLine> out;
  for (const Line& line : lines) {
    if (line.empty()) continue;
    const std::size_t date = is_date(line, 0) ? 0 : line.size() > 1 && is_date(line, 1) ? 1 : line.size();
    if (date == line.size()) continue;
    const int amounts = int(std::count_if(line.begin(), line.end(), [](const Word& w) { return is_amount(w.text); }));
    if (amounts > 0) out.push_back(DatedLine{line[date].x0, amounts});
  }
  return out;
}

int table_figures(const std::vector<Word>& words, const std::vector<Column>* cols) {
  const auto column_of = [cols](const Word& w) -> const Column* {
    for (const Column& c : *cols)
      if (w.xc() >= c.left && w.xc() < c.right) return &c;
    return nullptr;
  };
  int n = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const bool date = is_date(words, i);
    if (!date && !is_amount(words[i].text)) continue;
    if (!cols) {
      ++n;
      continue;
    }
    const Column* c = column_of(words[i]);
    if (!c) continue;
    if (date ? c->name == QLatin1String("date") || c->name == QLatin1String("value_date") : NUMERIC.count(c->name) > 0)
      ++n;
  }
  return n;
}

bool reads_like_text(const PageContent& c) {
  if (figures(c) >= MIN_FIGURES && figures(c) * FIGURES_SHARE_DIVISOR >= c.words) return true;
  return 2 * c.plain >= c.words;
}

bool reads_like_text(const std::vector<Word>& words) {
  const int total = int(words.size());
  Counter counter;
  for (std::size_t i = 0; i < words.size(); ++i) {
    counter.add(words, i);
    // A table page settles it within its first lines.
    const int found = figures(counter.c);
    if (found >= MIN_FIGURES && found * FIGURES_SHARE_DIVISOR >= total) return true;
  }
  return reads_like_text(counter.c);
}

}  // namespace zel::extractor
