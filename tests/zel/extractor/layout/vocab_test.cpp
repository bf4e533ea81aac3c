/*
 * Checks how a printed column heading becomes a field name, and what a set of field names says
 * about the table. _norm_label cleans a label; _classify names it from configured headings, the
 * built-in vocabulary and rules, and a repair of misread words. _build_columns_of_labels applies
 * this to a line of words, while schedule_kind and _money_ok judge the resulting set of columns.
 * set_header_aliases changes state shared by the whole process, so tests that configure headings
 * use the HeadingVocab fixture, which clears them before and after.
 */
#include <gtest/gtest.h>

#include "zel/extractor/layout/column.h"
#include "zel/extractor/layout/heading.h"
#include "zel/extractor/layout/heading_columns.h"
#include "zel/extractor/layout/heading_vocab.h"
#include "zel/extractor/layout/schedule_kinds.h"
#include "zel/pycompat/pyre.h"

using namespace zel::extractor;
using nlohmann::ordered_json;

namespace {

// Configured headings are process-wide: every test starts and ends without them.
class HeadingVocab : public ::testing::Test {
 protected:
  void SetUp() override { set_header_aliases(nullptr); }
  // Runs also after a failed ASSERT has ended the test body, so one failure does not hand its
  // headings to the next test.
  void TearDown() override { set_header_aliases(nullptr); }
};

QStringList fields_of_extra_rules() {
  QStringList out;
  for (const HeaderRule& r : EXTRA_RULES()) out << r.field;
  return out;
}

// The label goes to the pattern as given, without _norm_label. search may match anywhere in it, so
// a whole-label match has to come from the pattern itself.
bool extra_rule_matches(std::size_t index, const QString& label) {
  return zel::pyre::search(EXTRA_RULES().at(index).pattern, label).has_value();
}

}  // namespace

TEST(ScheduleKinds, KindFromColumnFields) {
  struct Case {
    QStringList names;
    std::optional<QString> kind;
  };
  // A loan needs date with emi, or date with both principal and interest; a settlement needs date
  // with gross and net. Order, repeats and extra columns do not matter, and loan is chosen when
  // both fit.
  const std::vector<Case> cases = {
      {{"date", "emi"}, "loan"},
      {{"date", "principal", "interest"}, "loan"},
      {{"date", "principal"}, std::nullopt},
      {{"date", "interest", "outstanding"}, std::nullopt},
      {{"date", "gross", "net"}, "settlement"},
      {{"date", "gross", "fee", "net"}, "settlement"},
      {{"date", "net"}, std::nullopt},
      {{"gross", "net"}, std::nullopt},
      {{"emi"}, std::nullopt},
      {{"date", "emi", "gross", "net"}, "loan"},
      {{"date", "narration", "debit", "credit", "balance"}, std::nullopt},
      {{"other", "date", "date", "emi", "other"}, "loan"},
  };
  for (const Case& c : cases) EXPECT_EQ(schedule_kind(c.names), c.kind) << c.names.join(",").toStdString();
}

TEST(ScheduleKinds, FieldsAreTheScheduleAmountFields) {
  std::set<QString> schedule;
  for (const auto& [kind, fields] : SCHEDULE_FIELDS)
    for (const QString& f : fields) schedule.insert(f);
  EXPECT_EQ(schedule, SCHED_NUM);
  EXPECT_EQ(FIELDS.size(), 20u);
  for (const QString& f : schedule) EXPECT_TRUE(FIELDS.contains(f));
  for (const QString& f : NUMERIC) EXPECT_TRUE(FIELDS.contains(f));
  // other stands for a column whose heading was not recognised, so it is no field.
  EXPECT_FALSE(FIELDS.contains("other"));
}

