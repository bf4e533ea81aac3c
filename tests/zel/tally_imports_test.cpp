// The import messages: envelopes, ledger masters and statement-line vouchers.
#include <gtest/gtest.h>

#include "tests/support/fake_tally_xml.h"
#include "tests/support/strict_xml.h"
#include "zel/tally/bankers_date.h"
#include "zel/tally/daybook.h"
#include "zel/tally/imports.h"

using namespace zel::tally;
using zel::Decimal;
using zel::bills::Allocation;
using zel::bills::BillAlloc;
using zel::models::StatementTxn;

namespace {

// Compares the XML written for imports with the exact text expected, without a server. txn builds
// a statement line dated 5 March 2024, which is why 20240305 recurs, and new_voucher_xml turns it
// into a voucher whose signs and order follow the line's direction. The marker in a narration is
// taken from the line's key and not written out. The last test joins a ledger, a voucher and an
// alteration in one envelope and reads it with a strict XML reader.
StatementTxn txn(const char* debit, const char* credit, const QString& narration = QStringLiteral("NEFT RENT"),
                 const QString& ref = QString()) {
  StatementTxn t;
  t.date = QDate(2024, 3, 5);
  t.narration = narration;
  t.debit = Decimal::from_text(QString::fromLatin1(debit));
  t.credit = Decimal::from_text(QString::fromLatin1(credit));
  t.ref = ref;
  return t;
}

// Gives the text after the first opening tag found from a position on. A tag that is not there
// gives "<missing>", which no expected value equals, so the check fails visibly.
QString between(const QString& text, const QString& open, const QString& close, qsizetype from = 0) {
  const qsizetype a = text.indexOf(open, from);
  if (a < 0) return QStringLiteral("<missing>");
  // The search starts behind the opening tag, so a bare "<" can serve as the end:
  // "<AMOUNT>-500.00</AMOUNT>" gives "-500.00".
  const qsizetype b = text.indexOf(close, a + open.size());
  return text.mid(a + open.size(), b - a - open.size());
}

}  // namespace

TEST(ImportMessages, EnvelopeNamesTheCompanyOnlyWhenGiven) {
  // Each message gets a TALLYMESSAGE of its own, in the order given. The messages go in as they
  // are, being XML already, while the company's name is escaped.
  EXPECT_EQ(wrap_messages(QStringLiteral("A & B"), {QStringLiteral("<X/>"), QStringLiteral("<Y/>")}),
            QStringLiteral("<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>"
                           "<REQUESTDESC><REPORTNAME>Vouchers</REPORTNAME><STATICVARIABLES><SVCURRENTCOMPANY>A &amp; B"
                           "</SVCURRENTCOMPANY></STATICVARIABLES></REQUESTDESC><REQUESTDATA>"
                           "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><X/></TALLYMESSAGE>"
                           "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><Y/></TALLYMESSAGE>"
                           "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>"));
  // No company and an empty name are treated alike: the whole STATICVARIABLES block is left out,
  // not written with an empty company.
  for (const auto& company : {std::optional<QString>(), std::optional<QString>(QString())}) {
    const QString empty = wrap_messages(company, {}, QStringLiteral("All Masters"));
    EXPECT_FALSE(empty.contains(QStringLiteral("STATICVARIABLES")));
    EXPECT_TRUE(empty.contains(QStringLiteral("<REPORTNAME>All Masters</REPORTNAME></REQUESTDESC><REQUESTDATA></REQUESTDATA>")));
  }
}

TEST(ImportMessages, LedgerMaster) {
  // Quotes are escaped because the name also stands in an attribute, where a bare one would end
  // the value early.
  EXPECT_EQ(new_ledger_xml(QStringLiteral("Say \"Hi\" & Co"), QStringLiteral("Sundry Debtors")),
            QStringLiteral("<LEDGER NAME=\"Say &quot;Hi&quot; &amp; Co\" ACTION=\"Create\"><NAME.LIST><NAME>"
                           "Say &quot;Hi&quot; &amp; Co</NAME></NAME.LIST><PARENT>Sundry Debtors</PARENT>"
                           "<ISBILLWISEON>No</ISBILLWISEON></LEDGER>"));
}

