#include <gtest/gtest.h>

#include <QFile>

#include <nlohmann/json.hpp>

#include <charconv>

#include "tests/support/test_data.h"
#include "zel/pycompat/difflib.h"

using namespace zel;

// Every case is python3's difflib.SequenceMatcher(None, a, b) on the same texts
// (tools/gen_difflib_tables.py): short texts, tie-heavy alphabets, characters
// beyond U+FFFF, and texts of 200+ characters where popular characters are
// left out of the search.
TEST(Difflib, MatchesPythonTable) {
  QFile file(fixtures::test_data(QStringLiteral("difflib/cases.json")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray data = file.readAll();
  const nlohmann::json cases = nlohmann::json::parse(data.constData(), data.constData() + data.size());
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const QString a = QString::fromStdString(c["a"].get<std::string>());
    const QString b = QString::fromStdString(c["b"].get<std::string>());
    const std::string label = c["a"].get<std::string>() + " | " + c["b"].get<std::string>();
    std::vector<difflib::Match> expected;
    for (const auto& m : c["blocks"]) expected.push_back({m[0].get<qsizetype>(), m[1].get<qsizetype>(), m[2].get<qsizetype>()});
    EXPECT_EQ(difflib::get_matching_blocks(a, b), expected) << label;
    const std::string ratio_text = c["ratio"].get<std::string>();
    double expected_ratio = -1.0;
    std::from_chars(ratio_text.data(), ratio_text.data() + ratio_text.size(), expected_ratio);
    EXPECT_EQ(difflib::ratio(a, b), expected_ratio) << label;
  }
}

TEST(Difflib, TieRules) {
  // Equally long blocks: the earliest in a wins, then the earliest in b.
  EXPECT_EQ(difflib::get_matching_blocks(QStringLiteral("ab"), QStringLiteral("ba")),
            (std::vector<difflib::Match>{{0, 1, 1}, {2, 2, 0}}));
  EXPECT_EQ(difflib::get_matching_blocks(QStringLiteral("a"), QStringLiteral("aa")),
            (std::vector<difflib::Match>{{0, 0, 1}, {1, 2, 0}}));
  EXPECT_EQ(difflib::ratio(QString(), QString()), 1.0);
}
