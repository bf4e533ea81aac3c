// The register of posted lines: file names, the written form, and that no
// mark is ever lost to a bad file or a failed write.
#include "app/posted_register/posted_register.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "tests/zel/report_fixtures.h"
#include "tests/support/frozen_folder.h"
#include "tests/support/home_fixture.h"
#include "tests/support/second_program.h"
#include "zel/system/winproc_lock.h"

namespace pr = app::posted_register;
using zel::models::StatementTxn;

namespace {

// Amounts are passed as text so that a test decides their decimals: the register is expected to
// give back "1500.00" and "7" just as they were entered.
StatementTxn line(const QDate& date, const QString& narration, const char* debit, const char* credit) {
  return *report_fixtures::line(1, date, narration, debit, credit);
}

// An unopenable file reads as empty, so a register that was emptied ("{}") can be told from one
// that is not there.
QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// No folder is made here. Tests that plant a register file call pr::path for its name first, and
// that call creates the "posted" folder.
void write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class PostedRegister : public HomeTest {
 protected:
  QString posted() const { return QDir(home).filePath(QStringLiteral("posted")); }

};

const QString CO = QStringLiteral("Acme Traders");
const QString BANK = QStringLiteral("HDFC Bank 1234");

}  // namespace

// A name part is plain only when turning single spaces into underscores loses nothing. Otherwise
// it ends in a hyphen and eight hex digits, which keep apart names that reduce to the same text.
TEST(PostedRegisterNames, PartsOfNames) {
  const QRegularExpression hashed(QStringLiteral("^(.*)-[0-9a-f]{8}$"));
  struct Case {
    QString name;
    QString part;
    bool whole;  // the part alone names the register
  };
  // 59 letters, a space and five more letters make 65 characters. The readable part is cut to 60,
  // the 59 letters and the underscore, and the cut alone is enough to require the hash.
  const QString long_name = QString(59, u'a') + QStringLiteral(" bcdef");
  const std::vector<Case> cases = {
      {QStringLiteral("Main Bank"), QStringLiteral("Main_Bank"), true},
      {QStringLiteral("HDFC Bank 1234"), QStringLiteral("HDFC_Bank_1234"), true},
      {QStringLiteral("Main-Bank"), QStringLiteral("Main_Bank"), false},
      {QStringLiteral("Main_Bank"), QStringLiteral("Main_Bank"), false},
      {QStringLiteral("Main  Bank"), QStringLiteral("Main_Bank"), false},
      {QStringLiteral("Acme & Sons (P) Ltd."), QStringLiteral("Acme_Sons_P_Ltd"), false},
      {QStringLiteral("Main Bank A/c 1234"), QStringLiteral("Main_Bank_A_c_1234"), false},
      {QStringLiteral("Café Ltd"), QStringLiteral("Caf_Ltd"), false},
      {QStringLiteral("----"), QStringLiteral("none"), false},
      {QString(), QStringLiteral("none"), false},
      {QStringLiteral("none"), QStringLiteral("none"), true},
      {long_name, QString(59, u'a') + u'_', false},
  };
  // "Main Bank" owns the bare Main_Bank, so "Main_Bank" itself has to carry a hash. In the same
  // way a company called "none" keeps the bare word, while an empty name and "----" get "none"
  // with a hash.
  for (const Case& c : cases) {
    const QString got = pr::name_part(c.name);
    if (c.whole) {
      EXPECT_EQ(got, c.part) << c.name.toStdString();
    } else {
      // The pattern is anchored at the end, so the first group holds everything before the last
      // hyphen and its eight digits and can be compared with the readable part.
      const auto m = hashed.match(got);
      ASSERT_TRUE(m.hasMatch()) << c.name.toStdString() << " -> " << got.toStdString();
      EXPECT_EQ(m.captured(1), c.part) << c.name.toStdString();
    }
  }
  // A null and an empty QString count as the same name and must lead to the same register.
  EXPECT_EQ(pr::name_part(QString()), pr::name_part(QStringLiteral("")));
}

