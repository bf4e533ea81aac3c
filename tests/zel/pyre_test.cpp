/*
 * Checks that patterns, matches and replacements written for Python's re module mean the same when
 * run on QRegularExpression. A pattern is first translated into PCRE syntax, then compiled, and
 * the resulting object is handed to match, fullmatch, search, finditer or sub. Failure has two
 * forms here: an invalid pattern or a runaway one behaves as no match, while a bad replacement
 * template throws ValueError. Most tests are tables of UTF-16 literals whose results are compared
 * as short texts.
 */
#include <gtest/gtest.h>

#include "zel/errors.h"
#include "zel/pycompat/pyre.h"

using namespace zel;

namespace {

// Gives the match as "start-end" with the end exclusive, or "none", so one string comparison
// covers both success and position. Offsets count UTF-16 units.
QString span(const std::optional<QRegularExpressionMatch>& m) {
  if (!m) return QStringLiteral("none");
  return QStringLiteral("%1-%2").arg(m->capturedStart()).arg(m->capturedEnd());
}

}  // namespace

TEST(PyreTranslate, PythonOnlySyntax) {
  struct Case { const char16_t* python; const char16_t* pcre; };
  const Case cases[] = {
      {u"a\\Z", u"a\\z"},
      {u"a\\\\Z", u"a\\\\Z"},  // an escaped backslash followed by a plain Z
      {u"[\\Z]", u"[\\Z]"},
      {u"(?P<day>\\d+)-(?P=day)", u"(?<day>\\d+)-\\k<day>"},
      {u"\\u00e9[\\u0900-\\u097F]", u"\\x{00e9}[\\x{0900}-\\x{097F}]"},
      {u"\\U0001F600", u"\\x{0001F600}"},
      {u"a{,3}b{2,}c{1,2}", u"a{0,3}b{2,}c{1,2}"},
      {u"[{,3}]", u"[{,3}]"},
      {u"[]{,3}]x{,3}", u"[]{,3}]x{0,3}"},
      {u"[^]\\Z]\\Z", u"[^]\\Z]\\z"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pyre::translate(QString::fromUtf16(c.python)), QString::fromUtf16(c.pcre))
        << QString::fromUtf16(c.python).toStdString();
}

TEST(PyreCompile, ReportsBadPatternsAtOnce) {
  // Compiling does not throw; the caller learns of the error from isValid. The functions still
  // accept the broken object: search finds nothing and sub hands the text back unchanged.
  const QRegularExpression bad = pyre::compile(QStringLiteral("(unclosed"));
  EXPECT_FALSE(bad.isValid());
  EXPECT_FALSE(pyre::search(bad, QStringLiteral("unclosed")));
  EXPECT_EQ(pyre::sub(bad, QStringLiteral("x"), QStringLiteral("(unclosed")), QStringLiteral("(unclosed"));
  EXPECT_TRUE(pyre::finditer(bad, QStringLiteral("x")).empty());
}

// Expected spans and texts are what python3's re module gives.
TEST(PyreMatch, PythonMeanings) {
  struct Case {
    const char16_t* pattern;
    pyre::Flags flags;
    const char16_t* text;
    const char* match;
    const char* fullmatch;
    const char* search;
  };
  // For a|ab on "ab", match stops at 0-1 but fullmatch gives 0-2: it must go on to the second
  // alternative, not merely test whether the first match reached the end. \d, \w, \s and \b go by
  // Unicode, so \d+ finds the two Arabic-Indic digits at 3-5 before it gets to 12. x$ accepts a
  // final newline after the x, \Z does not.
  const Case cases[] = {
      {u"a|ab", 0, u"ab", "0-1", "0-2", "0-1"},
      {u"b", 0, u"ab", "none", "none", "1-2"},
      {u".", 0, u"\r", "0-1", "0-1", "0-1"},
      {u".", 0, u"\n", "none", "none", "none"},
      {u".", pyre::DOTALL, u"\n", "0-1", "0-1", "0-1"},
      {u"\\d+", 0, u"ab \u0663\u0664 12", "none", "none", "3-5"},
      {u"\\b\u00e9\\w*", 0, u"caf\u00e9 \u00e9clair", "none", "none", "5-11"},
      {u"\\s+", 0, u"\u00a0\u2003x", "0-2", "none", "0-2"},
      {u"x$", 0, u"ax\n", "none", "none", "1-2"},
      {u"x\\Z", 0, u"ax\n", "none", "none", "none"},
      {u"a{,2}", 0, u"aaa", "0-2", "none", "0-2"},
      {u"(?P<w>o)(?P=w)", 0, u"foo", "none", "none", "1-3"},
      {u"\\u00e9", 0, u"caf\u00e9", "none", "none", "3-4"},
      {u"stra\u00dfe", pyre::IGNORECASE, u"STRA\u00dfE", "0-6", "0-6", "0-6"},
      {u"^b", pyre::MULTILINE, u"a\nb", "none", "none", "2-3"},
      {u"a b  # spaced", pyre::VERBOSE, u"ab", "0-2", "0-2", "0-2"},
      {u"(a+)+", 0, u"aaab", "0-3", "none", "0-3"},
  };
  for (const Case& c : cases) {
    const QRegularExpression re = pyre::compile(QString::fromUtf16(c.pattern), c.flags);
    const QString text = QString::fromUtf16(c.text);
    const std::string label = QString::fromUtf16(c.pattern).toStdString();
    ASSERT_TRUE(re.isValid()) << label;
    EXPECT_EQ(span(pyre::match(re, text)).toStdString(), c.match) << label;
    EXPECT_EQ(span(pyre::fullmatch(re, text)).toStdString(), c.fullmatch) << label;
    EXPECT_EQ(span(pyre::search(re, text)).toStdString(), c.search) << label;
  }
}

TEST(PyreMatch, FullmatchKeepsGroups) {
  // Only the second alternative covers "ab", so head takes no part and its capture is null rather
  // than empty. Named groups count in the numbering too, which makes (b) group 3.
  const QRegularExpression re = pyre::compile(QStringLiteral("(?P<head>a)|(?P<both>a)(b)"));
  const auto m = pyre::fullmatch(re, QStringLiteral("ab"));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->captured(QStringLiteral("both")), QStringLiteral("a"));
  EXPECT_EQ(m->captured(3), QStringLiteral("b"));
  EXPECT_TRUE(m->captured(QStringLiteral("head")).isNull());
}