TEST(ColumnRecord, CutsStayZeroUntilSet) {
  // left and right come last in the record, so a column can be made from its heading alone and cut
  // later. Equality takes the cuts into account.
  const Column c{"debit", 400.0, 440.0, "Withdrawal"};
  EXPECT_EQ(c.left, 0.0);
  EXPECT_EQ(c.right, 0.0);
  EXPECT_EQ(c, (Column{"debit", 400.0, 440.0, "Withdrawal", 0.0, 0.0}));
  EXPECT_NE(c, (Column{"debit", 400.0, 440.0, "Withdrawal", 1.0, 0.0}));
}

TEST_F(HeadingVocab, ConfiguredHeadingMatchesTheWholeLabelInAnyCaseAndSpacing) {
  set_header_aliases(ordered_json{{"date", ordered_json::array({"Txn Posted On"})}});
  ASSERT_EQ(EXTRA_RULES().size(), 1u);
  EXPECT_EQ(EXTRA_RULES()[0].field, "date");
  EXPECT_TRUE(extra_rule_matches(0, "Txn Posted On"));
  EXPECT_TRUE(extra_rule_matches(0, "TXN  POSTED ON"));
  EXPECT_TRUE(extra_rule_matches(0, "TxnPostedOn"));
  EXPECT_FALSE(extra_rule_matches(0, "Txn Posted On Date"));
  EXPECT_FALSE(extra_rule_matches(0, "My Txn Posted On"));
}

TEST_F(HeadingVocab, PunctuationInAConfiguredHeadingIsMatchedLiterally) {
  // One list gives one rule per text, in list order, which the indexes below rely on. Most labels
  // that must fail are ones the text would match if read as a pattern: .* would take Debit, a|b
  // would take a, and x{,3} would take xx.
  set_header_aliases(ordered_json{{"debit", {"Amount (Rs.)", ".*", "a|b", "[x]", "\\d+", "a\\Z", "x{,3}"}}});
  ASSERT_EQ(EXTRA_RULES().size(), 7u);
  EXPECT_TRUE(extra_rule_matches(0, "Amount (Rs.)"));
  EXPECT_TRUE(extra_rule_matches(0, "amount(rs.)"));
  EXPECT_FALSE(extra_rule_matches(0, "Amount Rs."));
  EXPECT_FALSE(extra_rule_matches(0, "Amount (RsX)"));
  EXPECT_TRUE(extra_rule_matches(1, ".*"));
  EXPECT_FALSE(extra_rule_matches(1, "Debit"));
  EXPECT_TRUE(extra_rule_matches(2, "A|B"));
  EXPECT_FALSE(extra_rule_matches(2, "a"));
  EXPECT_TRUE(extra_rule_matches(3, "[x]"));
  EXPECT_FALSE(extra_rule_matches(3, "x"));
  EXPECT_TRUE(extra_rule_matches(4, "\\d+"));
  EXPECT_FALSE(extra_rule_matches(4, "12"));
  EXPECT_TRUE(extra_rule_matches(5, "a\\Z"));
  EXPECT_FALSE(extra_rule_matches(5, "a"));
  EXPECT_TRUE(extra_rule_matches(6, "x{,3}"));
  EXPECT_FALSE(extra_rule_matches(6, "xx"));
}

TEST_F(HeadingVocab, ConfiguredHeadingWithRuleCharactersNeverMatchesANormalisedLabel) {
  set_header_aliases(ordered_json{{"narration", "Txn_Date"}});
  ASSERT_EQ(EXTRA_RULES().size(), 1u);
  // _norm_label turns the underscore into a blank, while the configured text keeps it, so the rule
  // cannot fit. _classify therefore falls back on the built-in naming and gives date, not
  // narration.
  EXPECT_FALSE(extra_rule_matches(0, _norm_label("Txn_Date")));
  EXPECT_EQ(_classify("Txn_Date"), "date");
}