TEST_F(PostedRegister, NamesThatReduceAlikeKeepSeparateRegisters) {
  // Three of these reduce to Main_Bank, and the names without Latin letters, like "&&", have
  // nothing readable left and share "none" with the last one. One path too few in the set would
  // mean two companies writing into one file.
  const QStringList companies = {QStringLiteral("Main Bank"), QStringLiteral("Main-Bank"), QStringLiteral("Main_Bank"),
                                 QStringLiteral("भारत ट्रेडर्स"), QStringLiteral("सूर्या एंटरप्राइज़"),
                                 QStringLiteral("東京商事"), QStringLiteral("&&"), QStringLiteral("none")};
  QSet<QString> seen;
  for (const QString& c : companies) {
    const QString p = pr::path(c, BANK);
    EXPECT_EQ(QFileInfo(p).absolutePath(), posted());
    EXPECT_TRUE(p.endsWith(QStringLiteral("__HDFC_Bank_1234.json"))) << p.toStdString();
    seen.insert(p);
  }
  EXPECT_EQ(seen.size(), companies.size());
  // Asking for a path makes the folder, even though no register has been written yet.
  EXPECT_TRUE(QFileInfo(posted()).isDir());

  const QDate d(2024, 4, 1);
  // Different paths are not enough: the two Indic names are also posted to and loaded back, to
  // show that neither register picks up the other's key.
  pr::add(QStringLiteral("भारत ट्रेडर्स"), BANK, {line(d, "NEFT A", "0", "100.00")}, {"AAAAAAAAAA"}, "s.pdf");
  pr::add(QStringLiteral("सूर्या एंटरप्राइज़"), BANK, {line(d, "NEFT B", "0", "200.00")}, {"BBBBBBBBBB"}, "s.pdf");
  const auto first = pr::load(QStringLiteral("भारत ट्रेडर्स"), BANK).entries;
  const auto second = pr::load(QStringLiteral("सूर्या एंटरप्राइज़"), BANK).entries;
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_TRUE(first.contains("AAAAAAAAAA"));
  EXPECT_TRUE(second.contains("BBBBBBBBBB"));
}

TEST_F(PostedRegister, AddWritesOneRecordPerLineInTheFileForm) {
  const std::vector<StatementTxn> lines = {line(QDate(2024, 4, 1), "NEFT ONE", "0", "1500.00"),
                                           line(QDate(2024, 4, 2), "ATM WDL", "500.50", "0"),
                                           line(QDate(2024, 4, 3), "UPI X", "0", "7")};
  // The folder in front of the statement's name is not stored; the checks below expect "जून
  // statement.pdf" alone.
  pr::add(CO, BANK, lines, {"K1", "K2", "K3"}, QStringLiteral("/some/folder/जून statement.pdf"));

  const auto loaded = pr::load(CO, BANK);
  EXPECT_TRUE(loaded.set_aside.isEmpty());
  const auto& e = loaded.entries;
  ASSERT_EQ(e.size(), 3u);
  // The time is taken once per call, so the three records must carry the same minute even if the
  // clock moves on while they are entered.
  const std::string when = e["K1"]["when"];
  EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d$").match(QString::fromStdString(when)).hasMatch());
  for (const char* k : {"K1", "K2", "K3"}) {
    EXPECT_EQ(e[k]["when"], when);
    EXPECT_EQ(e[k]["file"], "जून statement.pdf");
  }
  EXPECT_EQ(e["K1"]["date"], "01-04-2024");
  EXPECT_EQ(e["K1"]["amount"], "1500.00");
  EXPECT_EQ(e["K2"]["amount"], "500.50");
  EXPECT_EQ(e["K3"]["amount"], "7");

  const QByteArray bytes = read_file(pr::path(CO, BANK));
  const QByteArray expected_k3 = "\"K3\": {\n\"when\": \"" + QByteArray::fromStdString(when) +
                                 "\",\n\"file\": \"\\u091c\\u0942\\u0928 statement.pdf\",\n"
                                 "\"date\": \"03-04-2024\",\n\"amount\": \"7\"\n}\n}";
  EXPECT_TRUE(bytes.startsWith("{\n\"K1\": {\n\"when\": ")) << bytes.toStdString();
  EXPECT_TRUE(bytes.endsWith(expected_k3)) << bytes.toStdString();
  // Writing the loaded entries again gives the same bytes, so reading and rewriting a register
  // does not change records nobody touched.
  EXPECT_EQ(bytes, pr::register_bytes(e));
}

