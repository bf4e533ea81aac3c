/*
 * Runs hand-built Tally replies and small group trees through the readers for bills, ledger groups
 * and vouchers. Helpers build the bill rows, exact decimals and name maps that the cases compare
 * against or feed in. Many inputs are uneven, with blank names, control characters or mismatched
 * tags, and the tests pin what is dropped, what is left empty and what is still counted.
 */
#include <gtest/gtest.h>

#include "zel/tally/bill_rows.h"
#include "zel/tally/ledger_tree.h"
#include "zel/tally/party_bills.h"
#include "zel/tally/tables.h"
#include "zel/tally/voucher_summary.h"

using namespace zel::tally;
using zel::Decimal;

namespace {

// Gives an optional so that it compares directly with the parsed amounts, where a missing one is
// nullopt.
std::optional<Decimal> dec(const char16_t* text) { return Decimal::from_text(QStringView(text)); }

// The five-argument arg() fills all places in one pass, so a percent sign and digit inside a value
// would not be taken for a place.
QString row(const QString& name, const QString& date, const QString& pending, const QString& overdue,
            const QString& party = QStringLiteral("Acme")) {
  return QStringLiteral("<ZELBILL><NAME>%1</NAME><BILLDATE>%2</BILLDATE><PENDING>%3</PENDING><ORIGINAL>-10</ORIGINAL>"
                        "<OVERDUE>%4</OVERDUE><PARTY>%5</PARTY></ZELBILL>")
      .arg(name, date, pending, overdue, party);
}

NameMap map_of(std::initializer_list<std::pair<const char*, const char*>> entries) {
  NameMap m;
  for (const auto& [k, v] : entries) m.set(QString::fromUtf8(k), QString::fromUtf8(v));
  return m;
}

}  // namespace

TEST(ParseBillRows, ReadsEveryField) {
  const QString reply = QStringLiteral("<ZELBILLS>") + row(QStringLiteral(" INV &amp; 1 "), QStringLiteral("2024-03-01"),
                                                           QStringLiteral("(-)1,500.00"), QStringLiteral("12 Days")) +
                        row(QString(), QStringLiteral("2024-03-01"), QStringLiteral("1"), QStringLiteral("1")) +
                        row(QStringLiteral("INV-2"), QStringLiteral("5-Apr-2024"), QString(), QStringLiteral("12.7")) +
                        row(QStringLiteral("INV-3"), QStringLiteral("someday"), QStringLiteral("20 Cr"), QStringLiteral("-3")) +
                        QStringLiteral("</ZELBILLS>");
  const auto rows = parse_bill_rows(reply);
  // The second row has no name and is dropped, so rows[1] is INV-2 and rows[2] is INV-3.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].name, QStringLiteral("INV & 1"));
  EXPECT_EQ(rows[0].date, QDate(2024, 3, 1));
  EXPECT_EQ(rows[0].pending, dec(u"-1500.00"));
  EXPECT_EQ(rows[0].original, dec(u"-10"));
  EXPECT_EQ(rows[0].overdue, 12);
  EXPECT_EQ(rows[0].party, QStringLiteral("Acme"));
  EXPECT_EQ(rows[1].date, QDate(2024, 4, 5));
  EXPECT_EQ(rows[1].pending, std::nullopt);
  EXPECT_EQ(rows[1].overdue, 12);
  EXPECT_EQ(rows[2].date, std::nullopt);
  EXPECT_EQ(rows[2].pending, dec(u"20"));
  EXPECT_EQ(rows[2].overdue, 0);
  // The wrapper's name begins with the row's name and must not count as a row.
  EXPECT_TRUE(parse_bill_rows(QStringLiteral("<ZELBILLS></ZELBILLS>")).empty());
  EXPECT_TRUE(parse_bill_rows(QStringLiteral("<ZELBILL ATTR=\"1\"><NAME>x</NAME></ZELBILL>")).empty());
}

TEST(ParseBillRows, OverdueDays) {
  // The leading number counts and its fraction is cut off, not rounded: 12.7 gives 12. Negative,
  // empty and unreadable texts give 0.
  const std::pair<const char*, int> cases[] = {{"12 Days", 12}, {"12.7", 12}, {"-3", 0}, {"(-)3", 0}, {"", 0}, {"abc", 0}};
  for (const auto& [text, days] : cases) {
    const auto rows = parse_bill_rows(row(QStringLiteral("B"), QString(), QStringLiteral("1"), QString::fromUtf8(text)));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].overdue, days) << text;
  }
}

TEST(BillAmount, ReadsTallysAmountForms) {
  EXPECT_EQ(bill_amount(QStringLiteral("1,234.50")), dec(u"1234.50"));
  EXPECT_EQ(bill_amount(QStringLiteral("(-)1,234.50")), dec(u"-1234.50"));
  EXPECT_EQ(bill_amount(QStringLiteral("-1234.50")), dec(u"-1234.50"));
  // The suffix does not decide the sign: 1234.50 Dr stays positive, as 20 Cr does in the rows
  // above. A leading minus or (-) is what makes an amount negative.
  EXPECT_EQ(bill_amount(QStringLiteral("1234.50 Dr")), dec(u"1234.50"));
  EXPECT_EQ(bill_amount(QString()), std::nullopt);
  EXPECT_EQ(bill_amount(std::nullopt), std::nullopt);
  EXPECT_EQ(bill_amount(QStringLiteral("abc")), std::nullopt);
}

