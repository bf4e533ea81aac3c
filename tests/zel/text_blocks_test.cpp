#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "zel/sheet_import/text_blocks.h"
#include "tests/support/qt_print.h"

using zel::sheet_import::TextBlocks;

namespace {

// Texts of every length from none to past what a block takes, so that they
// fill several blocks and some stand alone.
std::vector<QString> texts_of_many_lengths() {
  std::vector<QString> texts;
  for (int n = 0; n < 3000; n += 37) texts.push_back(QString(n, QChar(u'a' + n % 26)) + QString::number(n));
  return texts;
}

}  // namespace

TEST(TextBlocks, KeptTextsReadBackWholeAndEndInANul) {
  TextBlocks blocks;
  const std::vector<QString> texts = texts_of_many_lengths();
  std::vector<QString> kept;
  for (const QString& text : texts) kept.push_back(blocks.keep(text));
  EXPECT_TRUE(blocks.keep(QString()).isNull());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(kept[i], texts[i]) << i;
    EXPECT_EQ(kept[i].utf16()[kept[i].size()], 0) << i;
  }
}

// A kept text changed, or dropped, leaves its neighbours in the block as they were.
TEST(TextBlocks, ChangingOneLeavesItsNeighboursAlone) {
  TextBlocks blocks;
  QString first = blocks.keep(u"first");
  QString second = blocks.keep(u"second");
  QString third = blocks.keep(u"third");
  first.append(QStringLiteral(" and more"));
  second[0] = u'S';
  EXPECT_EQ(first, QStringLiteral("first and more"));
  EXPECT_EQ(second, QStringLiteral("Second"));
  EXPECT_EQ(third, QStringLiteral("third"));

  // The last one left of its block grows where the others stood.
  QString alone;
  {
    TextBlocks own;
    const QString before = own.keep(u"before");
    alone = own.keep(u"alone");
    const QString after = own.keep(u"after");
  }
  alone.append(QStringLiteral(" grown over its dead neighbours"));
  EXPECT_EQ(alone, QStringLiteral("alone grown over its dead neighbours"));
}
