/*
 * Checks the text handling around Tally's XML: resolving character references, escaping text for a
 * request, cleaning control characters out of a reply and reading the counters of an import reply.
 * The cases are pairs of input and expected output, many of them malformed on purpose, because
 * such input must come through in a defined way and not fail. Two tests compare buffer addresses
 * as well, since cleaning is meant to avoid copying large replies where it can.
 */
#include <gtest/gtest.h>

#include <limits>

#include "zel/tally/html_unescape.h"
#include "zel/tally/xmltext.h"

using namespace zel::tally;

namespace {

// Expected values made once with Python's html.unescape.
struct UnescapeCase { const char16_t* input; const char16_t* expected; };
const UnescapeCase UNESCAPE_CASES[] = {
    {u"A &amp; B", u"A & B"},
    {u"&lt;&gt;&quot;&apos;", u"<>\"'"},
    {u"&amp", u"&"},
    {u"&ampx", u"&x"},
    {u"&ampx;", u"&x;"},
    {u"&notit;", u"\U000000acit;"},
    {u"&notin;", u"\U00002209"},
    {u"&noti", u"\U000000aci"},
    {u"&#65;&#x41;&#X41", u"AAA"},
    {u"&#0;", u"\U0000fffd"},
    {u"&#13;", u"\U0000000d"},
    {u"&#128;", u"\U000020ac"},
    {u"&#x80;", u"\U000020ac"},
    {u"&#x9f;", u"\U00000178"},
    {u"&#1;", u""},
    {u"&#x7f;", u""},
    {u"&#xD800;", u"\U0000fffd"},
    {u"&#x110000;", u"\U0000fffd"},
    {u"&#99999999999999999999;", u"\U0000fffd"},
    {u"&#xfffe;", u""},
    {u"&#xFDD0;", u""},
    {u"&#65", u"A"},
    {u"&#;", u"&#;"},
    {u"&#x;", u"&#x;"},
    {u"&", u"&"},
    {u"& amp;", u"& amp;"},
    {u"&AMP;", u"&"},
    {u"&Aacute;x", u"\U000000c1x"},
    {u"&aacute", u"\U000000e1"},
    {u"&NotNestedGreaterGreater;", u"\U00002aa2\U00000338"},
    {u"&acE;", u"\U0000223e\U00000333"},
    {u"&thinsp;", u"\U00002009"},
    {u"&unknown;", u"&unknown;"},
    {u"&a;", u"&a;"},
    {u"&#x1F600;", u"\U0001f600"},
    {u"&#128512;", u"\U0001f600"},
    {u"A&amp;&amp;B", u"A&&B"},
    {u"&&amp;", u"&&"},
    {u"&lt", u"<"},
    {u"&ltx", u"<x"},
    {u"&lt;x", u"<x"},
    {u"no refs", u"no refs"},
    {u"&#32;", u" "},
    {u"&#9;", u"\U00000009"},
    {u"&#x00041;", u"A"},
    {u"&#0065;", u"A"},
    {u"&copy2023", u"\U000000a92023"},
    {u"&frac12;", u"\U000000bd"},
    {u"&frac12", u"\U000000bd"},
    {u"&#x27;", u"'"},
    {u"&abcdefghijklmnopqrstuvwxyzabcdefgh;", u"&abcdefghijklmnopqrstuvwxyzabcdefgh;"},
    {u"&\U000000e9;", u"&\U000000e9;"},
    {u"&amp\U000000e9", u"&\U000000e9"},
    {u"&#\U00000664;", u"&#\U00000664;"},
};

}  // namespace

TEST(HtmlUnescape, AgreesWithPythonsHtmlUnescape) {
  for (const auto& c : UNESCAPE_CASES)
    EXPECT_EQ(html_unescape(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.input).toStdString();
}

TEST(Esc, EscapesTheFiveXmlCharactersOnly) {
  EXPECT_EQ(esc(std::nullopt), QString());
  EXPECT_EQ(esc(QString()), QString());
  EXPECT_EQ(esc(QStringLiteral("A&B <C>")), QStringLiteral("A&amp;B &lt;C&gt;"));
  EXPECT_EQ(esc(QStringLiteral("Say \"Hi\" it's")), QStringLiteral("Say &quot;Hi&quot; it&#x27;s"));
  // Escaping does not look for references already present, so text must be escaped exactly once; a
  // second pass changes it again.
  EXPECT_EQ(esc(QStringLiteral("&amp;")), QStringLiteral("&amp;amp;"));
  // A control character passes through unchanged: removing those is the work of sanitize, not of
  // esc.
  EXPECT_EQ(esc(QStringLiteral("\u20b9 caf\u00e9\x04")), QStringLiteral("\u20b9 caf\u00e9\x04"));
}

TEST(Sanitize, RemovesControlCharactersAndReferencesToThem) {
  // References may have leading zeros and either case of x, and tab, line feed and carriage return
  // are kept in both forms. Removal is a single pass: in "&#&#4;;" the inner reference goes and
  // the "&#;" left over is not looked at again. Literals are split after \x04 and the like because
  // a following b or f would be read as another hex digit.
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("a&#4;b"), QStringLiteral("ab")},
      {QStringLiteral("&#0004;|&#X1f;|&#11;|&#x0b;"), QStringLiteral("|||")},
      {QStringLiteral("&#9;&#13;&#x0A;&#32;&#0032;&#65;"), QStringLiteral("&#9;&#13;&#x0A;&#32;&#0032;&#65;")},
      {QStringLiteral("a\x04" "b\tc\nd\re\x1f" "f\x0b" "g\x0c"), QStringLiteral("ab\tc\nd\ref" "g")},
      {QStringLiteral("&#x;&#;&#4&amp;&lt;"), QStringLiteral("&#x;&#;&#4&amp;&lt;")},
      {QStringLiteral("\u007f\u0085"), QStringLiteral("\u007f\u0085")},
      {QStringLiteral("&#&#4;;"), QStringLiteral("&#;")},
      {QStringLiteral("&#\x01" "4;"), QStringLiteral("&#4;")},  // references first, raw characters second
      {QStringLiteral("&#99999999999999999999999;"), QStringLiteral("&#99999999999999999999999;")},
      {QString(), QString()},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(sanitize(in), out) << in.toStdString();
}

