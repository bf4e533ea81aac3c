/*
 * Checks the records that hold a statement, its lines, the book entries and their matches. Most
 * cases start from a line built by the two helpers, then look at what is derived from it: the key
 * text and its short hash, the direction, the totals or the printed form. The key cases come first
 * and fix the exact text that is hashed, since a change there gives lines different keys. Later
 * cases deal with lines held by shared pointer, where comparison goes by value but an edit shows
 * through each holder of the same pointer.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QString>
#include <memory>
#include <stdexcept>

#include "zel/statement/models.h"

using zel::Decimal;
using zel::models::BookEntry;
using zel::models::Match;
using zel::models::Statement;
using zel::models::StatementTxn;
using zel::models::Word;

namespace {

// The number of decimals in the text matters: "1500.00" and "1500" are equal amounts but print
// differently, and the key is made from the printed form.
Decimal dec(const char* text) { return Decimal::from_text(QString::fromLatin1(text)); }

// The date is the same for each line built here, so two lines differ only in what the caller
// passes. A balance left out stays absent, which is not the same as zero.
StatementTxn line(const QString& narration, const char* debit, const char* credit,
                  std::optional<Decimal> balance = std::nullopt) {
  StatementTxn t;
  t.date = QDate(2024, 4, 1);
  t.narration = narration;
  t.debit = dec(debit);
  t.credit = dec(credit);
  t.balance = balance;
  return t;
}

}  // namespace

// The hashed text is date, direction, amount, narration and balance joined by bars, with None for
// an absent balance. The key is ten upper-case hex digits. The digests are written out in full so
// that a change of field order, separator or number format fails here.
TEST(LineKey, WorkedExamples) {
  const StatementTxn atm = line("ATM WDL", "1500.00", "0");
  EXPECT_EQ(atm.key_text(), QStringLiteral("2024-04-01|out|1500.00|ATM WDL|None"));
  EXPECT_EQ(atm.key(), QStringLiteral("CEFF61B912"));

  const StatementTxn salary = line("NEFT CR SALARY", "0", "25000.00", dec("48250.75"));
  EXPECT_EQ(salary.key_text(), QStringLiteral("2024-04-01|in|25000.00|NEFT CR SALARY|48250.75"));
  EXPECT_EQ(salary.key(), QStringLiteral("CA49B5A6F7"));
}

// Amount and direction follow different rules. A credit other than zero is the amount, otherwise
// the debit is; the direction is in only for a credit above zero. So debit 100.00 with credit
// -5.00 gives the amount -5.00 going out.
TEST(LineKey, AmountAndDirection) {
  struct Case {
    const char* debit;
    const char* credit;
    const char* amount;
    const char* direction;
  };
  const Case cases[] = {
      {"0", "0", "0", "out"},             // nothing read: the debit's zero, going out
      {"100.00", "0", "100.00", "out"},
      {"0", "250.50", "250.50", "in"},
      {"100.00", "250.50", "250.50", "in"},  // both set: the credit wins
      {"0.00", "0", "0.00", "out"},
      {"100.00", "-5.00", "-5.00", "out"},   // a non-zero credit is the amount even when negative
  };
  for (const Case& c : cases) {
    const StatementTxn t = line("X", c.debit, c.credit);
    EXPECT_EQ(t.amount().to_string(), QString::fromLatin1(c.amount)) << c.debit << " " << c.credit;
    EXPECT_EQ(t.direction(), QString::fromLatin1(c.direction)) << c.debit << " " << c.credit;
  }
  // Debit and credit left unset are a zero without decimals, so the key text has 0 and not 0.00.
  StatementTxn defaults{.date = QDate(2024, 4, 1), .narration = QStringLiteral("X")};
  EXPECT_EQ(defaults.key_text(), QStringLiteral("2024-04-01|out|0|X|None"));
}

// The two long narrations share their first 60 characters and differ only after them, so their
// keys are equal. Letter case and spaces at either end still count: nothing is folded or trimmed
// before hashing.
TEST(LineKey, NarrationCutAtSixtyCharacters) {
  const QString base(60, u'A');
  EXPECT_EQ(line(base + "tail one", "1.00", "0").key(), line(base + "tail two", "1.00", "0").key());
  EXPECT_NE(line("ATM WDL", "1.00", "0").key(), line("atm wdl", "1.00", "0").key());
  EXPECT_NE(line("ATM WDL", "1.00", "0").key(), line(" ATM WDL", "1.00", "0").key());
  EXPECT_NE(line("ATM WDL", "1.00", "0").key(), line("ATM WDL ", "1.00", "0").key());

  // Characters, not bytes nor UTF-16 units: a letter outside the basic plane counts once.
  const QString wide = QString(59, u'a') + QString::fromUtf8("💰") + u'b';
  // The 59 letters and the emoji make 60 characters, so the b after them is cut. Counted in UTF-16
  // units the emoji would take two, and the cut would fall in the middle of it.
  const StatementTxn w = line(wide, "1.00", "0");
  EXPECT_TRUE(w.key_text().contains(QString(59, u'a') + QString::fromUtf8("💰|")));

  // Hashed as UTF-8 (expected digest computed once outside the program).
  QString hindi;
  // Each round adds 9 characters, 90 in the end, so this digest covers the cut at 60 as well as
  // the encoding.
  for (int i = 0; i < 10; ++i) hindi += QString::fromUtf8("₹ भुगतान ");
  StatementTxn h = line(hindi, "10.50", "0", dec("-3.25"));
  h.date = QDate(2024, 4, 2);
  EXPECT_EQ(h.key(), QStringLiteral("7577E37C99"));
}

TEST(LineKey, FollowsEveryInput) {
  const StatementTxn base = line("ATM WDL", "1500.00", "0");
  // The copy is set back to the base before each group of changes, so a differing key can be put
  // down to the one field just changed.
  StatementTxn changed = base;
  changed.debit = dec("1500");  // same value, other scale
  EXPECT_NE(changed.key(), base.key());
  changed = base;
  changed.date = QDate(2024, 4, 2);
  EXPECT_NE(changed.key(), base.key());
  changed = base;
  // A balance of zero is a balance that was read: the key text ends in 0.00 where the base ends in
  // None.
  changed.balance = dec("0.00");
  EXPECT_NE(changed.key(), base.key());
  changed = base;
  // Note, index and reference stay out of the key, so a line keeps its key when they are filled in
  // or corrected later.
  changed.note = QStringLiteral("corrected by you");
  changed.idx = 7;
  changed.ref = QStringLiteral("123456");
  EXPECT_EQ(changed.key(), base.key());
}

TEST(StatementTxn, DefaultsAndOwnMaps) {
  StatementTxn a{.date = QDate(2024, 4, 1), .narration = QStringLiteral("A")};
  StatementTxn b{.date = QDate(2024, 4, 1), .narration = QStringLiteral("B")};
  EXPECT_EQ(a.source, QStringLiteral("text"));
  EXPECT_EQ(a.origin, QStringLiteral("pdf"));
  EXPECT_EQ(a.status, QStringLiteral("ok"));
  EXPECT_EQ(a.confidence, 100);
  EXPECT_EQ(a.ocr_conf, 100.0);
  EXPECT_FALSE(a.balance_ok.has_value());
  EXPECT_TRUE(a.raw.empty());
  // Filling one line's raw map must leave the other's empty, which would fail if the default map
  // were shared between lines.
  a.raw.set_text("date", "01/04/2024");
  EXPECT_TRUE(b.raw.empty());
}

// A line's words are written out as the text they were set from, whichever
// way the text came, and a word no line holds is refused rather than kept as
// another.
TEST(StatementTxn, WordsKeepTheirText) {
  // The empty word is one of the accepted words and the only one here for which isEmpty holds.
  // Building from a QString and from a Latin-1 literal must give equal words.
  for (const char* text : {"", "text", "ocr", "sheet", "gap", "added", "pdf", "ok", "review"}) {
    const Word word(QString::fromLatin1(text));
    EXPECT_EQ(word.text(), QLatin1String(text));
    EXPECT_EQ(word, Word(QLatin1String(text)));
    EXPECT_EQ(word, text);
    EXPECT_EQ(word.isEmpty(), *text == 0);
  }
  EXPECT_NE(Word("ocr"), Word("text"));
  EXPECT_NE(Word("ocr"), u"OCR");
  EXPECT_THROW(Word(QStringLiteral("scan")), std::invalid_argument);
}

// The method depends on the number of OCR pages against the page count. None gives text, even with
// no pages at all; fewer than the page count gives mixed, as with 2 of 3; as many or more gives
// ocr, as with 1 page listed and a count of 0.
TEST(Statement, ReadingMethod) {
  struct Case {
    std::vector<int> ocr_pages;
    int pages;
    const char* method;
  };
  const Case cases[] = {
      {{}, 0, "text"}, {{}, 3, "text"}, {{1}, 0, "ocr"}, {{1, 2}, 3, "mixed"}, {{1, 2, 3}, 3, "ocr"},
  };
  for (const Case& c : cases) {
    Statement st;
    st.ocr_pages = c.ocr_pages;
    st.pages = c.pages;
    EXPECT_EQ(st.method(), QString::fromLatin1(c.method)) << c.ocr_pages.size() << " of " << c.pages;
  }
}

TEST(Statement, TotalsCountEveryLine) {
  Statement st{.file = QStringLiteral("a.pdf")};
  EXPECT_EQ(st.bank, QStringLiteral("UNKNOWN"));
  EXPECT_EQ(st.kind, QStringLiteral("bank"));
  // With no lines the sum is a plain 0; the two decimals seen further down come from the amounts
  // added.
  EXPECT_EQ(st.total_debit().to_string(), QStringLiteral("0"));
  EXPECT_EQ(st.total_credit().to_string(), QStringLiteral("0"));

  // Lines marked as gap or added count like those read from the file: debits 100.50 + 0 + 9.50
  // make 110.00, credits 0 + 20.25 + 1.00 make 21.25.
  st.txns.push_back(std::make_shared<StatementTxn>(line("read", "100.50", "0")));
  auto gap = std::make_shared<StatementTxn>(line("MISSING LINE - not read from the PDF", "0", "20.25"));
  gap->source = gap->origin = QStringLiteral("gap");
  st.txns.push_back(gap);
  auto added = std::make_shared<StatementTxn>(line("added", "9.50", "1.00"));
  added->source = added->origin = QStringLiteral("added");
  st.txns.push_back(added);
  EXPECT_EQ(st.total_debit().to_string(), QStringLiteral("110.00"));
  EXPECT_EQ(st.total_credit().to_string(), QStringLiteral("21.25"));
}

TEST(Statement, EqualityComparesLinesByValueAndSkipsWorkingMembers) {
  Statement a{.file = QStringLiteral("a.pdf")};
  Statement b{.file = QStringLiteral("a.pdf")};
  // Each statement gets its own line object, so equality here can't come from comparing pointers.
  a.txns.push_back(std::make_shared<StatementTxn>(line("X", "1.00", "0")));
  b.txns.push_back(std::make_shared<StatementTxn>(line("X", "1.00", "0")));
  b.page_cols[1] = {{QStringLiteral("date"), 10, 60}};
  b.page_vr[1] = {{100, 0, 800}};
  b.vector_pages.insert(2);
  EXPECT_EQ(a, b);

  b.txns.front()->narration = QStringLiteral("Y");
  EXPECT_NE(a, b);
  // Putting the narration back leaves the added issue as the only compared difference.
  b.txns.front()->narration = QStringLiteral("X");
  b.issues.push_back({QStringLiteral("gap"), QStringLiteral("error"), QStringLiteral("m"), 1, 1});
  EXPECT_NE(a, b);
}

TEST(BookEntry, ReconciledWhenBankersDateSet) {
  BookEntry e{.date = QDate(2024, 4, 1),
              .vch_type = QStringLiteral("Payment"),
              .vch_no = QString(),
              .amount = dec("1500.00"),
              .direction = QStringLiteral("out")};
  EXPECT_FALSE(e.reconciled());
  e.bankers_date = QDate(2024, 4, 3);
  EXPECT_TRUE(e.reconciled());
}

TEST(Match, SharesTheLineAndIgnoresTheUserFlag) {
  auto txn = std::make_shared<StatementTxn>(line("X", "1.00", "0"));
  Match a{.txn = txn, .entry = nullptr, .status = QStringLiteral("NEW_VOUCHER")};
  // This match holds a copy of the line, so the two are equal by the line's values and stay apart
  // when one line is edited.
  Match b{.txn = std::make_shared<StatementTxn>(*txn), .entry = nullptr, .status = QStringLiteral("NEW_VOUCHER")};
  EXPECT_TRUE(a.post);
  b.user = true;
  EXPECT_EQ(a, b);

  // The first match and the local pointer share one line, so the edit shows in both, while the
  // copy in the second match keeps the old narration.
  a.txn->narration = QStringLiteral("changed through the row");
  EXPECT_EQ(txn->narration, QStringLiteral("changed through the row"));
  EXPECT_NE(a, b);

  // The assignment makes both matches equal again, and resetting the allocation does so a second
  // time, so each check rests on one difference.
  b = a;
  b.alloc = zel::bills::Allocation{.party = QStringLiteral("Acme")};
  EXPECT_NE(a, b);
  b.alloc.reset();
  b.entry = std::make_shared<BookEntry>();
  EXPECT_NE(a, b);
}

TEST(Records, ReadableTextForms) {
  // The apostrophe is there to show that a quote inside quoted text is written with a backslash.
  StatementTxn t = line("it's", "1500.00", "0");
  t.raw.set_text("date", "01/04/2024");
  const QString text = zel::models::to_string(t);
  EXPECT_TRUE(text.startsWith(QStringLiteral("StatementTxn(date=2024-04-01, narration='it\\'s', debit=1500.00")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("balance=None"))) << text.toStdString();

  Match m{.txn = std::make_shared<StatementTxn>(t), .entry = nullptr, .status = QStringLiteral("REVIEW")};
  EXPECT_TRUE(zel::models::to_string(m).contains(QStringLiteral("entry=None, status='REVIEW'")));
  EXPECT_TRUE(zel::models::to_string(Statement{}).contains(QStringLiteral("txns=<0 lines>")));
  EXPECT_EQ(zel::validate::to_string({QStringLiteral("page"), QStringLiteral("warning"), QStringLiteral("m"), 0, 2}),
            QStringLiteral("Issue(code='page', severity='warning', message='m', row=0, page=2)"));
}
