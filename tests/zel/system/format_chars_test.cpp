/*
 * Checks that stripping invisible format characters leaves everything else in place, and that text
 * holding none of them comes back without a new buffer.
 */
#include <gtest/gtest.h>

#include "zel/system/format_chars.h"

using zel::format_chars::strip;

TEST(FormatChars, TheInvisibleOnesGoAndWhatShowsStays) {
  struct Case {
    const char* what;
    QString text;
    // Qt compares a null QString equal to an empty one, so QString() in the last case asks only
    // that no characters are left.
    QString stripped;
  };
  const Case cases[] = {
      {"zero-width space, non-joiner, joiner", QStringLiteral("\u200BA\u200CB\u200DC"), QStringLiteral("ABC")},
      {"word joiner, byte-order mark, soft hyphen", QStringLiteral("\u2060NEFT\uFEFF-IN\u00ADWARD"),
       QStringLiteral("NEFT-INWARD")},
      {"direction marks, embeddings, overrides, isolates",
       QStringLiteral("\u200E\u200F\u061C\u202A\u202B\u202C\u202D\u202EAB\u2066\u2067\u2068\u2069"),
       QStringLiteral("AB")},
      {"no-break and thin spaces are blanks that show", QStringLiteral("1\u00A0000\u2009\u202F00"),
       QStringLiteral("1\u00A0000\u2009\u202F00")},
      {"Devanagari, the rupee sign and a letter outside the basic plane",
       QStringLiteral("\u0915\u094D\u0937 \u20B9 \U0001D400"), QStringLiteral("\u0915\u094D\u0937 \u20B9 \U0001D400")},
      {"nothing but format characters", QStringLiteral("\u200B\uFEFF"), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(strip(c.text), c.stripped) << c.what;
}

TEST(FormatChars, TextWithoutThemIsNotCopied) {
  const QString text = QStringLiteral("UPI/1234/\u20B9 500");
  // Equal text would not show this: the pointers match only while both strings share one buffer,
  // and a strip that rebuilt its result would fail here.
  EXPECT_EQ(strip(text).constData(), text.constData());
}