TEST_F(PostedRegister, AddAgainKeepsThePlaceAndTakesNewValues) {
  pr::add(CO, BANK, {line(QDate(2024, 4, 1), "A", "0", "1.00"), line(QDate(2024, 4, 2), "B", "0", "2.00")}, {"K1", "K2"},
          "old.pdf");
  pr::add(CO, BANK, {line(QDate(2024, 5, 9), "A", "0", "9.00"), line(QDate(2024, 5, 1), "C", "0", "3.00")}, {"K1", "K3"},
          "new.xlsx");
  const auto e = pr::load(CO, BANK).entries;
  std::vector<std::string> order;
  for (const auto& [k, v] : e.items()) order.push_back(k);
  // The entries keep the order in which keys first came in. K1 was posted twice and stays first
  // with its new values; K3 is new and goes to the end.
  EXPECT_EQ(order, (std::vector<std::string>{"K1", "K2", "K3"}));
  EXPECT_EQ(e["K1"]["file"], "new.xlsx");
  EXPECT_EQ(e["K1"]["date"], "09-05-2024");
  EXPECT_EQ(e["K1"]["amount"], "9.00");
  EXPECT_EQ(e["K2"]["file"], "old.pdf");
}

TEST_F(PostedRegister, TwinLinesKeepTheirOwnKeys) {
  // Two lines that agree in date, text and amount are still two payments. If they shared a key,
  // the second posting would overwrite the first record and one mark would be lost.
  zel::models::Statement st;
  for (int i = 0; i < 2; ++i) st.txns.push_back(report_fixtures::line(i + 1, QDate(2024, 4, 1), "ATM WDL", "500.00", "0"));
  const auto keys = zel::models::line_keys(st);
  std::vector<StatementTxn> lines;
  QStringList line_keys;
  // The keys are looked up by the address of the statement's own line, so they have to be fetched
  // through st.txns; the copies in lines have other addresses and would find nothing.
  for (const auto& t : st.txns) {
    lines.push_back(*t);
    line_keys << keys.value(t.get());
  }
  ASSERT_NE(line_keys[0], line_keys[1]);
  pr::add(CO, BANK, lines, line_keys, "s.pdf");
  EXPECT_EQ(pr::load(CO, BANK).entries.size(), 2u);
}

TEST_F(PostedRegister, NothingToEnterTouchesNothing) {
  const std::vector<StatementTxn> one = {line(QDate(2024, 4, 1), "A", "0", "1.00")};
  pr::add(QString(), BANK, one, {"K1"}, "s.pdf");
  pr::add(CO, QString(), one, {"K1"}, "s.pdf");
  pr::add(CO, BANK, {}, {}, "s.pdf");
  pr::remove(QString(), BANK, {"K1"});
  pr::remove(CO, QString(), {"K1"});
  // An empty company, bank or list of lines has to return before the folder is made. This test
  // must not call pr::path earlier, since that would create the folder by itself.
  EXPECT_FALSE(QFileInfo::exists(posted()));
  // Lines and keys belong together by position, so one line with no key is refused instead of
  // being entered without one.
  EXPECT_THROW(pr::add(CO, BANK, one, {}, "s.pdf"), std::runtime_error);
}

TEST_F(PostedRegister, RemoveTakesKeysOutAndRewritesTheRest) {
  pr::add(CO, BANK, {line(QDate(2024, 4, 1), "A", "0", "1.00"), line(QDate(2024, 4, 2), "B", "0", "2.00")}, {"K1", "K2"},
          "s.pdf");
  const QByteArray before = read_file(pr::path(CO, BANK));
  // Taking out a key that is not there leaves the bytes as they were, and mixed with a real key,
  // as in the next call, it does not stop the real one from going.
  pr::remove(CO, BANK, {"NOT-THERE"});
  EXPECT_EQ(read_file(pr::path(CO, BANK)), before);
  pr::remove(CO, BANK, {"K1", "NOT-THERE"});
  EXPECT_EQ(pr::load(CO, BANK).entries.size(), 1u);
  pr::remove(CO, BANK, {"K2"});
  // Removing the last record leaves an empty object, not a deleted file.
  EXPECT_EQ(read_file(pr::path(CO, BANK)), QByteArray("{}"));
  // A removal for a register that does not exist yet writes an empty one.
  pr::remove(QStringLiteral("Other Co"), BANK, {"K9"});
  EXPECT_EQ(read_file(pr::path(QStringLiteral("Other Co"), BANK)), QByteArray("{}"));
}

TEST_F(PostedRegister, ByteOrderMarkIsAccepted) {
  // Three bytes of UTF-8 byte order mark come before the brace, as some editors add them. Neither
  // they nor a record with a single field count as damage.
  write_file(pr::path(CO, BANK), "\xEF\xBB\xBF{\n\"K1\": {\n\"when\": \"01-04-2024 10:00\"\n}\n}");
  const auto loaded = pr::load(CO, BANK);
  EXPECT_TRUE(loaded.set_aside.isEmpty());
  ASSERT_EQ(loaded.entries.size(), 1u);
  EXPECT_EQ(loaded.entries["K1"]["when"], "01-04-2024 10:00");
}

