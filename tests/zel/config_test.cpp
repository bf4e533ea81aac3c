/*
 * Exercises how settings are layered from built-in defaults, a shipped YAML file and a customer's
 * YAML file into one ordered JSON map, and how that map becomes typed matching settings. It also
 * covers the rules learned from the user, which live in a YAML file beside the customer's and are
 * joined to the configured rules in the map. Fixture tests work in a fresh temporary folder that
 * is also the current directory. The learned-rule functions take the map from load() because it
 * carries the learned file's path in `_learned_path`, so load() comes first.
 */
#include "zel/config/config.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "zel/errors.h"
#include "zel/pycompat/yaml.h"

namespace cfgns = zel::config;
using Map = nlohmann::ordered_json;

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with an empty folder of
// its own.
class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // TearDown goes back to this directory before the QTemporaryDir member is destroyed. Otherwise
    // the next test would start in a deleted folder, and Windows refuses to remove a folder that
    // is some process's current directory.
    old_cwd = QDir::currentPath();
    QDir::setCurrent(dir.path());  // the no-path load reads "learned_rules.yaml" from here
    // The tests expect port 9000, which must not depend on the environment of the machine that
    // runs them.
    qunsetenv("KORVANE_TALLY_PORT");
  }
  void TearDown() override { QDir::setCurrent(old_cwd); }

  QString path(const QString& name) const { return dir.filePath(name); }

  // Creates missing parent folders, so "app/config.yaml" works, and replaces an earlier file of
  // the same name, which lets a test change a layer and load again. The file is flushed and closed
  // when `f` goes out of scope, before the caller gets the path.
  QString write(const QString& name, const QByteArray& text) const {
    const QString p = path(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return p;
  }

  // Gives an empty array when the file cannot be opened, the same as for an empty file.
  static QByteArray read(const QString& p) {
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // File names in sorted order, folders left out, so that a stray file shows up in a plain list
  // comparison.
  QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

  QTemporaryDir dir;
  QString old_cwd;
};

std::vector<std::string> matches(const Map& rules) {
  std::vector<std::string> out;
  for (const Map& r : rules) out.push_back(r.value("match", std::string("<none>")));
  return out;
}

TEST_F(ConfigTest, WithoutFilesTheMapIsTheDefaultsPlusWhatLoadSets) {
  Map expected = cfgns::DEFAULTS;
  expected["tally"]["url"] = "http://localhost:9000";
  // ordered_json compares objects in key order, so these two keys have to be added in the order
  // load() adds them.
  expected["_config_rules"] = Map::array();
  expected["_learned_path"] = "learned_rules.yaml";
  EXPECT_EQ(cfgns::load(), expected);

  // Naming a file that does not exist is no error: the defaults apply, and the learned rules are
  // still placed beside that path, even though its folder is missing too.
  const QString missing = path("sub/config.yaml");
  const Map beside = cfgns::load(missing);
  EXPECT_EQ(cfgns::learned_path(beside), dir.filePath("sub/learned_rules.yaml"));
  EXPECT_EQ(beside["matching"], cfgns::DEFAULTS["matching"]);
}

TEST_F(ConfigTest, LayersMergeMapsByKeyAndReplaceLists) {
  const QString shipped = write("app/config.yaml",
                                "matching:\n  days_after: 7\nnew_vouchers:\n  rules:\n  - match: RENT\n    ledger: Rent\n"
                                "extra:\n  kept: 1\n");
  const QString customer = write("data/config.yaml", "matching:\n  days_before: 20\n");
  Map cfg = cfgns::load(customer, shipped);
  // One value from each layer: 20 from the customer, 7 from the shipped file, and accept_probable
  // from the defaults, since neither file mentions it.
  EXPECT_EQ(cfg["matching"]["days_before"], 20);
  EXPECT_EQ(cfg["matching"]["days_after"], 7);
  EXPECT_EQ(cfg["matching"]["accept_probable"], false);
  EXPECT_EQ(cfg["extra"]["kept"], 1);
  EXPECT_EQ(matches(cfg["_config_rules"]), std::vector<std::string>{"RENT"});
  // Loading must merge into a copy; if it wrote into the shared DEFAULTS, the 20 would leak into
  // later loads.
  EXPECT_EQ(cfgns::DEFAULTS["matching"]["days_before"], 15);

  // A list from the customer replaces the shipped one whole, so RENT is gone and not joined with
  // SALARY.
  write("data/config.yaml", "new_vouchers:\n  rules:\n  - match: SALARY\n    ledger: Salary\n");
  EXPECT_EQ(matches(cfgns::load(customer, shipped)["new_vouchers"]["rules"]), std::vector<std::string>{"SALARY"});
  // An empty list is a value too: it clears the shipped rules, while its sibling default_group
  // still comes from the defaults.
  write("data/config.yaml", "new_vouchers:\n  rules: []\n");
  cfg = cfgns::load(customer, shipped);
  EXPECT_TRUE(cfg["_config_rules"].empty());
  EXPECT_EQ(cfg["new_vouchers"]["default_group"], "Suspense A/c");
}

TEST_F(ConfigTest, HeadingWordsAreUnitedNeverNarrowed) {
  const QString shipped = write("app/config.yaml", "header_aliases:\n  narration: [A, B]\n  ref: [R]\n");
  const QString customer = write("data/config.yaml", "header_aliases:\n  narration: [B, C, b]\n  date: [D]\n");
  const Map cfg = cfgns::load(customer, shipped);
  // Unlike other lists, these are joined: the shipped words come first, then the customer's new
  // ones. B is already there and is dropped, but b stays because the comparison minds case. A
  // heading named in just one layer is taken as it is.
  EXPECT_EQ(cfg["header_aliases"], Map::parse(R"({"narration": ["A", "B", "C", "b"], "ref": ["R"], "date": ["D"]})"));

  // Portable layout: the customer's file is the shipped file, read once.
  EXPECT_EQ(cfgns::load(shipped, shipped)["header_aliases"], Map::parse(R"({"narration": ["A", "B"], "ref": ["R"]})"));
  // The key appears only when a file gives it; the defaults hold none.
  EXPECT_FALSE(cfgns::load(write("plain.yaml", "output_dir: out\n")).contains("header_aliases"));
}

TEST_F(ConfigTest, OcrModeFallsBackToAuto) {
  // An accepted word keeps its spelling, so readers of the setting must ignore case. Other words
  // fall back to auto, and so do values that are not text: `~` is null in YAML and 3 is a number.
  const std::pair<const char*, Map> cases[] = {
      {"never", "auto"}, {"yes", "auto"}, {"Always", "Always"}, {"ALWAYS", "ALWAYS"}, {"auto", "auto"},
      {"~", "auto"},     {"3", "auto"},
  };
  for (const auto& [written, expected] : cases) {
    const QString p = write("config.yaml", QByteArray("pdf:\n  ocr: ") + written + "\n");
    EXPECT_EQ(cfgns::load(p)["pdf"]["ocr"], expected) << written;
  }
}

TEST_F(ConfigTest, TallyAddressNeverComesFromAFile) {
  const QString p = write("config.yaml", "tally:\n  url: http://10.0.0.5:9000\n  company: ACME\n");
  const Map cfg = cfgns::load(p);
  // Just the url is overruled; the company beside it still comes from the file.
  EXPECT_EQ(cfg["tally"]["url"], "http://localhost:9000");
  EXPECT_EQ(cfg["tally"]["company"], "ACME");
}

TEST_F(ConfigTest, YamlOneOneWordsKeepTheirMeaning) {
  // In YAML 1.1 plain yes and off are booleans and 0x10 is the integer 16. The quoted '9' stays
  // text in the map, and recon_config turns it into the number 9.
  const QString p = write("config.yaml",
                          "matching:\n  accept_probable: yes\n  days_before: 0x10\n  days_after: '9'\n"
                          "new_vouchers:\n  create_missing_ledgers: off\n");
  const Map cfg = cfgns::load(p);
  EXPECT_EQ(cfg["new_vouchers"]["create_missing_ledgers"], false);
  const auto rc = cfgns::recon_config(cfg);
  EXPECT_TRUE(rc.accept_probable);
  EXPECT_EQ(rc.days_before, 16);
  EXPECT_EQ(rc.days_after, 9);
}

TEST_F(ConfigTest, BrokenFilesFailWithTheFileAndLine) {
  // The text of one faulty file, and a piece of the message that must point the user to the fault.
  struct Case {
    QByteArray text;
    QString must_contain;
  };
  // In the first case the third line is indented one space too far. `pdf:` with nothing after it
  // is null, which is refused where a map is needed. The last case holds a byte that cannot occur
  // in UTF-8, and even that must be reported with its line.
  const Case cases[] = {
      {"matching:\n  days_before: 20\n   days_after: 3\n", "line 3"},
      {"- a\n- b\n", "top level"},
      {"pdf:\n", "\"pdf\""},
      {"tally: none\n", "\"tally\""},
      {"new_vouchers: []\n", "\"new_vouchers\""},
      {"new_vouchers:\n  rules: RENT\n", "new_vouchers.rules"},
      {"output_dir: \xff\n", "line 1"},
  };
  for (const Case& c : cases) {
    const QString p = write("config.yaml", c.text);
    try {
      cfgns::load(p);
      ADD_FAILURE() << c.text.constData();
    } catch (const zel::Error& e) {
      EXPECT_TRUE(e.message().contains(c.must_contain)) << e.message().toStdString();
      // The message about the rules list is not required to name the file; the other messages are.
      if (!c.must_contain.contains("rules")) {
        EXPECT_TRUE(e.message().contains(p)) << e.message().toStdString();
      }
    }
  }
  // A customer file with nothing in it is an empty layer.
  EXPECT_EQ(cfgns::load(write("config.yaml", "# nothing yet\n"))["output_dir"], "output");
}

TEST_F(ConfigTest, MergeLetsAnyUpperValueReplace) {
  const Map lower = Map::parse(R"({"a": {"x": 1, "y": {"z": 2}}, "b": [1, 2], "c": {"k": 1}})");
  const Map upper = Map::parse(R"({"a": {"y": {"w": 3}}, "b": [9], "c": "", "d": null})");
  // The merge goes deeper only where both sides hold a map, so y gains w and keeps z. Anything
  // else from above wins outright: the list [9], the empty text over the map c, and the null d,
  // which is added as a new key.
  EXPECT_EQ(cfgns::_merge(lower, upper),
            Map::parse(R"({"a": {"x": 1, "y": {"z": 2, "w": 3}}, "b": [9], "c": "", "d": null})"));
  // A null upper layer as a whole changes nothing, unlike a null under a key.
  EXPECT_EQ(cfgns::_merge(lower, nullptr), lower);
}

TEST_F(ConfigTest, ReconConfigTakesRulesWithAMatch) {
  Map cfg = cfgns::load();
  // The first three rules have no match text and are dropped, which leaves two. In the fourth, OUT
  // becomes lower case and the text "yes" counts as true; in the fifth, the numbers 1234 and 5678
  // become text.
  cfg["new_vouchers"]["rules"] = Map::parse(R"([
      {"ledger": "No match"}, {"match": "", "ledger": "Empty"}, {},
      {"match": "rent", "ledger": "Rent", "direction": "OUT", "skip": "yes", "vch_type": "Journal", "group": "G"},
      {"match": 1234, "ledger": 5678}])");
  const auto rc = cfgns::recon_config(cfg);
  ASSERT_EQ(rc.rules.size(), 2u);
  EXPECT_EQ(rc.rules[0].pattern.text, "rent");
  // The pattern is written in lower case and is found in the middle of an upper-case narration:
  // matching ignores case and is not anchored.
  EXPECT_TRUE(rc.rules[0].pattern.regex.match("OFFICE RENT MAY").hasMatch());
  EXPECT_EQ(rc.rules[0].direction, "out");
  EXPECT_TRUE(rc.rules[0].skip);
  EXPECT_EQ(rc.rules[0].vch_type, "Journal");
  EXPECT_EQ(rc.rules[0].group, "G");
  EXPECT_EQ(rc.rules[1].pattern.text, "1234");
  EXPECT_EQ(rc.rules[1].ledger, "5678");
  EXPECT_EQ(rc.default_in, "Suspense A/c");
  EXPECT_EQ(rc.vch_contra, "Contra");

  // Patterns are written in Python's spelling and quoted back as written.
  cfg["new_vouchers"]["rules"] = Map::parse(R"([{"match": "(?P<who>acme)\\s+corp\\Z", "ledger": "Acme"}])");
  const auto python = cfgns::recon_config(cfg);
  ASSERT_EQ(python.rules.size(), 1u);
  EXPECT_EQ(python.rules[0].pattern.text, "(?P<who>acme)\\s+corp\\Z");
  EXPECT_TRUE(python.rules[0].pattern.regex.match("to ACME  Corp").hasMatch());
  // In Python \Z matches at the very end only, while in the PCRE syntax of QRegularExpression it
  // also matches before a final newline. The compiled pattern must therefore differ from the text
  // kept for display.
  EXPECT_FALSE(python.rules[0].pattern.regex.match("to ACME Corp\n").hasMatch());

  // A pattern that does not compile stays, for the matching to leave out and report.
  cfg["new_vouchers"]["rules"] = Map::parse(R"([{"match": "(unclosed", "ledger": "X"}])");
  const auto broken = cfgns::recon_config(cfg);
  ASSERT_EQ(broken.rules.size(), 1u);
  EXPECT_EQ(broken.rules[0].pattern.text, "(unclosed");
  EXPECT_FALSE(broken.rules[0].pattern.regex.isValid());

  // The default values of the struct and the DEFAULTS map state the same settings twice; whoever
  // changes one has to change the other.
  const zel::reconcile::ReconConfig defaults;
  auto plain = cfgns::recon_config(cfgns::load());
  EXPECT_EQ(plain, defaults);
}

TEST_F(ConfigTest, ReconConfigRefusesBadSettings) {
  // Each value is put into a good map at the JSON pointer beside it. Day counts must be whole
  // numbers: 2.5 is not cut to 2, and true is not taken as 1. The last case replaces the whole
  // section with text.
  const std::pair<const char*, Map> cases[] = {
      {"/matching/days_before", "abc"},
      {"/matching/days_after", 2.5},
      {"/matching/days_after", true},
      {"/matching", "none"},
  };
  for (const auto& [where, value] : cases) {
    Map cfg = cfgns::load();
    cfg[Map::json_pointer(where)] = value;
    EXPECT_THROW(cfgns::recon_config(cfg), zel::ValueError) << where << " " << value.dump();
  }
  Map cfg = cfgns::load();
  // A voucher type missing from the map is refused as well, with no silent default.
  cfg["voucher_types"].erase("contra");
  EXPECT_THROW(cfgns::recon_config(cfg), zel::ValueError);
}

TEST_F(ConfigTest, LedgerGroupsLetRulesOverrideTheDefaultGroup) {
  Map cfg = cfgns::load();
  cfg["new_vouchers"]["default_ledger_out"] = "Bank Charges";
  cfg["new_vouchers"]["rules"] = Map::parse(R"([
      {"match": "x", "ledger": "Suspense A/c", "group": "Current Liabilities"},
      {"ledger": "Rent", "group": "Indirect Expenses"},
      {"match": "y", "ledger": "Power"}, {"match": "z", "ledger": ""}, {}])");
  // Suspense A/c is there as a default ledger, and the first rule changes its group without moving
  // it. Rent counts although its rule has no match. Power names no group and gets the default one,
  // as Bank Charges does. The empty ledger name and the empty rule add nothing.
  EXPECT_EQ(cfgns::ledger_groups(cfg), Map::parse(R"({"Suspense A/c": "Current Liabilities",
      "Bank Charges": "Suspense A/c", "Rent": "Indirect Expenses", "Power": "Suspense A/c"})"));
}