TEST(PyreMatch, Positions) {
  const QRegularExpression b = pyre::compile(QStringLiteral("b"));
  const QRegularExpression start_b = pyre::compile(QStringLiteral("^b"));
  const QString text = QStringLiteral("ab");
  EXPECT_EQ(span(pyre::match(b, text, 1)), QStringLiteral("1-2"));
  EXPECT_EQ(span(pyre::match(start_b, text, 1)), QStringLiteral("none"));  // ^ is the real start
  EXPECT_EQ(span(pyre::search(b, text, 2)), QStringLiteral("none"));
  // A start beyond the text is cut to its length, so the empty pattern matches at 2-2. A negative
  // start, as in the next check, counts as 0.
  EXPECT_EQ(span(pyre::match(pyre::compile(QString()), text, 10)), QStringLiteral("2-2"));
  EXPECT_EQ(span(pyre::search(b, text, -5)), QStringLiteral("1-2"));
}

TEST(PyreSub, TemplatesAndEmptyMatches) {
  struct Case {
    const char16_t* pattern;
    const char16_t* repl;
    const char16_t* text;
    // Zero means no limit; with 2 only the first two matches are replaced, so "aaaa" becomes
    // "bbaa".
    int count;
    const char16_t* expected;
  };
  // For x* on "abxd" the matches are empty at 0 and 1, x at 2-3, empty again at 3 and at 4, hence
  // the two dashes before d. An empty match must not split a surrogate pair. In templates \010 is
  // read as octal and the 1 after it stays text, \11 is group eleven, and \g<1>0 is group one
  // followed by a zero.
  const Case cases[] = {
      {u"x*", u"-", u"abxd", 0, u"-a-b--d-"},
      {u"", u"-", u"\U0001F600a", 0, u"-\U0001F600-a-"},
      {u"(\\w+)@(?P<dom>\\w+)", u"\\2:\\g<dom>:\\g<1>\\n\\\\\\-\\0101", u"joe@site, ann@web", 0,
       u"site:site:joe\n\\\\-\u00081, web:web:ann\n\\\\-\u00081"},
      {u"(a)|b", u"[\\1]", u"ab", 0, u"[a][]"},
      {u"a", u"b", u"aaaa", 2, u"bbaa"},
      {u"((?:\\b[A-Z]{2,}|[/:'])\\d{6,})\\s(\\d{1,10})(?=/|\\s|$)", u"\\1\\2",
       u"NEFT/ABC123456 7890/x UPI:1234567 89", 0, u"NEFT/ABC1234567890/x UPI:123456789"},
      {u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", u"\\11\\g<1>0\\10", u"abcdefghijk", 0, u"ka0j"},
      {u"(?i)stra\u00dfe", u"X", u"STRASSE Stra\u00dfe STRA\u00dfE", 0, u"STRASSE X X"},
  };
  for (const Case& c : cases) {
    const QRegularExpression re = pyre::compile(QString::fromUtf16(c.pattern));
    EXPECT_EQ(pyre::sub(re, QString::fromUtf16(c.repl), QString::fromUtf16(c.text), c.count),
              QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.pattern).toStdString();
  }
}

TEST(PyreSub, BadTemplatesRaise) {
  const QRegularExpression re = pyre::compile(QStringLiteral("(?P<a>x)"));
  // These cover unknown groups by number and by name, an unclosed or empty group name, an unknown
  // escape, a trailing backslash and \g without its angle bracket.
  for (const char* repl : {"\\2", "\\g<b>", "\\g<2>", "\\g<a", "\\g<>", "\\q", "x\\", "\\g1"})
    EXPECT_THROW(pyre::sub(re, QString::fromLatin1(repl), QStringLiteral("x")), ValueError) << repl;
}

TEST(PyreSub, CallableReplacement) {
  const QRegularExpression re = pyre::compile(QStringLiteral("\\d+"));
  const QString out = pyre::sub(
      re, [](const QRegularExpressionMatch& m) { return QString::number(m.captured().toInt() * 2); },
      QStringLiteral("a1 b22 c333"));
  EXPECT_EQ(out, QStringLiteral("a2 b44 c666"));
}

TEST(PyreFinditer, AllMatchesInOrder) {
  const auto words = pyre::finditer(pyre::compile(QStringLiteral("\\w+")),
                                    QString::fromUtf16(u"h\u00e9llo w\u00f6rld_1 \u0663"));
  QStringList texts;
  for (const auto& m : words) texts << m.captured();
  EXPECT_EQ(texts, (QStringList{QString::fromUtf16(u"h\u00e9llo"), QString::fromUtf16(u"w\u00f6rld_1"),
                                QString::fromUtf16(u"\u0663")}));
}

// A pattern with catastrophic backtracking must end quickly as "no match".
TEST(PyreRunaway, MatchLimitIsNoMatch) {
  const QRegularExpression re = pyre::compile(QStringLiteral("(a+)+$"));
  // The b after thirty a's makes $ fail, and (a+)+ can split the run in exponentially many ways
  // before giving up.
  const QString text = QString(30, u'a') + u'b';
  EXPECT_FALSE(pyre::search(re, text));
  EXPECT_FALSE(pyre::match(re, text));
  EXPECT_FALSE(pyre::fullmatch(re, text));
  EXPECT_TRUE(pyre::finditer(re, text).empty());
  EXPECT_EQ(pyre::sub(re, QStringLiteral("x"), text), text);

  // Matches found before the runaway one are kept; the rest stays as it was.
  const QRegularExpression mixed = pyre::compile(QStringLiteral("^x|(a+)+$"));
  // ^x succeeds at 0, and the search that goes on from 1 is the one that runs into the limit.
  const QString tail = QStringLiteral("x") + text;
  EXPECT_EQ(pyre::sub(mixed, QStringLiteral("y"), tail), QStringLiteral("y") + text);
  EXPECT_EQ(pyre::finditer(mixed, tail).size(), 1u);
}

TEST(PyreEscape, MatchesLiterally) {
  EXPECT_EQ(pyre::escape(QStringLiteral("A.B CO")), QStringLiteral("A\\.B\\ CO"));
  const QString special = QString::fromUtf16(u"a(b)[c]{d}?*+-|^$\\.&~# \t\n\r\v\f_\u00e9\U0001F600,/:=!<>@%'\"");
  EXPECT_EQ(pyre::escape(special),
            QString::fromUtf16(u"a\\(b\\)\\[c\\]\\{d\\}\\?\\*\\+\\-\\|\\^\\$\\\\\\.\\&\\~\\#\\ \\\t\\\n\\\r\\\v\\\f"
                               u"_\u00e9\U0001F600,/:=!<>@%'\""));
  // VERBOSE is the telling case: an unescaped space or # would be dropped from the pattern and the
  // text would no longer match itself. The expected end is the size in UTF-16 units, in which the
  // emoji counts as two.
  for (const pyre::Flags flags : {pyre::NOFLAG, pyre::VERBOSE, pyre::IGNORECASE}) {
    const QRegularExpression re = pyre::compile(pyre::escape(special), flags);
    ASSERT_TRUE(re.isValid()) << re.errorString().toStdString();
    EXPECT_EQ(span(pyre::fullmatch(re, special)), QStringLiteral("0-%1").arg(special.size()));
  }
}
