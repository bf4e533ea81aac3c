// Setting one bank allocation's banker's date on a voucher as Tally exported it.
#include <gtest/gtest.h>

#include "zel/tally/bankers_date.h"

using namespace zel::tally;
using zel::models::BookEntry;

namespace {

BookEntry entry(const QString& raw_xml) {
  BookEntry e;
  e.raw_xml = raw_xml;
  return e;
}

const QDate MARCH_5(2024, 3, 5);

QString alloc(const QString& inside) {
  return QStringLiteral("<BANKALLOCATIONS.LIST>") + inside + QStringLiteral("</BANKALLOCATIONS.LIST>");
}

// The list name serves for both the start and the end tag, so a line can be built under either of
// the two names the tests use.
QString line(const QString& inside, const QString& list = QStringLiteral("ALLLEDGERENTRIES.LIST")) {
  return u'<' + list + QStringLiteral("><LEDGERNAME>L</LEDGERNAME>") + inside + QStringLiteral("</") + list + u'>';
}

// head goes straight after the tag name, so attributes must bring their own leading blank; an
// empty head gives a start tag without attributes.
QString voucher(const QString& head, const QString& lines) {
  return QStringLiteral("<VOUCHER") + head + QStringLiteral(">\r\n <GUID>g</GUID>") + lines + QStringLiteral("</VOUCHER>");
}

}  // namespace

// An old date is replaced where it stands, whether self-closed, with attributes or with line
// breaks inside. With no such element the new one goes first in the allocation. An element that is
// not closed is left alone, yet the call still returns a voucher with its action altered.
TEST(BankersDate, EachFormOfTheOldElementIsReplaced) {
  struct Case {
    QString before;
    QString after;
  };
  const QString t = QStringLiteral("<BANKERSDATE>20240305</BANKERSDATE>");
  const Case cases[] = {
      {QStringLiteral("<DATE>1</DATE><BANKERSDATE/><AMOUNT>5</AMOUNT>"), QStringLiteral("<DATE>1</DATE>") + t + QStringLiteral("<AMOUNT>5</AMOUNT>")},
      {QStringLiteral("<BANKERSDATE TYPE=\"Date\" />x"), t + u'x'},
      {QStringLiteral("<BANKERSDATE TYPE=\"Date\">20240101</BANKERSDATE>x"), t + u'x'},
      {QStringLiteral("<BANKERSDATE>\r\n20240101\r\n</BANKERSDATE>"), t},
      {QStringLiteral("<DATE>1</DATE><AMOUNT>5</AMOUNT>"), t + QStringLiteral("<DATE>1</DATE><AMOUNT>5</AMOUNT>")},
      {QStringLiteral("<BANKERSDATE>20240101<AMOUNT>5</AMOUNT>"), QStringLiteral("<BANKERSDATE>20240101<AMOUNT>5</AMOUNT>")},
      // A longer tag name is not the banker's date.
      {QStringLiteral("<BANKERSDATEX>1</BANKERSDATEX>"), t + QStringLiteral("<BANKERSDATEX>1</BANKERSDATEX>")},
  };
  for (const Case& c : cases) {
    const QString head = QStringLiteral(" REMOTEID=\"r\" VCHTYPE=\"Payment\" ACTION=\"Create\"");
    // The marker 0:0 picks the first ledger line and its first allocation, both counted from zero.
    const auto out = set_bankers_date_xml(entry(voucher(head, line(alloc(c.before))) + QStringLiteral("<!--zel:0:0-->")),
                                          MARCH_5);
    ASSERT_TRUE(out) << c.before.toStdString();
    // The whole text is compared, so this also pins that the marker is gone and that the other
    // head attributes keep their order.
    EXPECT_EQ(*out, voucher(QStringLiteral(" REMOTEID=\"r\" VCHTYPE=\"Payment\" ACTION=\"Alter\""), line(alloc(c.after))))
        << c.before.toStdString();
  }
}