TEST_F(PostedRegister, MissingRegisterIsEmpty) {
  const auto loaded = pr::load(CO, BANK);
  // The result is an empty object and not null, so callers can loop over it or look up keys
  // without a special case.
  EXPECT_TRUE(loaded.entries.is_object());
  EXPECT_TRUE(loaded.entries.empty());
  EXPECT_TRUE(loaded.set_aside.isEmpty());
}

// A register that cannot be read is moved aside with its bytes intact, both
// when it is loaded and when an add meets it first, and is never overwritten.
TEST_F(PostedRegister, UnreadableRegisterIsSetAsideNotOverwritten) {
  // Four ways to be unreadable: text cut inside a record, valid JSON that is a list, valid JSON
  // that is a number, and bytes that are not UTF-8.
  const std::vector<QByteArray> bad = {"{\n\"K1\": {\n\"when\": \"01-04-20", "[1, 2]", "42", "\xff\xfe{}"};
  for (bool through_load : {true, false}) {
    for (const QByteArray& bytes : bad) {
      const QString file = pr::path(CO, BANK);
      // Each round starts without a register, so what the round before posted cannot mix with the
      // bytes planted now.
      QFile::remove(file);
      write_file(file, bytes);
      QString aside;
      if (through_load) {
        const auto loaded = pr::load(CO, BANK);
        EXPECT_TRUE(loaded.entries.empty());
        aside = loaded.set_aside;
        EXPECT_FALSE(aside.isEmpty());
        EXPECT_EQ(read_file(file), "{}") << "what could be read (nothing) is the register now";
      }
      // On the add path the moved file is found by comparing the folder before and after the call.
      // On the load path its name is already known from the result.
      const QStringList before = QDir(posted()).entryList(QDir::Files);
      pr::add(CO, BANK, {line(QDate(2024, 4, 1), "A", "0", "1.00")}, {"K2"}, "s.pdf");
      EXPECT_EQ(pr::load(CO, BANK).entries.size(), 1u);
      if (!through_load) {
        const QStringList after = QDir(posted()).entryList(QDir::Files);
        for (const QString& name : after)
          if (!before.contains(name) && name.contains(QStringLiteral(".unreadable-"))) aside = QDir(posted()).filePath(name);
      }
      ASSERT_FALSE(aside.isEmpty()) << bytes.toStdString();
      // The file set aside keeps the register's full name in front, so the user can see which
      // register it came from.
      EXPECT_TRUE(QFileInfo(aside).fileName().startsWith(QFileInfo(file).fileName() + ".unreadable-"));
      EXPECT_EQ(read_file(aside), bytes);
      QFile::remove(aside);
    }
  }
}

TEST_F(PostedRegister, FailedWriteIsReportedAndLeavesTheRegister) {
  pr::add(CO, BANK, {line(QDate(2024, 4, 1), "A", "0", "1.00")}, {"K1"}, "s.pdf");
  const QByteArray before = read_file(pr::path(CO, BANK));
  // A folder where the temporary file would go: nothing can be written beside the register.
  QDir(home).rename(QStringLiteral("posted"), QStringLiteral("posted-real"));
  // With a plain file in place of the "posted" folder, no file can be opened or created under that
  // path, while the real register waits untouched under its other name.
  write_file(posted(), "not a folder");
  try {
    pr::add(CO, BANK, {line(QDate(2024, 4, 2), "B", "0", "2.00")}, {"K2"}, "s.pdf");
    ADD_FAILURE() << "add did not fail";
  } catch (const std::runtime_error& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("could not be saved"))) << e.what();
  }
  // Removing has to report the failure as well: a caller told nothing would take K1 as released
  // while the register still holds it.
  EXPECT_THROW(pr::remove(CO, BANK, {"K1"}), std::runtime_error);
  QFile::remove(posted());
  QDir(home).rename(QStringLiteral("posted-real"), QStringLiteral("posted"));
  EXPECT_EQ(read_file(pr::path(CO, BANK)), before);
}

