/*
 * Runs one table of texts through clean() in both control modes and compares each result with what
 * the row expects. The first check passes no mode, so it also holds the default to acting as
 * Controls::Drop. A second test compares buffer addresses rather than contents, for text from
 * which nothing has to go.
 */
#include <gtest/gtest.h>

#include "zel/system/xml_chars.h"

using zel::xml_chars::clean;
using zel::xml_chars::Controls;

TEST(XmlChars, LeavesOutWhatXmlCannotHold) {
  struct Case {
    const char* what;
    QString text;
    QString dropped;  // Controls::Drop
    QString kept;     // Controls::Keep
  };
  // The two UTF-16 halves of U+1F600. In the "half pairs" row no high is directly followed by a
  // low, so both kinds of half go and only "a" is left.
  const QChar high(0xD83D), low(0xDE00);
  const Case cases[] = {
      {"plain text, rupee sign, Devanagari", QStringLiteral("\u20B9 500 \u0915\u0930"),
       QStringLiteral("\u20B9 500 \u0915\u0930"), QStringLiteral("\u20B9 500 \u0915\u0930")},
      {"tab, line feed, carriage return", QStringLiteral("a\tb\nc\rd"), QStringLiteral("a\tb\nc\rd"),
       QStringLiteral("a\tb\nc\rd")},
      {"other controls", QStringLiteral("a\x01" "b\x07" "c\x1F" "d"), QStringLiteral("abcd"),
       QStringLiteral("a\x01" "b\x07" "c\x1F" "d")},
      {"NUL always goes", QString(QStringLiteral("a")) + QChar(0) + u'b', QStringLiteral("ab"), QStringLiteral("ab")},
      {"non-characters", QStringLiteral("a\uFFFEb\uFFFFc\uFFFD"), QStringLiteral("abc\uFFFD"),
       QStringLiteral("abc\uFFFD")},
      {"a pair stays whole", QString(u'a') + high + low, QString(u'a') + high + low, QString(u'a') + high + low},
      {"half pairs", QString(high) + u'a' + low + low + high, QStringLiteral("a"), QStringLiteral("a")},
      {"a high half before a pair", QString(high) + high + low, QString(high) + low, QString(high) + low},
      {"DEL, C1 controls, overrides", QStringLiteral("\u007F\u0085\u202E"), QStringLiteral("\u007F\u0085\u202E"),
       QStringLiteral("\u007F\u0085\u202E")},
      {"nothing at all", QString(), QString(), QString()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clean(c.text), c.dropped) << c.what;
    EXPECT_EQ(clean(c.text, Controls::Keep), c.kept) << c.what;
  }
}

TEST(XmlChars, TextWithNothingToLeaveOutIsNotCopied) {
  const QString text = QStringLiteral("NEFT \u20B9 \U0001F600");
  // Equal addresses mean the result shares the input's buffer through Qt's implicit sharing; an
  // equal but rebuilt string would fail here.
  EXPECT_EQ(clean(text).constData(), text.constData());
}