TEST(ImportMessages, WithdrawalWritesThePartyDebitFirst) {
  const StatementTxn t = txn("1234.5", "0");
  EXPECT_EQ(new_voucher_xml(t, QStringLiteral("HDFC Bank"), QStringLiteral("Rent"), QStringLiteral("Payment")),
            QStringLiteral("<VOUCHER VCHTYPE=\"Payment\" ACTION=\"Create\" OBJVIEW=\"Accounting Voucher View\">"
                           "<DATE>20240305</DATE><EFFECTIVEDATE>20240305</EFFECTIVEDATE>"
                           "<VOUCHERTYPENAME>Payment</VOUCHERTYPENAME><NARRATION>NEFT RENT [ZEL:") +
                t.key() +
                QStringLiteral("]</NARRATION><PERSISTEDVIEW>Accounting Voucher View</PERSISTEDVIEW>"
                               "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Rent</LEDGERNAME><ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE>"
                               "<AMOUNT>-1234.50</AMOUNT></ALLLEDGERENTRIES.LIST>"
                               "<ALLLEDGERENTRIES.LIST><LEDGERNAME>HDFC Bank</LEDGERNAME><ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE>"
                               "<AMOUNT>1234.50</AMOUNT><BANKALLOCATIONS.LIST><DATE>20240305</DATE>"
                               "<INSTRUMENTDATE>20240305</INSTRUMENTDATE><TRANSACTIONTYPE>Others</TRANSACTIONTYPE>"
                               "<PAYMENTFAVOURING>Rent</PAYMENTFAVOURING><INSTRUMENTNUMBER></INSTRUMENTNUMBER>"
                               "<BANKERSDATE>20240305</BANKERSDATE><AMOUNT>1234.50</AMOUNT></BANKALLOCATIONS.LIST>"
                               "</ALLLEDGERENTRIES.LIST></VOUCHER>"));
}

TEST(ImportMessages, DepositWritesTheBankDebitFirstAndBillsUnsigned) {
  const Allocation bills{.party = QStringLiteral("Acme"),
                         .items = {BillAlloc{.name = QStringLiteral("A&B/7"), .amount = Decimal::from_text(u"500")}}};
  const QString x = new_voucher_xml(txn("0", "500", QString()), QStringLiteral("HDFC Bank"), QStringLiteral("Acme"),
                                    QStringLiteral("Receipt"), true, bills);
  // These positions also serve as starting points for between, so that the flag and amount it
  // finds are those of the ledger named there and not of the first line in the voucher.
  const qsizetype bank = x.indexOf(QStringLiteral("<LEDGERNAME>HDFC Bank</LEDGERNAME>"));
  const qsizetype party = x.indexOf(QStringLiteral("<LEDGERNAME>Acme</LEDGERNAME>"));
  EXPECT_LT(bank, party);
  EXPECT_EQ(between(x, QStringLiteral("<ISDEEMEDPOSITIVE>"), QStringLiteral("<"), bank), QStringLiteral("Yes"));
  EXPECT_EQ(between(x, QStringLiteral("<AMOUNT>"), QStringLiteral("<"), bank), QStringLiteral("-500.00"));
  EXPECT_TRUE(x.contains(QStringLiteral("<BANKERSDATE>20240305</BANKERSDATE><AMOUNT>-500.00</AMOUNT>")));
  // The party is credited by a deposit, so the bill's amount stands without a minus, like that of
  // the line it belongs to.
  EXPECT_TRUE(x.contains(QStringLiteral("<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE><AMOUNT>500.00</AMOUNT>"
                                        "<BILLALLOCATIONS.LIST><NAME>A&amp;B/7</NAME><BILLTYPE>Agst Ref</BILLTYPE>"
                                        "<AMOUNT>500.00</AMOUNT></BILLALLOCATIONS.LIST></ALLLEDGERENTRIES.LIST>")));
  // Empty narration: the marker alone, with its leading space.
  EXPECT_EQ(between(x, QStringLiteral("<NARRATION>"), QStringLiteral("</NARRATION>")),
            QStringLiteral(" [ZEL:") + txn("0", "500", QString()).key() + u']');
}