namespace {

// A register of three statements' lines, each record on its own lines as the
// register writes them, and the keys of its records in order.
QByteArray three_records() {
  // The braces in "may {x}.pdf" are there on purpose: a search for the end of a record that
  // counted braces inside quoted text would be led astray by names like this one.
  return "{\n\"K1\": {\n\"when\": \"01-04-2024 10:00\",\n\"file\": \"april.pdf\",\n\"date\": \"01-04-2024\",\n"
         "\"amount\": \"1.00\"\n},\n\"K2\": {\n\"when\": \"02-05-2024 10:00\",\n\"file\": \"may {x}.pdf\",\n"
         "\"date\": \"02-05-2024\",\n\"amount\": \"2.00\"\n},\n\"K3\": {\n\"when\": \"03-06-2024 10:00\",\n"
         "\"file\": \"june.pdf\",\n\"date\": \"03-06-2024\",\n\"amount\": \"3.00\"\n}\n}";
}

// The keys come out in file order, so comparing the lists checks the order of the records as well
// as their number.
std::vector<std::string> keys_of(const nlohmann::ordered_json& entries) {
  std::vector<std::string> out;
  for (const auto& [key, value] : entries.items()) out.push_back(key);
  return out;
}

}  // namespace

// Records are independent: damage costs the records it touches, no more.
TEST(PostedRegisterRecovery, EveryWellFormedRecordOfADamagedFileIsKept) {
  const QByteArray whole = three_records();
  struct Case {
    const char* name;
    QByteArray bytes;
    std::vector<std::string> kept;
  };
  QByteArray broken_second = whole;
  // Without its quotes the date is not valid JSON, so the text as a whole does not parse, yet only
  // K2 should be lost.
  broken_second.replace("\"date\": \"02-05-2024\",", "\"date\": 02-05-2024,");
  QByteArray edited = whole;
  edited.replace("},\n\"K2\"", "}\n\"K2\"");  // a comma lost by hand
  QByteArray wrong_type = whole;
  // Here the record still parses, but its amount is a number where the register writes text, and
  // that alone costs K2 its place.
  wrong_type.replace("\"amount\": \"2.00\"", "\"amount\": 2.00");
  // Junk with zero bytes is given with its length, 9 and 8, because a plain C string would end at
  // the first zero and add nothing.
  const std::vector<Case> cases = {
      {"cut in the third record", whole.left(whole.indexOf("\"K3\"") + 20), {"K1", "K2"}},
      {"a value without its quotes", broken_second, {"K1", "K3"}},
      {"a comma lost between records", edited, {"K1", "K2", "K3"}},
      {"junk after the end", whole + QByteArray("\0\0garbage", 9), {"K1", "K2", "K3"}},
      {"junk before the start", "\xff\xfe\"x" + whole, {"K1", "K2", "K3"}},
      {"a record of another type", wrong_type + QByteArray("\0garbage", 8), {"K1", "K3"}},
      {"an array", "[1, 2]", {}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto entries = pr::recover(c.bytes);
    EXPECT_EQ(keys_of(entries), c.kept);
    // Where K2 survives, its file name must have come through with the braces in it, which shows
    // that the record was not cut at the inner one.
    if (entries.contains("K2")) {
      EXPECT_EQ(entries["K2"]["file"], "may {x}.pdf");
    }
  }
}

TEST_F(PostedRegister, ADamagedRegisterKeepsItsReadableRecordsAndSaysWhereTheFileWent) {
  const QString file = pr::path(CO, BANK);
  // Twenty bytes counted from the key of the third record end inside its time, after "03-. K1 and
  // K2 are complete in front of the cut, and K3 cannot be recovered.
  const QByteArray bytes = three_records().left(three_records().indexOf("\"K3\"") + 20);
  write_file(file, bytes);
  const auto loaded = pr::load(CO, BANK);
  EXPECT_TRUE(loaded.damaged);
  EXPECT_EQ(keys_of(loaded.entries), (std::vector<std::string>{"K1", "K2"}));
  ASSERT_FALSE(loaded.set_aside.isEmpty());
  EXPECT_EQ(read_file(loaded.set_aside), bytes);
  // Three results have to agree: damage was found, the file has been moved, and no failure came up
  // while doing so. The message to the user is built from them.
  EXPECT_TRUE(loaded.failure.isEmpty()) << loaded.failure.toStdString();
  const QString told = pr::damage_text(loaded);
  EXPECT_TRUE(told.contains(QStringLiteral("2 posted line(s) could still be read"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(loaded.set_aside))) << told.toStdString();
  // The kept records are the register now, and later postings add to them.
  const auto again = pr::load(CO, BANK);
  // The first load has already written the kept records back, so damage is reported once and not
  // at every later load.
  EXPECT_FALSE(again.damaged);
  EXPECT_TRUE(pr::damage_text(again).isEmpty());
  pr::add(CO, BANK, {line(QDate(2024, 7, 1), "D", "0", "4.00")}, {"K4"}, "july.pdf");
  // K3 is gone from the register for good; what is left of it stays in the file set aside.
  EXPECT_EQ(keys_of(pr::load(CO, BANK).entries), (std::vector<std::string>{"K1", "K2", "K4"}));
}

// A register that reads as JSON but holds a record of another type (a text,
// a number, a list, a field that is no text) was not written by Korvane: it
// is damaged like one cut short. The file is set aside as it is, its
// records go on without those, and the user is told, whether a showing or
// a posting meets it first.
TEST_F(PostedRegister, ARecordOfAnotherTypeIsDamageSetAsideAndTold) {
  // A sound record need not have all four fields; this one has two. It is a field or record of the
  // wrong type that counts as damage.
  const QByteArray sound = "{\"when\": \"01-04-2024 10:00\", \"file\": \"april.pdf\"}";
  const std::vector<QByteArray> others = {"\"posted\"", "1", "null", "[\"01-04-2024\"]", "{\"when\": 5}",
                                          "{\"file\": \"a.pdf\", \"amount\": 1.00}"};
  for (const bool through_load : {true, false}) {
    for (const QByteArray& other : others) {
      SCOPED_TRACE((through_load ? "load: " : "add: ") + other.toStdString());
      const QString file = pr::path(CO, BANK);
      // The odd record sits between two sound ones, so the test would notice if reading stopped at
      // the damage and dropped K3.
      const QByteArray bytes = "{\"K1\": " + sound + ", \"K2\": " + other + ", \"K3\": " + sound + "}";
      write_file(file, bytes);
      QString aside;
      if (through_load) {
        const auto loaded = pr::load(CO, BANK);
        EXPECT_TRUE(loaded.damaged);
        EXPECT_EQ(keys_of(loaded.entries), (std::vector<std::string>{"K1", "K3"}));
        aside = loaded.set_aside;
        EXPECT_TRUE(pr::damage_text(loaded).contains(QStringLiteral("2 posted line(s) could still be read")))
            << pr::damage_text(loaded).toStdString();
        EXPECT_TRUE(pr::damage_text(loaded).contains(QDir::toNativeSeparators(aside)));
      } else {
        // An add answers with the path of the file it set aside, or with an empty text when the
        // register was in order, so a posting can warn the user without loading again.
        aside = pr::add(CO, BANK, {line(QDate(2024, 4, 4), "D", "0", "4.00")}, {"K4"}, "s.pdf");
      }
      ASSERT_FALSE(aside.isEmpty());
      EXPECT_EQ(read_file(aside), bytes);
      QFile::remove(aside);
      const auto again = pr::load(CO, BANK);
      EXPECT_FALSE(again.damaged);
      // The add path has one more record, because the posting that met the damage still went
      // through with K4.
      const std::vector<std::string> kept = through_load ? std::vector<std::string>{"K1", "K3"}
                                                         : std::vector<std::string>{"K1", "K3", "K4"};
      EXPECT_EQ(keys_of(again.entries), kept);
    }
  }
}

// Damaged between opening a statement and posting it: the posting keeps the
// earlier statements' records and says where the damaged file went.
TEST_F(PostedRegister, AnAddThatMeetsADamagedRegisterKeepsTheEarlierRecords) {
  const QString file = pr::path(CO, BANK);
  QByteArray bytes = three_records();
  bytes.replace("\"date\": \"02-05-2024\",", "\"date\": 02-05-2024,");
  write_file(file, bytes);
  const QString aside = pr::add(CO, BANK, {line(QDate(2024, 7, 1), "D", "0", "4.00")}, {"K4"}, "july.pdf");
  ASSERT_FALSE(aside.isEmpty());
  EXPECT_EQ(read_file(aside), bytes);
  EXPECT_EQ(keys_of(pr::load(CO, BANK).entries), (std::vector<std::string>{"K1", "K3", "K4"}));
  // The add before has repaired the file, so this one finds nothing to set aside and answers with
  // an empty path.
  EXPECT_TRUE(pr::add(CO, BANK, {line(QDate(2024, 7, 2), "E", "0", "5.00")}, {"K5"}, "july.pdf").isEmpty());

  // K5 is complete with one field, while the list opened for K6 is never closed, so one record can
  // be kept.
  write_file(file, "{\"K5\": {\"when\": \"x\"}, \"K6\": [");
  // K1 is not in this register, yet the call still moves the damaged file aside and keeps K5: the
  // repair comes with reading and does not depend on a key being found.
  const QString aside2 = pr::remove(CO, BANK, {"K1"});
  EXPECT_FALSE(aside2.isEmpty());
  EXPECT_EQ(keys_of(pr::load(CO, BANK).entries), (std::vector<std::string>{"K5"}));
}

// The folder cannot take a renamed file: the damaged register stays as it is,
// its readable records still count, and the user is told; nothing overwrites it.
TEST_F(PostedRegister, ADamagedRegisterThatCannotBeMovedIsLeftAndReported) {
  const QString file = pr::path(CO, BANK);
  const QByteArray bytes = three_records().left(three_records().indexOf("\"K3\"") + 20);
  write_file(file, bytes);
  // The folder is held unchangeable until thaw is called, so the damaged file can be read but
  // neither renamed nor replaced. Where that cannot be arranged, the test is skipped, since the
  // move would simply succeed.
  test_support::FrozenFolder frozen(posted());
  if (!frozen.frozen()) GTEST_SKIP() << "this file system cannot keep a folder from changing";
  const auto loaded = pr::load(CO, BANK);
  EXPECT_TRUE(loaded.damaged);
  // Damage without a path is how a caller learns that the file is still in its old place; the
  // message then names the register itself.
  EXPECT_TRUE(loaded.set_aside.isEmpty());
  EXPECT_EQ(keys_of(loaded.entries), (std::vector<std::string>{"K1", "K2"}));
  const QString told = pr::damage_text(loaded);
  EXPECT_TRUE(told.contains(QStringLiteral("could not be moved aside"))) << told.toStdString();
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(file))) << told.toStdString();
  // Loading may still show what can be read, but posting has to refuse: writing K4 now would
  // overwrite the one copy of the damaged bytes.
  EXPECT_THROW(pr::add(CO, BANK, {line(QDate(2024, 7, 1), "D", "0", "4.00")}, {"K4"}, "july.pdf"), std::runtime_error);
  frozen.thaw();
  // Neither the load nor the refused posting has changed a byte, so nothing is lost by trying
  // again once the folder accepts changes.
  EXPECT_EQ(read_file(file), bytes);

  // Once it can be moved, the next posting moves it and says so.
  const QString aside = pr::add(CO, BANK, {line(QDate(2024, 7, 1), "D", "0", "4.00")}, {"K4"}, "july.pdf");
  EXPECT_EQ(read_file(aside), bytes);
  EXPECT_EQ(keys_of(pr::load(CO, BANK).entries), (std::vector<std::string>{"K1", "K2", "K4"}));
}

