#include <gtest/gtest.h>

#include "zel/extractor/reading/first_look.h"

using namespace zel::extractor;

namespace {

// One line of words set left to right, each in a column of its own.
std::vector<Word> line_of(const QStringList& texts, double top, double gap = 20) {
  std::vector<Word> words;
  double x = 30;
  for (const QString& t : texts) {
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

// A statement's dated lines count however its amounts print their paise: a
// bank that drops a trailing zero prints 500.0 for 500.00. A figure that is
// no amount beside a date (a rate) does not make a letter a statement.
TEST(FirstLook, DatedLinesCountWhateverDecimalsTheirAmountsPrint) {
  const auto with = [](const QStringList& first, const QStringList& second) {
    std::vector<Word> words = top_half({"Signature", "of", "the", "holder"});
    for (const auto& [texts, top] : {std::pair{first, 300.0}, std::pair{second, 314.0}}) {
      const std::vector<Word> line = line_of(texts, top);
      words.insert(words.end(), line.begin(), line.end());
    }
    return words;
  };
  const struct {
    const char* what;
    std::vector<Word> words;
    bool unlike;
  } cases[] = {
      {"two decimals", with({"03-12-2025", "UPI/CR/Arshiya", "500.00(Cr)", "23,766.40(Cr)"},
                            {"04-12-2025", "UPI/DR/Raja", "50.00(Dr)", "23,716.40(Cr)"}),
       false},
      {"a trailing zero dropped", with({"03-12-2025", "UPI/CR/Arshiya", "500.0(Cr)", "23766.4(Cr)"},
                                       {"04-12-2025", "UPI/DR/Raja", "50.0(Dr)", "23716.4(Cr)"}),
       false},
      {"a rate beside a date", with({"01/04/2024", "interest", "rate", "7.5%"}, {"Branch", "manager"}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(_looks_unlike_a_statement(c.words), c.unlike) << c.what;
}

// Read unsure, as the engine reads a form filled in by hand or a poor scan,
// a page is told by what it holds: a statement's table shows dates in one
// column beside amounts, or a date beside an amount and the running balance.
TEST(FirstLook, APageReadUnsureIsToldByWhatItHolds) {
  const auto unsure = [](std::vector<Word> words) {
    for (Word& w : words) w.conf = 50;
    return words;
  };
  const auto with = [](std::vector<Word> words, const std::vector<std::vector<Word>>& lines) {
    for (const std::vector<Word>& line : lines) words.insert(words.end(), line.begin(), line.end());
    return words;
  };
  const std::vector<Word> form = top_half({"Signature", "of", "the", "holder"});
  const struct {
    const char* what;
    std::vector<Word> words;
    bool unlike;
  } cases[] = {
      {"a form's labels and marks", unsure(form), true},
      {"dated lines with their dates in one column",
       unsure(with(form, {line_of({"01/04/2024", "NEFT", "1,000.00"}, 300),
                          line_of({"02/04/2024", "ATM", "500.00"}, 314)})),
       false},
      {"one dated line beside an amount and the running balance",
       unsure(with(form, {line_of({"01/04/2024", "REFUND", "1,234.00", "5,000.00"}, 300)})), false},
      {"dated lines with amounts whose dates stand apart",
       unsure(with(form, {line_of({"01/04/2024", "NEFT", "1,000.00"}, 300),
                          line_of({"Ref", "02/04/2024", "500.00"}, 314, 40)})),
       true},
      {"a table's heading", unsure(top_half({"Date", "Particulars", "Withdrawals", "Deposits", "Balance"})), false},
  };
  for (const auto& c : cases) EXPECT_EQ(_looks_unlike_a_statement(c.words), c.unlike) << c.what;
}

// Words at fixed places: each (left, text), 9 pt high, 5.5 pt a letter.
std::vector<Word> placed(const std::vector<std::pair<double, QString>>& cells, double top) {
  std::vector<Word> words;
  for (const auto& [left, text] : cells)
    words.push_back(Word{text, left, left + 5.5 * double(text.size()), top, top + 9, 0});
  return words;
}

// A text layer's junk letters keep their places: the rows of a table line up,
// the lines of a letter do not.
TEST(FirstLook, ATextLayerShowsATableByRowsThatLineUp) {
  const auto table = [](int rows, bool wrapped) {
    std::vector<Word> words;
    double top = 300;
    for (int i = 0; i < rows; ++i) {
      // Dates and narrations start in line; amounts of other widths end in line.
      const QString amount = QString(3 + i % 3, QLatin1Char('#'));
      const std::vector<Word> row = placed({{30, "#####"}, {90, QString(8 + 3 * i, QLatin1Char('%'))},
                                            {400 - 5.5 * double(amount.size()), amount}, {480, "&&&&&&&"}},
                                           top);
      words.insert(words.end(), row.begin(), row.end());
      top += 14;
      if (wrapped) {
        const std::vector<Word> more = placed({{90, "%%%%%%"}}, top);
        words.insert(words.end(), more.begin(), more.end());
        top += 14;
      }
    }
    return words;
  };
  std::vector<Word> letter;
  const QStringList prose = {"Dear customer we write to tell you that your",
                             "mandate for the standing instruction you gave",
                             "has been set up and will run from the date",
                             "printed below until you ask us to stop it so",
                             "please keep this letter with your other papers",
                             "and write to us if anything in it is wrong"};
  for (qsizetype i = 0; i < prose.size(); ++i) {
    const std::vector<Word> line = line_of(prose[i].split(u' '), 100 + 14 * double(i), 3);
    letter.insert(letter.end(), line.begin(), line.end());
  }
  const struct {
    const char* what;
    std::vector<Word> words;
    bool table;
  } cases[] = {
      {"five rows in line", table(5, false), true},
      {"rows with wrapped narration lines between them", table(6, true), true},
      {"four rows are too few", table(4, false), false},
      {"the lines of a letter", letter, false},
      {"no text layer", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(_text_layer_shows_a_table(c.words), c.table) << c.what;
}

}  // namespace