TEST_F(ConfigTest, LearnedRulesComeFirstAndInactiveOnesStayOut) {
  const QString customer = write("data/config.yaml",
                                 "new_vouchers:\n  rules:\n  - match: CONF\n    ledger: C\n    active: false\n");
  write("data/learned_rules.yaml",
        "rules:\n- match: NEW\n  ledger: N\n- match: PAUSED\n  ledger: P\n  active: false\n- match: OLD\n  ledger: L\n"
        "- match: ''\n  ledger: none\n");
  Map cfg = cfgns::load(customer);
  // Learned rules go before the configured ones. PAUSED is inactive and the last learned rule has
  // an empty match, so both stay out. The active flag is heeded for learned rules only: CONF
  // carries `active: false` and is still in the list.
  EXPECT_EQ(matches(cfg["new_vouchers"]["rules"]), (std::vector<std::string>{"NEW", "OLD", "CONF"}));
  // load_learned still returns the paused rule, so a list saved back from it does not lose that
  // rule.
  EXPECT_EQ(matches(cfgns::load_learned(cfg)), (std::vector<std::string>{"NEW", "PAUSED", "OLD"}));
  EXPECT_EQ(cfg["_config_rules"].size(), 1u);
}

TEST_F(ConfigTest, AddLearnedPutsTheNewRuleFirstAndReplacesTheSameKeyword) {
  Map cfg = cfgns::load(write("config.yaml", "output_dir: out\n"));
  // An old rule is compared by its keyword, ignoring case, or by its match text as written if it
  // has no keyword. So "Old" and "Hand written" give way to the new rule, while the escaped
  // pattern is not equal to the plain keyword and stays.
  cfgns::save_learned(cfg, Map::parse(R"([
      {"match": "ACME\\ CORP", "keyword": "ACME CORP", "ledger": "Old"},
      {"match": "acme corp", "ledger": "Hand written"},
      {"match": "Acme\\ Corp", "ledger": "Escaped hand written"},
      {"match": "OTHER", "keyword": "other", "ledger": "Other", "active": false}])"));

  // The keyword is trimmed first and then escaped to make the match, which is why the space in it
  // has a backslash.
  const Map entry = cfgns::add_learned(cfg, "  Acme Corp  ", "Acme Traders", "Journal", "Sundry Debtors", "in").entry;
  EXPECT_EQ(entry, Map::parse(R"({"match": "Acme\\ Corp", "keyword": "Acme Corp", "ledger": "Acme Traders",
      "vch_type": "Journal", "group": "Sundry Debtors", "direction": "in"})"));
  EXPECT_EQ(matches(cfgns::load_learned(cfg)),
            (std::vector<std::string>{"Acme\\ Corp", "Acme\\ Corp", "OTHER"}));
  EXPECT_EQ(cfgns::load_learned(cfg)[1]["ledger"], "Escaped hand written");
  // The map in memory is brought up to date along with the file, without the inactive OTHER.
  EXPECT_EQ(matches(cfg["new_vouchers"]["rules"]), (std::vector<std::string>{"Acme\\ Corp", "Acme\\ Corp"}));

  const QByteArray file = read(path("learned_rules.yaml"));
  EXPECT_TRUE(file.startsWith(
      "# Rules saved from the app ('Remember' when assigning a ledger). Checked BEFORE config.yaml rules.\n"
      "# Safe to edit: match = text (regular expression) looked for in the bank narration.\n"
      "rules:\n- match: Acme\\ Corp\n  keyword: Acme Corp\n  ledger: Acme Traders\n"))
      << file.constData();
}

