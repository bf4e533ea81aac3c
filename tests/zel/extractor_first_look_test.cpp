/*
 * Checks when a first look at the words on the top half of a page calls it unlike a statement.
 * Each case puts the same four lines of account details above one last line of its own and hands
 * the word boxes straight to the check, with no PDF read. As the details stay the same, it is the
 * last line that decides the answer.
 */
#include <gtest/gtest.h>

#include "zel/extractor/first_look.h"

using namespace zel::extractor;

namespace {

// One line of words set left to right, each in a column of its own.
std::vector<Word> line_of(const QStringList& texts, double top, double gap = 20) {
  std::vector<Word> words;
  double x = 30;
  for (const QString& t : texts) {
    // Six units a letter: with the default gap, "Debit" spans 30 to 60 and the next word starts at
    // 80.
    const double width = 6.0 * double(t.size());
    words.push_back(Word{t, x, x + width, top, top + 9, 92});
    x += width + gap;
  }
  return words;
}

// The top half of a statement's first page whose account details fill it,
// the table's heading last.
std::vector<Word> top_half(const QStringList& last_line) {
  std::vector<Word> words;
  const QStringList details[] = {{"Account", "Statement", "of", "the", "customer"},
                                 {"Customer", "Name", "Branch", "Name"},
                                 {"Account", "Type", "Savings", "Branch", "Code"},
                                 {"Customer", "Address", "Branch", "Address"}};
  double top = 40;
  for (const QStringList& texts : details) {
    const std::vector<Word> line = line_of(texts, top, 8);
    words.insert(words.end(), line.begin(), line.end());
    top += 18;
  }
  // The details sit at 40, 58, 76 and 94, which leaves top at 112 and puts this line at 142, apart
  // from them and with wider gaps.
  const std::vector<Word> last = line_of(last_line, top + 30);
  words.insert(words.end(), last.begin(), last.end());
  return words;
}

TEST(FirstLook, AHeadingCutOffFromItsRowsStillMarksAStatement) {
  const struct {
    const char* what;
    QStringList last_line;
    bool unlike;
  } cases[] = {
      {"heading of debit, credit and balance without a date", {"Serial", "Description", "Debit", "Credit", "Balance"},
       false},
      {"heading of withdrawals and deposits beside the balance", {"Particulars", "Withdrawals", "Deposits", "Balance"},
       false},
      {"a line of money words that names no balance", {"Debit", "Mandate", "Credit", "Card"}, true},
      {"details alone", {"Signature", "of", "the", "holder"}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(_looks_unlike_a_statement(top_half(c.last_line)), c.unlike) << c.what;
}

}  // namespace