// Two windows, or a window and another program on the same data folder,
// entering and releasing lines at the same moment: every change is kept.
TEST_F(PostedRegister, ManyWritersAtOnceKeepEveryChange) {
  // Three programs enter 50 lines each and three threads enter 50 and release 10 each, so 3 x 50 +
  // 3 x 40 = 270 records must be left.
  constexpr int PER_WRITER = 50, RELEASED = 10;
  std::vector<std::unique_ptr<QProcess>> programs;
  for (int n = 0; n < 3; ++n)
    programs.push_back(test_support::start_second(
        {QStringLiteral("add"), CO, BANK, QStringLiteral("P%1-").arg(n), QString::number(PER_WRITER)}));
  // The threads share the list of failures, so each one adds to it under this mutex.
  std::mutex failures_mutex;
  QStringList failures;
  std::vector<std::thread> threads;
  for (int n = 0; n < 3; ++n)
    threads.emplace_back([&, n] {
      const QString prefix = QStringLiteral("T%1-").arg(n);
      // An exception that left a thread would end the whole test program, so it is noted here and
      // checked after all threads have joined.
      try {
        for (int i = 0; i < PER_WRITER; ++i)
          pr::add(CO, BANK, {line(QDate(2024, 4, 1).addDays(i), "W", "0", "1.00")}, {prefix + QString::number(i)},
                  "t.pdf");
        // Each thread releases only keys it has entered itself, so the expected result is the same
        // however the writers take turns.
        for (int i = 0; i < RELEASED; ++i) pr::remove(CO, BANK, {prefix + QString::number(i)});
      } catch (const std::exception& e) {
        std::lock_guard hold(failures_mutex);
        failures << QString::fromUtf8(e.what());
      }
    });
  for (auto& t : threads) t.join();
  // The other programs must have ended as well before the register is read, or some of their lines
  // might not have been entered yet.
  for (auto& p : programs) test_support::finished(*p);
  EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();

  std::set<std::string> expected;
  for (int n = 0; n < 3; ++n)
    for (int i = 0; i < PER_WRITER; ++i) {
      expected.insert(QStringLiteral("P%1-%2").arg(n).arg(i).toStdString());
      if (i >= RELEASED) expected.insert(QStringLiteral("T%1-%2").arg(n).arg(i).toStdString());
    }
  const auto loaded = pr::load(CO, BANK);
  EXPECT_FALSE(loaded.damaged);
  const auto keys = keys_of(loaded.entries);
  // Comparing sets finds a lost or a foreign key; the size check after it would also catch a key
  // that is in the register twice.
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expected);
  EXPECT_EQ(keys.size(), expected.size());
}