TEST_F(ConfigTest, AddLearnedLeavesOutEmptyOrAutoChoices) {
  Map cfg = cfgns::load(write("config.yaml", ""));
  // Voucher type, group and direction. "auto" in any case means no choice and is not stored, nor
  // is "both". The direction has to be exactly "in" or "out" to be kept here, so IN and Out are
  // left out, whereas recon_config does lower the case of a rule's direction.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"AUTO", "", "IN"}, {"", "", "both"}, {"auto", "", ""}, {"Auto", "", "Out"}};
  for (const auto& [vch, group, direction] : cases) {
    const Map entry = cfgns::add_learned(cfg, "Rent", "Rent", vch, group, direction).entry;
    EXPECT_EQ(entry, Map::parse(R"({"match": "Rent", "keyword": "Rent", "ledger": "Rent"})"));
  }
  // Four additions of the same keyword leave one rule, each replacing the one before.
  EXPECT_EQ(cfgns::load_learned(cfg).size(), 1u);
}

TEST_F(ConfigTest, LearnedKeywordsMatchLiterally) {
  Map cfg = cfgns::load(write("config.yaml", ""));
  const QString keyword = "A.B (C)+ [x]*? {1} |^$ & ~ # -\\ ₹";
  const Map entry = cfgns::add_learned(cfg, keyword, "Odd ₹ ledger").entry;
  // The escaping follows Python's re.escape: the space and & ~ # - get a backslash as well as the
  // usual pattern characters, and ₹ is left as it is.
  EXPECT_EQ(entry["match"], "A\\.B\\ \\(C\\)\\+\\ \\[x\\]\\*\\?\\ \\{1\\}\\ \\|\\^\\$\\ \\&\\ \\~\\ \\#\\ \\-\\\\\\ ₹");
  const auto rc = cfgns::recon_config(cfg);
  ASSERT_EQ(rc.rules.size(), 1u);
  EXPECT_TRUE(rc.rules[0].pattern.regex.match("paid " + keyword.toLower() + " today").hasMatch());
  // This text differs from the keyword in one place, x for the dot, so an unescaped dot would let
  // it through.
  EXPECT_FALSE(rc.rules[0].pattern.regex.match("AxB (C)+ [x]*? {1} |^$ & ~ # -\\ ₹").hasMatch());
  EXPECT_EQ(rc.rules[0].ledger, "Odd ₹ ledger");
  EXPECT_TRUE(read(path("learned_rules.yaml")).contains("Odd ₹ ledger"));
}