// A payment debits the party, so its bills take the minus of that line although the allocation
// gives them as positive amounts.
TEST(ImportMessages, PaymentBillsCarryTheMinus) {
  // The bill's 10.015 is rounded to two places and written as -10.02, which matches the line's
  // amount of 10.02.
  const Allocation bills{.party = QStringLiteral("Acme"),
                         .items = {BillAlloc{.name = QStringLiteral("B/1"), .amount = Decimal::from_text(u"10.015")}}};
  const QString x = new_voucher_xml(txn("10.02", "0"), QStringLiteral("Bank"), QStringLiteral("Acme"),
                                    QStringLiteral("Payment"), true, bills);
  EXPECT_TRUE(x.contains(QStringLiteral("<BILLTYPE>Agst Ref</BILLTYPE><AMOUNT>-10.02</AMOUNT>")));
  // An allocation without items must not leave an empty bill block behind.
  const Allocation none{.party = QStringLiteral("Acme"), .items = {}};
  EXPECT_FALSE(new_voucher_xml(txn("1", "0"), QStringLiteral("Bank"), QStringLiteral("Acme"), QStringLiteral("Payment"),
                               true, none)
                   .contains(QStringLiteral("BILLALLOCATIONS")));
}

TEST(ImportMessages, DeemedPositiveFlagsFollowTheDirection) {
  // The debit entry is marked by the direction of the line, whatever sign its
  // amount text has: a withdrawal debits the party, a deposit the bank. The
  // amounts carry one sign each, from the direction alone.
  struct Case {
    const char* debit;
    const char* credit;
    const char* party;
    const char* bank;
    const char* party_amount;
    const char* bank_amount;
  };
  // The last row is the unusual one: a credit of -5 counts as money going out, so it gives the
  // same flags and amounts as a debit of 5. Only the row with a credit above zero debits the bank.
  const Case cases[] = {
      {"5", "0", "Yes", "No", "-5.00", "5.00"},
      {"0", "5", "No", "Yes", "5.00", "-5.00"},
      {"-5", "0", "Yes", "No", "-5.00", "5.00"},
      {"0", "-5", "Yes", "No", "-5.00", "5.00"},
  };
  for (const Case& c : cases) {
    const QString x = new_voucher_xml(txn(c.debit, c.credit), QStringLiteral("Bank"), QStringLiteral("Rent"),
                                      QStringLiteral("Payment"));
    // The order of the two entries changes with the direction, so each is looked up by its ledger
    // name.
    const qsizetype party = x.indexOf(QStringLiteral("<LEDGERNAME>Rent</LEDGERNAME>"));
    const qsizetype bank = x.indexOf(QStringLiteral("<LEDGERNAME>Bank</LEDGERNAME>"));
    EXPECT_EQ(between(x, QStringLiteral("<ISDEEMEDPOSITIVE>"), QStringLiteral("<"), party), QString::fromLatin1(c.party))
        << c.debit << " " << c.credit;
    EXPECT_EQ(between(x, QStringLiteral("<ISDEEMEDPOSITIVE>"), QStringLiteral("<"), bank), QString::fromLatin1(c.bank))
        << c.debit << " " << c.credit;
    EXPECT_EQ(between(x, QStringLiteral("<AMOUNT>"), QStringLiteral("<"), party), QString::fromLatin1(c.party_amount))
        << c.debit << " " << c.credit;
    EXPECT_EQ(between(x, QStringLiteral("<AMOUNT>"), QStringLiteral("<"), bank), QString::fromLatin1(c.bank_amount))
        << c.debit << " " << c.credit;
  }
}