// A writer of the register killed while it held the lock, or the lock file it
// left (empty, or naming another computer), never keeps a later change out:
// the lines are entered and released at once, every record in the register.
TEST_F(PostedRegister, ADeadWriterNeverKeepsAChangeOut) {
  // The lock lies beside the register under the same name: the five characters of ".json" are cut
  // off and ".lock" is put in their place.
  const QString lock = pr::path(CO, BANK).chopped(5) + QStringLiteral(".lock");
  struct Case {
    const char* name;
    std::optional<QByteArray> left;  // none: a writer killed holding it
  };
  const Case cases[] = {{"killed holding it", std::nullopt},
                        {"empty", QByteArray()},
                        {"another computer's", QByteArray("4242\nKorvane\nACCOUNTS-PC-2\n")}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.left) {
      write_file(lock, *c.left);
    } else {
      // A second program takes the lock and is killed, which gives it no chance to tidy up.
      // Waiting for its end makes sure that the change below meets a dead holder and not one still
      // on its way out.
      auto writer = test_support::holding(lock, 0);
      writer->kill();
      ASSERT_TRUE(writer->waitForFinished(10000));
    }
    // The counter gives each case its own key and day, K1 to K3 on 1 to 3 April, so a case that
    // was kept out shows up as a gap in the final list.
    const QString key = QStringLiteral("K%1").arg(++n);
    // Two lines go in and the second is taken out again, so both an add and a remove have to get
    // past whatever was left of the lock.
    pr::add(CO, BANK, {line(QDate(2024, 4, n), "A", "0", "1.00"), line(QDate(2024, 4, n), "B", "0", "2.00")},
            {key, key + u'b'}, "s.pdf");
    pr::remove(CO, BANK, {key + u'b'});
  }
  EXPECT_EQ(keys_of(pr::load(CO, BANK).entries), (std::vector<std::string>{"K1", "K2", "K3"}));
}