TEST_F(ConfigTest, MalformedLearnedFileIsSetAsideNotLost) {
  // Adding a rule rewrites the whole file, so a file with content that would not survive this must
  // be kept aside. That covers broken YAML, a misspelt key, a list or text in the wrong place, an
  // extra key such as notes, and bytes that are not UTF-8.
  const QByteArray cases[] = {
      "rules:\n- match: RENT\n  ledger: Rent\n   broken: [\n",
      "rules:\n- mach: RENT\n  ledger: Rent\n",
      "- match: RENT\n",
      "rules: RENT\n",
      "rules: []\nnotes: keep me\n",
      "rules:\n- match: \xff\n",
  };
  for (const QByteArray& text : cases) {
    // A folder for each case, so that the count of set-aside files below starts from zero.
    QTemporaryDir folder;
    const QString learned = folder.filePath("learned_rules.yaml");
    QFile f(learned);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    // `f` is still in scope during the load, so the text must be flushed to disk here.
    f.close();
    // The malformed learned file must not make load() throw; config.yaml itself is absent and only
    // tells where to look.
    Map cfg = cfgns::load(folder.filePath("config.yaml"));
    const QString told = cfgns::add_learned(cfg, "Salary", "Salary").set_aside;

    const QStringList aside = QDir(folder.path()).entryList({"learned_rules.yaml.set-aside-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << text.constData();
    EXPECT_EQ(QFileInfo(told).fileName(), aside[0]) << "the caller learns where the file went";
    EXPECT_EQ(read(folder.filePath(aside[0])), text);
    EXPECT_EQ(matches(cfgns::load_learned(cfg)), std::vector<std::string>{"Salary"});
  }
  // A sound file is rewritten in place, nothing set aside.
  Map cfg = cfgns::load(write("config.yaml", ""));
  // Written after the load, so RENT is not in the map. That it survives below shows that
  // add_learned reads the file again before writing.
  write("learned_rules.yaml", "# my note\nrules:\n- match: RENT\n  ledger: Rent\n");
  EXPECT_TRUE(cfgns::add_learned(cfg, "Salary", "Salary").set_aside.isEmpty());
  // No temporary file may be left behind either.
  EXPECT_EQ(entries(), (QStringList{"config.yaml", "learned_rules.yaml"}));
  EXPECT_EQ(matches(cfgns::load_learned(cfg)), (std::vector<std::string>{"Salary", "RENT"}));
}

TEST_F(ConfigTest, SaveFailureLeavesTheRuleListAlone) {
  Map cfg = cfgns::load();
  // A plain file stands where the path needs a folder, so the save fails on any platform.
  write("not_a_folder", "x");
  cfg["_learned_path"] = path("not_a_folder/learned_rules.yaml").toStdString();
  cfg["new_vouchers"]["rules"] = Map::parse(R"([{"match": "KEEP", "ledger": "K"}])");
  EXPECT_THROW(cfgns::save_learned(cfg, Map::parse(R"([{"match": "NEW", "ledger": "N"}])")), zel::OSError);
  EXPECT_THROW(cfgns::add_learned(cfg, "NEW", "N"), zel::OSError);
  // The file has to be written before the map is touched; in the other order a failed save would
  // leave NEW active until the program ends.
  EXPECT_EQ(matches(cfg["new_vouchers"]["rules"]), std::vector<std::string>{"KEEP"});
}

TEST(IsGeneric, CommonOrShortKeywords) {
  // Case, outer blanks, repeated blanks, tabs and a dash make no difference to "neft cr", but one
  // further word such as acme makes the keyword specific. Dashes at the end do not add to the
  // length: ` a -- ` is too short, while ` a - b ` is not.
  const std::pair<const char*, bool> cases[] = {
      {"NEFT CR", true},    {"neft-cr", true},      {"  neft    cr ", true}, {"Neft\tCr", true},
      {"upi", true},        {"UPI/DR", true},       {"", true},               {"ab", true},
      {" a - b ", false}, {" a -- ", true},    {"upi / cr", false},    {"acme", false},          {"neft cr acme", false},
      {"रुपया", false},     {"₹₹", true},           {"transfer", true},       {"salary", false},
  };
  for (const auto& [keyword, generic] : cases) EXPECT_EQ(cfgns::is_generic(keyword), generic) << keyword;
  // A null QString counts as empty.
  EXPECT_TRUE(cfgns::is_generic(QString()));
}

// The refusal says what is wrong with the keyword itself, never how often the
// statement holds it.
TEST(IsGeneric, TheReasonNamesWhatTheKeywordIs) {
  // An empty reason means that the keyword may be used. The word test and the length test have
  // texts of their own, so the user learns which one failed.
  const std::pair<const char*, const char*> cases[] = {
      {"ATM", "is a bank or payment word that any payee's narration can hold"},
      {"neft-cr", "is a bank or payment word that any payee's narration can hold"},
      {"ab", "is too short to tell payees apart"},
      {" a -- ", "is too short to tell payees apart"},
      {"acme", ""},
  };
  for (const auto& [keyword, reason] : cases) EXPECT_EQ(cfgns::generic_reason(keyword), reason) << keyword;
}

}  // namespace