TEST(ImportMessages, ReferenceGivesInstrumentAndTransactionType) {
  struct Case {
    QString ref;
    const char* instrument;
    const char* type;
  };
  // Exactly six digits make a cheque; five, seven or a letter among them do not. A longer
  // reference is cut to thirty characters. Unprintable characters go before the digits are
  // counted, so the reference with \x01 in it is still a cheque. Its literal is split in two
  // because a hex escape would otherwise swallow the digits behind it. In the last row, 29 letters
  // and the emoji are thirty characters but 31 UTF-16 units, so a cut by units would leave half a
  // pair.
  const Case cases[] = {
      {QStringLiteral("000123"), "000123", "Cheque"},
      {QStringLiteral("12345"), "12345", "Others"},
      {QStringLiteral("1234567"), "1234567", "Others"},
      {QStringLiteral("12345A"), "12345A", "Others"},
      {QString(), "", "Others"},
      {QStringLiteral("0123456789012345678901234567890123456789"), "012345678901234567890123456789", "Others"},
      {QStringLiteral("00\x01" "0123"), "000123", "Cheque"},
      {QStringLiteral("R&D<1>"), "R&amp;D&lt;1&gt;", "Others"},
      // Thirty characters, one of them outside the basic plane: kept whole.
      {QString(29, u'A') + QStringLiteral("\U0001F600B"), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAA\xF0\x9F\x98\x80", "Others"},
  };
  for (const Case& c : cases) {
    const QString x = new_voucher_xml(txn("1", "0", QStringLiteral("x"), c.ref), QStringLiteral("Bank"),
                                      QStringLiteral("Rent"), QStringLiteral("Payment"));
    // The expected number is read as UTF-8 because the emoji in the last case is spelt out as
    // bytes.
    EXPECT_EQ(between(x, QStringLiteral("<INSTRUMENTNUMBER>"), QStringLiteral("</INSTRUMENTNUMBER>")),
              QString::fromUtf8(c.instrument))
        << c.ref.toStdString();
    EXPECT_EQ(between(x, QStringLiteral("<TRANSACTIONTYPE>"), QStringLiteral("</TRANSACTIONTYPE>")),
              QString::fromLatin1(c.type))
        << c.ref.toStdString();
  }
}

// Tab, carriage return and line feed are allowed in XML and stay in the text; \x04 and \x1f are
// not and disappear.
TEST(ImportMessages, NarrationIsEscapedAndCleanedOfControlCharacters) {
  const StatementTxn t = txn("1", "0", QStringLiteral("A & <B>\x04\tC\r\nD\x1f"));
  const QString x = new_voucher_xml(t, QStringLiteral("Bank"), QStringLiteral("Rent"), QStringLiteral("Payment"));
  EXPECT_EQ(between(x, QStringLiteral("<NARRATION>"), QStringLiteral("</NARRATION>")),
            QStringLiteral("A &amp; &lt;B&gt;\tC\r\nD [ZEL:") + t.key() + u']');
  // With tagging switched off, the marker goes together with the space before it. Such a voucher
  // cannot be found again by its marker.
  const QString untagged =
      new_voucher_xml(t, QStringLiteral("Bank"), QStringLiteral("Rent"), QStringLiteral("Payment"), false);
  EXPECT_EQ(between(untagged, QStringLiteral("<NARRATION>"), QStringLiteral("</NARRATION>")),
            QStringLiteral("A &amp; &lt;B&gt;\tC\r\nD"));
}

// Invisible format characters reach a narration from a bank's export or a
// word processor's re-save: none is posted, so a narration in Tally reads as
// it shows, while the marker keeps the key of the line as read.
TEST(ImportMessages, InvisibleFormatCharactersAreNotPosted) {
  // Only the invisible characters go and the ordinary spaces beside them stay, so the words
  // neither run together nor drift apart. The reference is cleaned too and comes out as its six
  // digits.
  const StatementTxn t = txn("1", "0", QStringLiteral("\uFEFFNEFT\u200D ACME\u200B \u00ADRENT \u2060JUNE\u202E"),
                             QStringLiteral("\u200B000123\u200C"));
  const QString x = new_voucher_xml(t, QStringLiteral("Bank"), QStringLiteral("Rent"), QStringLiteral("Payment"));
  EXPECT_EQ(between(x, QStringLiteral("<NARRATION>"), QStringLiteral("</NARRATION>")),
            QStringLiteral("NEFT ACME RENT JUNE [ZEL:") + t.key() + u']');
  EXPECT_EQ(between(x, QStringLiteral("<INSTRUMENTNUMBER>"), QStringLiteral("</INSTRUMENTNUMBER>")),
            QStringLiteral("000123"));
}

// Text from a statement, a typed name or Tally's own voucher may carry what
// XML cannot hold; Tally reads the whole import as XML and would refuse it.
TEST(ImportMessages, WhatXmlCannotHoldIsLeftOutOfTheWholeImport) {
  // Half of a surrogate pair cannot be written as an escape in a string literal, so it is made as
  // a QChar and joined on.
  const QChar nul(0), lone_half(0xD83D);
  // Noncharacters, a null, direction marks and the lone half are spread over the narration. Once
  // they are gone, "RENT JUNE evil x" must be left with single spaces. The reference hides one
  // among its six digits.
  const StatementTxn t = txn("1", "0",
                             QStringLiteral("RENT\uFFFE \uFFFF") + nul + QStringLiteral("JUNE \u202Eevil\u202C ") +
                                 QStringLiteral("\u2066x\u2069\u200F\u200E") + lone_half,
                             QStringLiteral("00\uFFFE0123"));
  // A bill's name is written by a path of its own within the voucher, so it needs its own bad
  // character.
  const Allocation bills{QStringLiteral("Rent"),
                         {BillAlloc{QStringLiteral("RENT\uFFFF/06"), Decimal::from_text(QStringLiteral("1.00"))}}};
  const QString voucher = new_voucher_xml(t, QStringLiteral("HDFC Bank"), QStringLiteral("Rent\uFFFE"),
                                          QStringLiteral("Payment"), true, bills);

  // A voucher of Tally's own, its narration holding U+FFFE, altered to take its banker's date.
  test_support::FakeVoucher held;
  held.date = QDate(2024, 3, 4);
  held.number = QStringLiteral("7");
  held.guid = QStringLiteral("guid-7");
  held.narration = QStringLiteral("CHQ\uFFFE 000451");
  held.lines = {{QStringLiteral("Rent"), QStringLiteral("-500.00"), {}},
                {QStringLiteral("HDFC Bank"), QStringLiteral("500.00"), {{QStringLiteral("000451"), {}, QStringLiteral("500.00")}}}};
  // The held voucher is written as a Day Book reply and parsed again, because set_bankers_date_xml
  // takes an entry as read from Tally. The noncharacter thus takes the same way as it would from
  // real books.
  const auto entries = parse_bank_entries(
      QString::fromUtf8(test_support::daybook_xml({held}, QStringLiteral("Acme"), true, true, false)),
      QStringLiteral("HDFC Bank"));
  ASSERT_EQ(entries.size(), 1u);
  const std::optional<QString> alteration = set_bankers_date_xml(*entries[0], QDate(2024, 3, 5));
  ASSERT_TRUE(alteration);

  // Company, ledger, group, voucher and alteration each bring something XML cannot hold. They
  // share one envelope because a single bad character anywhere makes the whole import unreadable.
  const QString import = wrap_messages(QStringLiteral("Acme\uFFFE Traders\x04"),
                                       {new_ledger_xml(QStringLiteral("Rent\uFFFE"), QStringLiteral("Indirect\x01 Expenses")),
                                        voucher, *alteration});
  // Parses the complete import each time and collects the texts of one tag in document order,
  // which the lists below rely on: ledger first, then the new voucher, then the alteration.
  const auto read = [&](const char* tag) { return test_support::read_strictly(import.toUtf8(), QLatin1String(tag)); };
  // Stops here if the import is not well-formed, as the texts compared below would then mean
  // nothing.
  ASSERT_EQ(read("ENVELOPE").error, QString());
  EXPECT_EQ(read("SVCURRENTCOMPANY").texts, QStringList{QStringLiteral("Acme Traders")});
  EXPECT_EQ(read("NARRATION").texts, (QStringList{QStringLiteral("RENT JUNE evil x [ZEL:") + t.key() + u']',
                                                  QStringLiteral("CHQ 000451")}));
  EXPECT_EQ(read("INSTRUMENTNUMBER").texts, (QStringList{QStringLiteral("000123"), QStringLiteral("000451")}));
  // The type is judged on the cleaned reference; with U+FFFE still in it, the six digits would not
  // count as a cheque.
  EXPECT_EQ(read("TRANSACTIONTYPE").texts.value(0), QStringLiteral("Cheque"));
  // The tag is used both for the new ledger and for the bill in the voucher, so one list checks
  // the two.
  EXPECT_EQ(read("NAME").texts, (QStringList{QStringLiteral("Rent"), QStringLiteral("RENT/06")}));
  EXPECT_EQ(read("PARENT").texts, QStringList{QStringLiteral("Indirect Expenses")});
  // Just the new voucher's two lines are compared; the ledger names after them come from the
  // alteration.
  EXPECT_EQ(read("LEDGERNAME").texts.mid(0, 2), (QStringList{QStringLiteral("Rent"), QStringLiteral("HDFC Bank")}));
}