// While a living program changes the register, a change kept out too long
// says so: it names the register, the program and the lock file.
TEST_F(PostedRegister, AChangeKeptOutNamesTheProgramAndTheLockFile) {
  pr::add(CO, BANK, {line(QDate(2024, 4, 1), "A", "0", "1.00")}, {"K1"}, "s.pdf");
  const QString lock = pr::path(CO, BANK).chopped(5) + QStringLiteral(".lock");
  // The holder stays alive for the whole attempt, unlike the killed writer in the test before, so
  // this time the lock must be respected.
  auto writer = test_support::holding(lock, 0);
  try {
    pr::remove(CO, BANK, {"K1"});
    ADD_FAILURE() << "the change was not kept out";
  } catch (const std::runtime_error& e) {
    // The whole message is compared, with the process number taken from the running holder. Both
    // paths are filled in by one arg call, so the text of the first is not searched for the
    // second's place; the later calls fill %3 and then %4.
    EXPECT_EQ(QString::fromUtf8(e.what()),
              QStringLiteral("The register of posted lines %1 is being changed by another program: the lock file %2 "
                             "is held; the file says by second_korvane (process %3) of the user %4 on this computer.")
                  .arg(QDir::toNativeSeparators(pr::path(CO, BANK)), QDir::toNativeSeparators(lock))
                  .arg(writer->processId())
                  .arg(zel::winproc::user_name()));
  }
  writer->kill();
  ASSERT_TRUE(writer->waitForFinished(10000));
  // K1 is still there: the removal that was kept out has changed nothing, so the caller can try it
  // again.
  EXPECT_EQ(keys_of(pr::load(CO, BANK).entries), (std::vector<std::string>{"K1"}));
}