TEST_F(HeadingVocab, ALabelNamedOnceIsNamedAgainUnderNewConfiguredHeadings) {
  // The label is named before any heading is configured on purpose: an answer remembered from this
  // call must not survive the changes of rules below.
  EXPECT_EQ(_classify("Particulars Of Txn"), "narration");
  set_header_aliases(ordered_json{{"date", "Particulars Of Txn"}});
  EXPECT_EQ(_classify("Particulars Of Txn"), "date");
  set_header_aliases(nullptr);
  EXPECT_EQ(_classify("Particulars Of Txn"), "narration");
  // A failed configuration has changed the rules too.
  EXPECT_THROW(set_header_aliases(ordered_json{{"ref", "Particulars Of Txn"}, {"date", 5}}), TypeError);
  EXPECT_EQ(_classify("Particulars Of Txn"), "ref");
}

TEST_F(HeadingVocab, AHeadingLineSeenBeforeIsNamedAgainUnderNewConfiguredHeadings) {
  // Posted and On stand 2 pt apart and are read as one label; the gaps to the others are far
  // wider, so the line has three columns.
  const std::vector<Word> line = {{"Posted", 40, 70, 100, 110}, {"On", 72, 82, 100, 110},
                                  {"Withdrawal", 300, 350, 100, 110}, {"Balance", 420, 460, 100, 110}};
  const auto names = [&line] {
    QStringList out;
    const std::optional<std::vector<Column>> cols = _build_columns_of_labels(line, 2);
    for (const Column& c : cols.value()) out << c.name;
    return out;
  };
  EXPECT_EQ(names(), (QStringList{"other", "debit", "balance"}));
  set_header_aliases(ordered_json{{"date", "Posted On"}});
  EXPECT_EQ(names(), (QStringList{"date", "debit", "balance"}));
  set_header_aliases(nullptr);
  EXPECT_EQ(names(), (QStringList{"other", "debit", "balance"}));
  // With 4 in place of 2 the line gives no columns at all, not a partial list.
  EXPECT_EQ(_build_columns_of_labels(line, 4), std::nullopt);
}

TEST_F(HeadingVocab, SkipsUnknownFieldsEmptyValuesAndBlankTexts) {
  // Ten entries leave five rules. other and payee are no fields; 0, false, null and an empty list
  // count as no value; blank texts are dropped. Numbers inside a list are turned into text, so 42
  // and 1.5 become headings.
  set_header_aliases(ordered_json{{"other", "Foo"},
                                  {"payee", "Bar"},
                                  {"ref", ordered_json::array()},
                                  {"branch", {"  ", ""}},
                                  {"serial", 0},
                                  {"fee", false},
                                  {"gst", nullptr},
                                  {"narration", {"Narr", "Narr."}},
                                  {"balance", " Closing   Bal "},
                                  {"net", {42, 1.5}}});
  EXPECT_EQ(fields_of_extra_rules(), (QStringList{"narration", "narration", "balance", "net", "net"}));
  EXPECT_TRUE(extra_rule_matches(0, "narr"));
  EXPECT_FALSE(extra_rule_matches(0, "Narr."));
  EXPECT_TRUE(extra_rule_matches(1, "Narr."));
  EXPECT_TRUE(extra_rule_matches(2, "closing bal"));
  EXPECT_TRUE(extra_rule_matches(3, "42"));
  EXPECT_TRUE(extra_rule_matches(4, "1.5"));
  EXPECT_FALSE(extra_rule_matches(4, "105"));
}

TEST_F(HeadingVocab, ASecondCallReplacesTheRulesAndNullEmptiesThem) {
  set_header_aliases(ordered_json{{"date", "Posted"}});
  set_header_aliases(ordered_json{{"ref", "Doc"}, {"ref", "Doc2"}});
  // The second call starts afresh, so date is gone. A JSON object holds one value per key, so the
  // two ref entries give one rule.
  EXPECT_EQ(fields_of_extra_rules(), (QStringList{"ref"}));
  set_header_aliases(nullptr);
  EXPECT_TRUE(EXTRA_RULES().empty());
  set_header_aliases(ordered_json::object());
  EXPECT_TRUE(EXTRA_RULES().empty());
  set_header_aliases(ordered_json{{"date", "Posted"}});
  set_header_aliases("");
  EXPECT_TRUE(EXTRA_RULES().empty());
  set_header_aliases(ordered_json{{"date", ""}});
  EXPECT_TRUE(EXTRA_RULES().empty());
}