TEST(Sanitize, CleanTextIsReturnedWithoutACopy) {
  const QString clean = QStringLiteral("<ENVELOPE>&#65;</ENVELOPE>");
  // Equal addresses show that the result shares the buffer of the input, so clean text costs no
  // copy.
  EXPECT_EQ(sanitize(clean).constData(), clean.constData());
}

TEST(ParseImportResponse, ReadsCountersAndMessages) {
  const QString reply = QStringLiteral(
      "<RESPONSE><CREATED> 5 </CREATED><ALTERED>-1</ALTERED><ERRORS>0</ERRORS>"
      "<LINEERROR>Ledger &apos;Cash &amp; Co&apos; does not exist</LINEERROR>"
      "<LINEERROR>first line\nsecond line</LINEERROR></RESPONSE>");
  const ImportResult r = parse_import_response(reply);
  EXPECT_EQ(r.created, 5);
  EXPECT_EQ(r.altered, -1);
  EXPECT_EQ(r.deleted, 0);
  // ERRORS says 0 but there are two LINEERROR elements, so the count is raised to 2. The next
  // reply has 3 errors and one message and stays at 3, so the messages are not added on top.
  EXPECT_EQ(r.errors, 2);
  EXPECT_EQ(r.exceptions, 0);
  EXPECT_EQ(r.messages, (QStringList{QStringLiteral("Ledger 'Cash & Co' does not exist"),
                                     QStringLiteral("first line\nsecond line")}));
  EXPECT_EQ(r.raw, reply);

  EXPECT_EQ(parse_import_response(QStringLiteral("<ERRORS>3</ERRORS><LINEERROR>x</LINEERROR>")).errors, 3);
  const ImportResult odd = parse_import_response(
      QStringLiteral("<CREATED TYPE=\"Number\">1</CREATED><created>2</created><IGNORED>4</IGNORED><EXCEPTIONS>1</EXCEPTIONS>"));
  // A tag with an attribute and a tag in lower case both go unread, so the count stays 0.
  EXPECT_EQ(odd.created, 0);
  EXPECT_EQ(odd.ignored, 4);
  EXPECT_EQ(odd.exceptions, 1);
  // Only the first 2,000 characters of a long reply are kept in raw.
  EXPECT_EQ(parse_import_response(QString(5000, u'x')).raw, QString(2000, u'x'));
  EXPECT_EQ(parse_import_response(QString()), ImportResult{});
  // A count no reply really holds stays at the largest one instead of overflowing.
  const ImportResult huge = parse_import_response(
      QStringLiteral("<CREATED>99999999999999999999</CREATED><ERRORS>-99999999999999999999</ERRORS>"));
  EXPECT_EQ(huge.created, std::numeric_limits<long long>::max());
  // The lower bound is the negated maximum, which is one above the smallest value the type can
  // hold.
  EXPECT_EQ(huge.errors, -std::numeric_limits<long long>::max());
}

TEST(Sanitize, HandedOverTextIsCleanedInPlaceUnlessShared) {
  // Built at run time so that the string owns a buffer it may write to; the data of a
  // QStringLiteral is read-only and would have to be copied first.
  QString owned = QString::fromLatin1("<A>x&#4;y\x01z</A>");
  const QChar* buffer = owned.constData();
  const QString cleaned = sanitize(std::move(owned));
  EXPECT_EQ(cleaned, QStringLiteral("<A>xyz</A>"));
  // The same address after the move shows that the characters were removed within the original
  // buffer.
  EXPECT_EQ(cleaned.constData(), buffer);

  const QString kept = QStringLiteral("<A>x&#4;y</A>");
  // Both strings now share one buffer. Moving one of them away must not let the cleaning write
  // into it, or kept would change too.
  QString shared = kept;
  EXPECT_EQ(sanitize(std::move(shared)), QStringLiteral("<A>xy</A>"));
  EXPECT_EQ(kept, QStringLiteral("<A>x&#4;y</A>"));
}
