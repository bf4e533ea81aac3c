#include <gtest/gtest.h>

#include "zel/extractor/layout/amount_words.h"
#include "zel/extractor/layout/cells.h"
#include "zel/pycompat/pyre.h"

using namespace zel::extractor;

// The walks over plain words answer as the patterns they stand for, the
// edges of each pattern included: signs and brackets before the number, one
// or two decimals, a side mark in any case after it, a final line feed.
TEST(AmountWords, AnswerAsThePatternsDo) {
  static const QRegularExpression fragment = zel::pyre::compile(QStringLiteral(R"(^\(?-?\d[\d,]*,$)"));
  const char* words[] = {
      "1,234.56",   "1,234.56Cr",  "(1,234.56)", "(1,234.56)(dr)", "+(-1)",     "-1,234.56",  "+1.00",
      "500.00Dr",   "500.00(Dr)",  "500.00(dR)", "1,234.56 DR",    "1,234.56CR.", "12.",      "12.5.",
      "1.234",      "1.23cr.",     "1.2)",       ".50",            "1.)",       "1,234.56\n", "1,234.56\n\n",
      "cr",         "DR.",         "(Cr)",       "Rs.",            "rs",        "INR",        "-",
      "+",          "\u20b9",      "inr.",       "12,",            "(-1,",      "1,2,3,",     ",1,",
      "1,,",        "(,",          "13,81,\n",   "12,34,567.00",  "\u0967,\u0968\u0969.\u096a\u096b", "",
  };
  for (const char* w : words) {
    const QString text = QString::fromUtf8(w);
    ASSERT_TRUE(plain_word(text)) << w;
    EXPECT_EQ(plain_numish(text), zel::pyre::match(NUMISH, text).has_value()) << w;
    EXPECT_EQ(plain_amount_word(text), zel::pyre::match(AMOUNT_WORD, text).has_value()) << w;
    EXPECT_EQ(plain_grouping_fragment(text), zel::pyre::match(fragment, text).has_value()) << w;
  }
  // Letters beyond ASCII can fold to the letters of a side mark; such words
  // are no plain words, and the patterns answer for them.
  for (const char* w : {"r\u017f", "1.00\u212a", "Rs\u00a0100"}) EXPECT_FALSE(plain_word(QString::fromUtf8(w))) << w;
}
