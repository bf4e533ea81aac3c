// The XML stage: which rows reach which import file, and its notices.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "pipeline_fixtures.h"
#include "tests/support/fake_tally.h"
#include "tests/support/fake_tally_xml.h"
#include "zel/pipeline/import_files.h"
#include "zel/tally/bankers_date.h"
#include "zel/tally/daybook.h"
#include "zel/tally/imports.h"

using namespace pipeline_fixtures;
using zel::pipeline::build_xml;
using zel::pipeline::Session;
namespace rc = zel::reconcile;

namespace {

// The statement lines here share this date, which is also the bank date expected in the alteration
// for matched entries.
const QDate D(2024, 4, 5);

QString read_text(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Book entries of the sample company's bank ledger, with their voucher texts:
// a receipt with two bank allocations, a payment with one, a payment without any.
std::vector<std::shared_ptr<zel::models::BookEntry>> sample_entries() {
  // The sample vouchers go through Day Book XML and the real parser, so the entries carry the
  // voucher text that a bank date alteration is built from. Entries made by hand lack it.
  const auto acme = test_support::sample_scenario().companies[0];
  const QByteArray xml = test_support::daybook_xml(acme.vouchers, acme.name, true, true, false);
  return zel::tally::parse_bank_entries(QString::fromUtf8(xml), QStringLiteral("HDFC Bank"));
}

// Each test has its own temporary folder, removed afterwards, which it passes to the session as
// output folder. build_xml() writes there, returns the pieces it built, and leaves the written
// paths in s.files and its notices in s.problems.
class XmlStage : public ::testing::Test {
 protected:
  QTemporaryDir dir;
};

TEST_F(XmlStage, NothingToDoWritesNothing) {
  // Each row fails one condition: the first is a new voucher without a ledger, the second has a
  // ledger but is still under review.
  Session s = session({row(line(1, D, "A", "0", "10"), rc::NEW_VOUCHER, ""), row(line(2, D, "B", "5", "0"), rc::REVIEW, "Rent")},
                      dir.path());
  const auto pieces = build_xml(s);
  EXPECT_TRUE(pieces.alters.isEmpty());
  EXPECT_TRUE(pieces.vouchers.isEmpty());
  EXPECT_TRUE(pieces.missing.empty());
  EXPECT_TRUE(pieces.to_post.empty());
  EXPECT_TRUE(s.files.isEmpty());
  EXPECT_TRUE(s.problems.isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(XmlStage, OnlyPostableWantedReadLinesBecomeVouchers) {
  // The origin marks this line as a placeholder for one that was not read. It makes no voucher
  // even though its number is in s.only below.
  auto gap = line(200003, D, "MISSING LINE", "0", "70");
  gap->origin = QStringLiteral("gap");
  Session s = session({
                          row(line(1, D, "KEPT", "0", "10"), rc::NEW_VOUCHER, "Consulting"),
                          row(line(2, D, "POST OFF", "0", "20"), rc::NEW_VOUCHER, "Travel"),
                          row(line(3, D, "EXCLUDED", "30", "0"), rc::NEW_VOUCHER, "Printing"),
                          row(line(4, D, "NOT IN ONLY", "40", "0"), rc::NEW_VOUCHER, "Postage"),
                          row(gap, rc::NEW_VOUCHER, "Gap Ledger"),
                          row(line(5, D, "SAME LEDGER", "0", "50"), rc::NEW_VOUCHER, "Consulting", "Income"),
                      },
                      dir.path());
  s.cfg["tally"]["company"] = "Acme & Co";
  s.recon->matches[1].post = false;
  s.excluded = {3};
  s.only = std::set<int>{1, 3, 5, 200003};
  const auto pieces = build_xml(s);

  ASSERT_EQ(pieces.to_post.size(), 2u);
  EXPECT_EQ(pieces.to_post[0], &s.recon->matches[0]) << "the session's own rows";
  EXPECT_EQ(pieces.to_post[1], &s.recon->matches[5]);
  EXPECT_EQ(pieces.vouchers[0], zel::tally::new_voucher_xml(*s.recon->matches[0].txn, QStringLiteral("HDFC Bank"),
                                                            QStringLiteral("Consulting"), QStringLiteral("Receipt")));
  const std::vector<std::pair<QString, QString>> missing(pieces.missing.begin(), pieces.missing.end());
  // Consulting is used by two rows, first without a group and then with Income, and comes out once
  // with Income. Gap Ledger has no group and falls back to Suspense A/c. The ledgers of the
  // dropped rows do not appear.
  const std::vector<std::pair<QString, QString>> expected = {{"Consulting", "Income"}, {"Gap Ledger", "Suspense A/c"}};
  EXPECT_EQ(missing, expected) << "the placeholder's ledger still counts as missing";
  EXPECT_EQ(pieces.company, QStringLiteral("Acme & Co"));

  const QString ledgers = QDir(dir.path()).filePath(QStringLiteral("01_new_ledgers.xml"));
  const QString vouchers = QDir(dir.path()).filePath(QStringLiteral("02_new_vouchers.xml"));
  // Ledgers come before vouchers, in the list and in the file numbers, because Tally needs a
  // ledger to exist before a voucher can use it.
  EXPECT_EQ(s.files, QStringList({ledgers, vouchers}));
  EXPECT_EQ(read_text(vouchers), zel::tally::wrap_messages(QStringLiteral("Acme & Co"), pieces.vouchers));
  EXPECT_EQ(read_text(ledgers), zel::pipeline::ledgers_envelope(pieces));
  // The ledger file is compared a second time with an envelope spelled out here, so that a mistake
  // inside ledgers_envelope() would not go unnoticed.
  EXPECT_EQ(read_text(ledgers),
            zel::tally::wrap_messages(QStringLiteral("Acme & Co"),
                                      {zel::tally::new_ledger_xml(QStringLiteral("Consulting"), QStringLiteral("Income")),
                                       zel::tally::new_ledger_xml(QStringLiteral("Gap Ledger"),
                                                                  QStringLiteral("Suspense A/c"))},
                                      QStringLiteral("All Masters")));
}

TEST_F(XmlStage, MatchedLinesGetBankDatesOrAreLeftForManualTicking) {
  const auto entries = sample_entries();
  ASSERT_EQ(entries.size(), 4u);
  Session s = session({
                          row(line(1, D, "CHQ 100201", "0", "10000.00"), rc::MATCHED),
                          row(line(2, D, "CHQ 100202", "0", "5000.00"), rc::MATCHED),
                          row(line(3, D, "RENT", "25000.00", "0"), rc::PROBABLE),
                          row(line(4, D, "CHARGES", "118.00", "0"), rc::MATCHED),
                          row(line(5, D, "ALREADY", "1.00", "0"), rc::ALREADY_RECONCILED),
                      },
                      dir.path());
  // Entries pair with rows by position: 0 and 1 are the two allocations of the receipt, 2 is the
  // payment with one allocation and 3 the payment without any. The fifth row gets no entry.
  for (int i = 0; i < 4; ++i) s.recon->matches[i].entry = entries[i];
  // An empty company name counts as none: pieces.company stays unset and the file has no
  // SVCURRENTCOMPANY element.
  s.cfg["tally"]["company"] = "";
  s.books = QStringLiteral("DayBook.XML");
  const auto pieces = build_xml(s);

  // The two cheques are two allocations of one voucher: one alteration sets both.
  ASSERT_EQ(pieces.alters.size(), 1);
  // The bank date is the date of the statement line. The probable match has an allocation too but
  // gets no alteration, since only matched rows are written back.
  EXPECT_EQ(pieces.alters[0], *zel::tally::set_bankers_dates_xml({{entries[0].get(), D}, {entries[1].get(), D}}));
  EXPECT_FALSE(pieces.company.has_value());
  const QString dates = QDir(dir.path()).filePath(QStringLiteral("03_set_bank_dates.xml"));
  EXPECT_EQ(s.files, QStringList{dates});
  EXPECT_FALSE(read_text(dates).contains(QStringLiteral("SVCURRENTCOMPANY")));
  EXPECT_EQ(s.problems,
            QStringList{QStringLiteral("1 matched entries have no bank allocation in Tally - tick their bank date "
                                       "manually in the KVS screen (listed in the report).")})
      << "the probable match is not counted; a Day Book file gives no spreadsheet notice";
}

TEST_F(XmlStage, SpreadsheetBooksCannotCarryBankDates) {
  Session s = session({row(line(1, D, "A", "0", "1.00"), rc::MATCHED), row(line(2, D, "B", "0", "2.00"), rc::MATCHED),
                       row(line(3, D, "C", "0", "3.00"), rc::MATCHED)},
                      dir.path());
  // These entries have a date but no voucher text or allocation, as rows of a spreadsheet would.
  for (auto& m : s.recon->matches) {
    m.entry = std::make_shared<zel::models::BookEntry>();
    m.entry->date = D;
  }
  // The file extension decides whether the second notice is given. The first depends only on the
  // matched entries that lack an allocation, here three.
  s.books = QStringLiteral("ledger.xlsx");
  build_xml(s);
  EXPECT_TRUE(s.files.isEmpty());
  EXPECT_EQ(s.problems,
            QStringList({QStringLiteral("3 matched entries have no bank allocation in Tally - tick their bank date "
                                        "manually in the KVS screen (listed in the report)."),
                         QStringLiteral("Book entries came from Excel/CSV - bank dates can only be written back when "
                                        "using live Tally or a Day Book XML export.")}));
}

TEST_F(XmlStage, ALaterCallListsOnlyWhatItWrote) {
  Session s = session({row(line(1, D, "A", "0", "10"), rc::NEW_VOUCHER, "Sales")}, dir.path());
  s.ledgers = zel::tally::NameMap();
  // Sales is known to the session, so it is not missing and no ledger file is written, unlike in
  // the tests that leave s.ledgers unset.
  s.ledgers->set(QStringLiteral("Sales"), QStringLiteral("Sales Accounts"));
  build_xml(s);
  const QString vouchers = QDir(dir.path()).filePath(QStringLiteral("02_new_vouchers.xml"));
  EXPECT_EQ(s.files, QStringList{vouchers});
  s.recon->matches[0].post = false;
  // The second call starts s.files afresh and deletes nothing from disk. To learn what the last
  // run produced, read s.files and not the folder.
  build_xml(s);
  EXPECT_TRUE(s.files.isEmpty());
  EXPECT_TRUE(QFile::exists(vouchers)) << "an old file stays";
}

TEST_F(XmlStage, UnwritableFolderFailsTheStage) {
  QFile blocker(dir.filePath(QStringLiteral("file")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The output folder is the path of an ordinary file, so nothing can be created below it,
  // whatever rights the user running the test has.
  Session s = session({row(line(1, D, "A", "0", "10"), rc::NEW_VOUCHER, "Sales")}, dir.filePath(QStringLiteral("file")));
  // Only the fact that an exception leaves build_xml() is fixed here, not its type.
  EXPECT_ANY_THROW(build_xml(s));
}

}  // namespace