TEST_F(HeadingVocab, AValueThatIsNeitherTextNorListIsATypeErrorAfterTheEarlierRules) {
  // Entries are taken in order: date is already in place when 7 is met, and narration is never
  // reached. A 0 would be skipped as no value instead.
  EXPECT_THROW(set_header_aliases(ordered_json{{"date", "Posted"}, {"ref", 7}, {"narration", "Info"}}), TypeError);
  EXPECT_EQ(fields_of_extra_rules(), (QStringList{"date"}));
  EXPECT_THROW(set_header_aliases(ordered_json{{"ref", true}}), TypeError);
  // The old rules are cleared before the first entry is judged, so a failure there leaves none.
  EXPECT_TRUE(EXTRA_RULES().empty());
  try {
    set_header_aliases(ordered_json{{"ref", ordered_json{{"a", "b"}}}});
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_EQ(e.kind(), "TypeError");
  }
}

TEST(NormLabel, RuleCharactersAndBlanks) {
  // Asterisk, bar, underscore and colon become blanks; then each run of white space, line breaks
  // and no-break spaces included, shrinks to one blank and the ends are trimmed. Dots, slashes,
  // brackets and dashes stay.
  const std::vector<std::pair<QString, QString>> cases = {
      {"Date*", "Date"},
      {"|Narration|", "Narration"},
      {"Txn_Date:", "Txn Date"},
      {"Withdrawal\nAmt.", "Withdrawal Amt."},
      {"Dr/Cr", "Dr/Cr"},
      {"Chq./Ref.No.", "Chq./Ref.No."},
      {"", ""},
      {"**", ""},
      {"| :", ""},
      {QString::fromUtf8("  Value\u00a0 Date\t"), "Value Date"},
      {"(Rs.) - [x]", "(Rs.) - [x]"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(_norm_label(in), out) << in.toStdString();
}

TEST(Master, FilledOnceAndSharedByEveryCall) {
  const MasterVocab& first = _master();
  const MasterVocab& second = _master();
  EXPECT_EQ(&first, &second);
  EXPECT_GT(first.exact.size(), 0);
  EXPECT_GT(first.phrases.size(), 0);
  // Phrases are the vocabulary entries of several parts, and each must name the same field in both
  // tables.
  for (const QString& key : first.phrases.order) {
    EXPECT_TRUE(key.contains(' ') || key.contains('/')) << key.toStdString();
    EXPECT_EQ(first.exact.field.value(key), first.phrases.field.value(key));
  }
}

TEST(HeaderRules, OrderAndVocabulary) {
  QStringList order;
  for (const HeaderRule& r : HEADER_RULES) {
    order << r.field;
    EXPECT_TRUE(r.pattern.isValid()) << r.field.toStdString();
  }
  // Narrower fields stand before broader ones that can share a label with them, such as value_date
  // before date, and debit and credit before amount. ClassifyLabels has such labels: Date Value
  // Date is value_date and Withdrawal Amount is debit.
  EXPECT_EQ(order, (QStringList{"outstanding", "emi", "principal", "interest", "net", "gross", "fee", "gst",
                                "refund", "value_date", "balance", "drcr", "debit", "credit", "ref", "narration",
                                "date", "amount", "serial", "branch"}));
  EXPECT_EQ(HDR_VOCAB.size(), 33);
}

TEST_F(HeadingVocab, ClassifyLabels) {
  // A misread word is repaired only when a vocabulary word is near enough: 0ebit becomes debit,
  // but Credn stays unnamed. The order inside a label can matter too: Debit/Credit is drcr,
  // Credit/Debit is debit.
  const std::vector<std::pair<QString, std::optional<QString>>> cases = {
      {"Date*", "date"},
      {"Transaction Details", "narration"},
      {"Withdrawal Details", "narration"},
      {"Withdrawal Dt.", "debit"},
      {"Date Narration", "narration"},
      {"Date Value Date", "value_date"},
      {"Charges", "fee"},
      {"Interest", "interest"},
      {"Credit/Debit", "debit"},
      {"Debit/Credit", "drcr"},
      {"Opening Balance", "balance"},
      {"Amt.", "amount"},
      {"Withdrawal Amt (INR)", "debit"},
      {"Principal (Rs.)", std::nullopt},
      {"Date Cheque No", "ref"},
      {"0ebit", "debit"},
      {"Depos1t", "credit"},
      {"Credn", std::nullopt},
      {"Va1ue Date", "date"},
      {"Tran Type", std::nullopt},
      {"Outstanding", std::nullopt},
      {"", std::nullopt},
      {"| * :", std::nullopt},
      {"Loan Balance", "outstanding"},
      {"Net Settlement Amount", "net"},
      {"Withdrawal Amount", "debit"},
      {"Balance Amount", "balance"},
      {QString::fromUtf8("शेष"), "balance"},
      {"S. No.", "serial"},
      {"Init. Br", "branch"},
  };
  for (const auto& [label, field] : cases) EXPECT_EQ(_classify(label), field) << label.toStdString();
}

TEST(ClosestVocabWord, RatioThresholdAndTies) {
  // The ratio is twice the matching letters over the letters of both words, and at least 0.75 is
  // needed: ebit shares 4 with debit, 8 of 9, while credn shares 4 with credit, 8 of 11, about
  // 0.73.
  EXPECT_EQ(_closest_vocab_word("ebit"), "debit");      // 8/9
  EXPECT_EQ(_closest_vocab_word("depost"), "deposit");  // 12/13 beats deposits at 12/14
  EXPECT_EQ(_closest_vocab_word("credn"), std::nullopt);  // credit at 8/11
  EXPECT_EQ(_closest_vocab_word("withdrawal"), "withdrawal");
  EXPECT_EQ(_closest_vocab_word("refer"), "ref");  // exactly 0.75 qualifies
  // "posting" and "closing" are equally near (6/7): the word that sorts last wins.
  EXPECT_EQ(_closest_vocab_word("costing"), "posting");
  EXPECT_EQ(_closest_vocab_word("abcdefghijklmnopqrs"), std::nullopt);
}

TEST_F(HeadingVocab, ConfiguredHeadingWinsButIsNotTriedOnARepairedLabel) {
  set_header_aliases(ordered_json{{"narration", "Withdrawal Dt."}});
  EXPECT_EQ(_classify("withdrawal  dt."), "narration");
  set_header_aliases(ordered_json{{"date", "Txn Posted On"}});
  // The zero keeps the configured heading from fitting the label as printed, and the heading is
  // not tried again after the repair, so no field is found.
  EXPECT_EQ(_classify("Txn P0sted On"), std::nullopt);
  EXPECT_EQ(_classify("TxnPostedOn"), "date");
}

TEST(MoneyOk, AmountColumnSets) {
  // A balance needs one of amount, debit or credit beside it; without a balance only debit with
  // credit, or amount with drcr, will do. Schedule fields do not count as money columns here,
  // however many there are.
  const std::vector<std::pair<QStringList, bool>> cases = {
      {{"debit", "credit"}, true},
      {{"amount", "drcr"}, true},
      {{"amount", "balance"}, true},
      {{"balance", "debit"}, true},
      {{"balance", "credit"}, true},
      {{"amount"}, false},
      {{"debit"}, false},
      {{"credit"}, false},
      {{"balance"}, false},
      {{"amount", "debit"}, false},
      {{"date", "narration", "drcr"}, false},
      {{"principal", "interest", "emi", "outstanding", "gross", "fee", "gst", "refund", "net"}, false},
      {{}, false},
  };
  for (const auto& [names, ok] : cases) EXPECT_EQ(_money_ok(names), ok) << names.join(",").toStdString();
}
