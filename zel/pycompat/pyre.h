#pragma once
// Python's `re` meanings on top of QRegularExpression (PCRE2).
//
// Patterns compiled here use Unicode properties, so \d \w \s \b follow Unicode
// as they do in Python. A few Python-only spellings are translated (see
// translate()). Compared over every code point with Python 3.11, \d and \w
// agree everywhere; \s differs on U+001C..U+001F (white space to Python only)
// and U+180E (to PCRE2 only); ignoring case, Python also lets i and I match
// U+0130 and U+0131, PCRE2 does not.
//
// Runaway patterns: PCRE2 stops a match at its match limit (10 million
// backtracking steps) or when its JIT stack runs out. Qt 6.4 then returns,
// silently, a QRegularExpressionMatch with hasMatch() == false and isValid() ==
// false, and a global iteration ends at that point. Every function here treats
// that as "no match": match, fullmatch and search return nothing; sub and
// finditer stop there and keep the rest of the text as it was. Python itself
// would keep backtracking for hours. Measured on Qt 6.4.2 / PCRE2 10.42:
// (a+)+$ on 30 a's and a b gives up after ~16 ms with the JIT (Qt's default)
// and ~110 ms without it (QT_ENABLE_REGEXP_JIT=0); without the JIT a deeply
// recursive pattern such as ^((a|b)(?1)?)\d on 100,000 characters can still
// run for a minute and more, so keep the JIT on.
#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace zel::pyre {

// Python's re flags; combine with |.
enum Flag : unsigned {
  NOFLAG = 0,
  IGNORECASE = 1u << 0,  // re.I
  MULTILINE = 1u << 1,   // re.M
  DOTALL = 1u << 2,      // re.S
  VERBOSE = 1u << 3,     // re.X
};
using Flags = unsigned;

// Rewrites Python-only syntax into PCRE2 syntax: \Z -> \z, (?P<name> -> (?<name>,
// (?P=name) -> \k<name>, \uXXXX and \UXXXXXXXX -> \x{...}, and the quantifier
// {,n} -> {0,n}. Everything else passes unchanged.
QString translate(const QString& pattern);

// The translated pattern compiled with UseUnicodePropertiesOption plus the
// options the flags ask for. The result is compiled at once (optimize()), so
// isValid() and errorString() tell about a bad pattern right away, and a
// shared `static const` result is only read afterwards, from any thread.
QRegularExpression compile(const QString& pattern, Flags flags = NOFLAG);

// re.escape: a backslash before each of ( ) [ ] { } ? * + - | ^ $ \ . & ~ #
// and before blank, tab, line feed, carriage return, vertical tab and form
// feed, so that the result matches the text literally.
QString escape(const QString& text);

// What a pattern's "$" (without MULTILINE) sees as the end of `text`: the
// text without one final line feed, if it has one.
inline QStringView before_final_newline(QStringView text) {
  return text.endsWith(u'\n') ? text.chopped(1) : text;
}

// re.match: a match that starts exactly at pos.
std::optional<QRegularExpressionMatch> match(const QRegularExpression& re, const QString& text,
                                             qsizetype pos = 0);
// re.fullmatch: a match that covers the whole text.
std::optional<QRegularExpressionMatch> fullmatch(const QRegularExpression& re, const QString& text);
// re.search: the first match at or after pos.
std::optional<QRegularExpressionMatch> search(const QRegularExpression& re, const QString& text,
                                              qsizetype pos = 0);

// re.finditer: all non-overlapping matches, left to right (empty matches
// included, as Python finds them).
std::vector<QRegularExpressionMatch> finditer(const QRegularExpression& re, const QString& text);

using Replacer = std::function<QString(const QRegularExpressionMatch&)>;

// re.sub: replaces the first `count` matches (all when count is 0) by the
// template `repl`, written as Python writes it: \1 .. \99, \g<1>, \g<name>,
// and the escapes \n \t \r \f \v \a \b \\ and octal \0, \012. A group that took
// no part in the match gives empty text. A bad template (unknown group, bad
// escape of an ASCII letter, a lone trailing backslash) raises ValueError.
QString sub(const QRegularExpression& re, const QString& repl, const QString& text, int count = 0);
// re.sub with a function: each match is replaced by what `repl` returns.
QString sub(const QRegularExpression& re, const Replacer& repl, const QString& text, int count = 0);

}  // namespace zel::pyre