// The action ends up as Alter whether the start tag had another action, no action or no
// attributes; a missing one is added after the existing attributes.
TEST(BankersDate, VoucherHeadBecomesAnAlteration) {
  const QString body = line(alloc(QString()));
  const QString marker = QStringLiteral("<!--zel:0:0-->");
  const auto without =
      set_bankers_date_xml(entry(voucher(QStringLiteral(" VCHTYPE=\"Receipt\""), body) + marker), MARCH_5);
  ASSERT_TRUE(without);
  EXPECT_TRUE(without->startsWith(QStringLiteral("<VOUCHER VCHTYPE=\"Receipt\" ACTION=\"Alter\">")));
  const auto bare = set_bankers_date_xml(entry(voucher(QString(), body) + marker), MARCH_5);
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->startsWith(QStringLiteral("<VOUCHER ACTION=\"Alter\">")));
  // Only the start tag is looked at: an ACTION inside the voucher stays.
  const auto inner = set_bankers_date_xml(
      entry(voucher(QStringLiteral(" ACTION=\"Create\""), QStringLiteral("<X ACTION=\"Create\"/>") + body) + marker),
      MARCH_5);
  ASSERT_TRUE(inner);
  EXPECT_TRUE(inner->startsWith(QStringLiteral("<VOUCHER ACTION=\"Alter\">")));
  EXPECT_TRUE(inner->contains(QStringLiteral("<X ACTION=\"Create\"/>")));
}

TEST(BankersDate, OnlyTheNamedAllocationChanges) {
  const QString keep = QStringLiteral("<BANKERSDATE>20240101</BANKERSDATE>");
  const QString lines = line(alloc(keep)) +
                        line(alloc(keep), QStringLiteral("LEDGERENTRIES.LIST")) +
                        line(alloc(keep) + QStringLiteral("<BILLALLOCATIONS.LIST><NAME>B</NAME></BILLALLOCATIONS.LIST>") +
                             alloc(keep) + alloc(keep));
  const QString text = voucher(QStringLiteral(" ACTION=\"Create\""), lines);
  // 2:1 means the third line and its second allocation. Lines of both list names share one count:
  // the LEDGERENTRIES.LIST line is 1, so the line with the bill allocations is 2.
  const auto out = set_bankers_date_xml(entry(text + QStringLiteral("<!--zel:2:1-->")), MARCH_5);
  ASSERT_TRUE(out);
  QString expected = text;
  // The search starts at the bill allocations, which follow the third line's first allocation, so
  // it finds the fourth date of the five: that line's allocation 1.
  const qsizetype third = expected.indexOf(keep, expected.indexOf(QStringLiteral("<BILLALLOCATIONS.LIST>")));
  expected.replace(third, keep.size(), QStringLiteral("<BANKERSDATE>20240305</BANKERSDATE>"));
  expected.replace(QStringLiteral("ACTION=\"Create\""), QStringLiteral("ACTION=\"Alter\""));
  EXPECT_EQ(*out, expected);
  EXPECT_FALSE(out->contains(QStringLiteral("<!--zel")));
}

TEST(BankersDate, NothingForEntriesThatCannotBeAltered) {
  const QString text = voucher(QString(), line(alloc(QString())) + line(QString()));
  for (const QString& tail : {QString(), QStringLiteral("<!--zel:1:-1-->"), QStringLiteral("<!--zel:5:0-->"),
                              QStringLiteral("<!--zel:0:1-->"), QStringLiteral("<!--zel:1:0-->"),
                              QStringLiteral("<!--zel:0:0--> trailing"),
                              QStringLiteral("<!--zel:99999999999999999999999:0-->")})
    EXPECT_FALSE(set_bankers_date_xml(entry(text + tail), MARCH_5)) << tail.toStdString();
  EXPECT_FALSE(set_bankers_date_xml(entry(QString()), MARCH_5));
}
