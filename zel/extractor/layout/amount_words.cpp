#include "zel/extractor/layout/amount_words.h"

#include <QLatin1StringView>
#include <algorithm>

#include "zel/extractor/basics/ascii_case.h"
#include "zel/pycompat/pyre.h"

namespace zel::extractor {

namespace {

bool equals_ignoring_case(QStringView text, QLatin1StringView word) {
  return text.size() == word.size() && starts_with_ignoring_case(text, 0, word);
}

bool digit_or_comma(QChar c) { return c == u',' || c.isDigit(); }

// What may follow an amount's number: a closing bracket, a side (cr, dr,
// (cr), (dr)) and, where `stop` allows, a full stop, in that order, each at
// most once, up to the end.
bool amount_tail(QStringView text, qsizetype at, bool stop) {
  if (at < text.size() && text[at] == u')') ++at;
  for (const QLatin1StringView side : {QLatin1StringView("cr"), QLatin1StringView("dr"), QLatin1StringView("(cr)"),
                                       QLatin1StringView("(dr)")})
    if (starts_with_ignoring_case(text, at, side)) {
      at += side.size();
      break;
    }
  if (stop && at < text.size() && text[at] == u'.') ++at;
  return at == text.size();
}

// Past the leading + ( - and the digits and commas of a number, which must
// end in a digit; -1 when there is no such number.
qsizetype past_number(QStringView text) {
  qsizetype at = 0;
  for (const QChar lead : {QChar(u'+'), QChar(u'('), QChar(u'-')})
    if (at < text.size() && text[at] == lead) ++at;
  const qsizetype number = at;
  while (at < text.size() && digit_or_comma(text[at])) ++at;
  return at == number || !text[at - 1].isDigit() ? -1 : at;
}

// How many digits follow the full stop at `at`; -1 when no full stop is there.
qsizetype decimals_at(QStringView text, qsizetype at) {
  if (at >= text.size() || text[at] != u'.') return -1;
  qsizetype end = at + 1;
  while (end < text.size() && text[end].isDigit()) ++end;
  return end - at - 1;
}

}  // namespace

bool plain_word(QStringView text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) {
    return c.unicode() < 0x80 || c == u'\u20b9' || (!c.isSurrogate() && c.isDigit());
  });
}

bool plain_numish(QStringView text) {
  text = pyre::before_final_newline(text);
  for (const char* token : {"cr", "dr", "cr.", "dr.", "(cr)", "(dr)", "-", "+", "rs", "rs.", "inr"})
    if (equals_ignoring_case(text, QLatin1StringView(token))) return true;
  if (text == u"\u20b9") return true;
  const qsizetype at = past_number(text);
  if (at < 0) return false;
  if (amount_tail(text, at, true)) return true;
  const qsizetype places = decimals_at(text, at);
  return places >= 1 && places <= 2 && amount_tail(text, at + 1 + places, true);
}

bool plain_amount_word(QStringView text) {
  text = pyre::before_final_newline(text);
  const qsizetype at = past_number(text);
  return at >= 0 && decimals_at(text, at) == 2 && amount_tail(text, at + 3, false);
}

bool plain_grouping_fragment(QStringView text) {
  const QStringView word = pyre::before_final_newline(text);
  qsizetype at = 0;
  if (at < word.size() && word[at] == u'(') ++at;
  if (at < word.size() && word[at] == u'-') ++at;
  return word.size() - at >= 2 && word[at].isDigit() && word.back() == u',' &&
         std::all_of(word.begin() + at, word.end(), digit_or_comma);
}

const QRegularExpression AMOUNT_WORD = pyre::compile(QStringLiteral(R"(^\+?\(?-?[\d,]*\d\.\d{2}\)?(cr|dr|\((cr|dr)\))?$)"),
                                                     pyre::IGNORECASE);

bool is_amount_word(const QString& text) {
  if (!text.contains(QLatin1Char('.'))) return false;
  return plain_word(text) ? plain_amount_word(text) : pyre::match(AMOUNT_WORD, text).has_value();
}

bool lone_side_mark(const QString& text) {
  static const QRegularExpression mark = pyre::compile(QStringLiteral(R"(\(?\s*(cr|dr)\.?\s*\)?)"), pyre::IGNORECASE);
  return pyre::fullmatch(mark, text.trimmed()).has_value();
}

bool has_two_decimals(const QString& text) {
  // Every line of a page is asked, word by word, many times over: a walk over
  // the characters, where a pattern match would allocate for each answer.
  if (!text.contains(QLatin1Char('.'))) return false;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (!text[i].isSurrogate()) continue;
    if (!text[i].isHighSurrogate() || i + 1 == n || !text[i + 1].isLowSurrogate()) return false;
    ++i;
  }
  // The character at i (a surrogate pair as one), and where the next begins.
  const auto at = [&text, n](qsizetype i, qsizetype* next) -> char32_t {
    if (i >= n) {
      *next = n;
      return 0;
    }
    if (text[i].isHighSurrogate()) {
      *next = i + 2;
      return QChar::surrogateToUcs4(text[i], text[i + 1]);
    }
    *next = i + 1;
    return text[i].unicode();
  };
  bool digit_before = false;  // the run of digits and commas just before holds a digit
  for (qsizetype i = 0, next = 0; i < n; i = next) {
    const char32_t c = at(i, &next);
    if (c == U'.' && digit_before) {
      qsizetype after = 0, last = 0;
      if (QChar::isDigit(at(next, &after)) && QChar::isDigit(at(after, &last))) return true;
    }
    if (QChar::isDigit(c))
      digit_before = true;
    else if (c != U',')
      digit_before = false;
  }
  return false;
}

}  // namespace zel::extractor