TEST(LedgersUnder, WalksUpTheGroupTree) {
  // The two loop groups are each other's parent, so the walk up needs a bound to end at all.
  const NameMap groups = map_of({{"Current Accounts", "Bank Accounts"},
                                 {"Branch A", "Current Accounts"},
                                 {"Desk 1", "Branch A"},
                                 {"Loop A", "Loop B"},
                                 {"Loop B", "Loop A"}});
  const NameMap ledgers = map_of({{"hdfc", " BANK accounts "},
                                  {"Deep", "Desk 1"},
                                  {"HDFC", "Current Accounts"},
                                  {"Looping", "Loop A"},
                                  {"Orphan", ""},
                                  {"Charges", "Indirect Expenses"}});
  // hdfc matches although its parent has other case and outer blanks, and it stays apart from
  // HDFC. Deep climbs through Desk 1, Branch A and Current Accounts. The order is not that of
  // adding: hdfc went in first and is expected last.
  EXPECT_EQ(ledgers_under(ledgers, groups, BANK_GROUPS),
            (QStringList{QStringLiteral("Deep"), QStringLiteral("HDFC"), QStringLiteral("hdfc")}));

  // 15 groups above the ledger's own group are looked at, not 16.
  NameMap chain;
  for (int i = 0; i < 16; ++i) chain.set(QStringLiteral("G%1").arg(i), QStringLiteral("G%1").arg(i + 1));
  // Replaces the parent G16 that the loop gave G15. From G1 the groups above are G2 to G15, which
  // is 14, and Bank Accounts as the 15th; from G0 it would be the 16th and is out of reach.
  chain.set(QStringLiteral("G15"), QStringLiteral("Bank Accounts"));
  EXPECT_EQ(ledgers_under(map_of({{"Near", "G1"}, {"Far", "G0"}}), chain, BANK_GROUPS), QStringList{QStringLiteral("Near")});
}

TEST(DescribeVouchers, CountsVouchersAndRanksLedgers) {
  const auto voucher = [](const QString& a, const QString& b) {
    return QStringLiteral("<VOUCHER><ALLLEDGERENTRIES.LIST><LEDGERNAME>%1</LEDGERNAME></ALLLEDGERENTRIES.LIST>"
                          "<LEDGERENTRIES.LIST><LEDGERNAME>%2</LEDGERNAME></LEDGERENTRIES.LIST></VOUCHER>")
        .arg(a, b);
  };
  const QString reply = voucher(QStringLiteral("Sales"), QStringLiteral("Bank")) +
                        voucher(QStringLiteral("Rent&#4;"), QStringLiteral("Bank")) +
                        QStringLiteral("<VOUCHER><ISCANCELLED>Yes</ISCANCELLED></VOUCHER>");
  const auto [count, names] = describe_vouchers(reply);
  // The cancelled voucher counts too, though it has no ledger lines.
  EXPECT_EQ(count, 3);
  // Bank appears twice and leads. Sales and Rent appear once each and keep the order they were met
  // in, not the alphabet's; the control character reference after Rent is gone.
  EXPECT_EQ(names, (QStringList{QStringLiteral("Bank"), QStringLiteral("Sales"), QStringLiteral("Rent")}));
  EXPECT_EQ(describe_vouchers(reply, 2).second, (QStringList{QStringLiteral("Bank"), QStringLiteral("Sales")}));
  EXPECT_EQ(describe_vouchers(QStringLiteral("<RESPONSE/>")), (std::pair<int, QStringList>{0, {}}));
}

TEST(UnreadableVouchers, CountsVouchersNotClosedAsTheyWereOpened) {
  const QString lines = QStringLiteral("<ALLLEDGERENTRIES.LIST><LEDGERNAME>Bank</LEDGERNAME></ALLLEDGERENTRIES.LIST>"
                                       "<LEDGERENTRIES.LIST><LEDGERNAME>Sales</LEDGERNAME></LEDGERENTRIES.LIST>");
  const QString whole = QStringLiteral("<VOUCHER VCHTYPE=\"Receipt\">") + lines + QStringLiteral("</VOUCHER>");
  // The number counts vouchers, and it is stricter than XML: the CDATA case and the end tag with a
  // blank are well-formed, yet each counts as one. A VOUCHER element holding just a number or a
  // blank adds nothing.
  const struct {
    const char* name;
    QString reply;
    int broken;
  } cases[] = {
      {"whole vouchers, the company's count, an empty voucher", whole + whole +
           QStringLiteral("<COMPANY><VOUCHER>0</VOUCHER></COMPANY><VOUCHER> </VOUCHER>"), 0},
      {"vouchers without ledger lines", QStringLiteral("<VOUCHER><DATE>20240601</DATE></VOUCHER>"), 0},
      {"a voucher's end tag missing", QStringLiteral("<VOUCHER>") + lines + whole, 1},
      {"an end tag without its voucher, as CDATA leaves",
       QStringLiteral("<VOUCHER><NARRATION><![CDATA[x</VOUCHER>]]></NARRATION>") + lines + QStringLiteral("</VOUCHER>"),
       1},
      {"a ledger line closed by the other list's end tag",
       whole + QStringLiteral("<VOUCHER><ALLLEDGERENTRIES.LIST><LEDGERNAME>Bank</LEDGERNAME></LEDGERENTRIES.LIST>"
                              "</VOUCHER>"),
       1},
      {"an end tag with a blank", QStringLiteral("<VOUCHER>") + lines + QStringLiteral("</VOUCHER >"), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(unreadable_vouchers(c.reply), c.broken) << c.name;
}
