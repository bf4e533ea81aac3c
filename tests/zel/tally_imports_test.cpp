// The import messages: envelopes, ledger masters and statement-line vouchers.
#include <gtest/gtest.h>

#include "zel/tally/imports.h"

using namespace zel::tally;
using zel::Decimal;
using zel::bills::Allocation;
using zel::bills::BillAlloc;
using zel::models::StatementTxn;

namespace {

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

QString between(const QString& text, const QString& open, const QString& close, qsizetype from = 0) {
  const qsizetype a = text.indexOf(open, from);
  if (a < 0) return QStringLiteral("<missing>");
  const qsizetype b = text.indexOf(close, a + open.size());
  return text.mid(a + open.size(), b - a - open.size());
}

}  // namespace

TEST(ImportMessages, EnvelopeNamesTheCompanyOnlyWhenGiven) {
  EXPECT_EQ(wrap_messages(QStringLiteral("A & B"), {QStringLiteral("<X/>"), QStringLiteral("<Y/>")}),
            QStringLiteral("<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>"
                           "<REQUESTDESC><REPORTNAME>Vouchers</REPORTNAME><STATICVARIABLES><SVCURRENTCOMPANY>A &amp; B"
                           "</SVCURRENTCOMPANY></STATICVARIABLES></REQUESTDESC><REQUESTDATA>"
                           "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><X/></TALLYMESSAGE>"
                           "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><Y/></TALLYMESSAGE>"
                           "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>"));
  for (const auto& company : {std::optional<QString>(), std::optional<QString>(QString())}) {
    const QString empty = wrap_messages(company, {}, QStringLiteral("All Masters"));
    EXPECT_FALSE(empty.contains(QStringLiteral("STATICVARIABLES")));
    EXPECT_TRUE(empty.contains(QStringLiteral("<REPORTNAME>All Masters</REPORTNAME></REQUESTDESC><REQUESTDATA></REQUESTDATA>")));
  }
}

TEST(ImportMessages, LedgerMaster) {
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
  const qsizetype bank = x.indexOf(QStringLiteral("<LEDGERNAME>HDFC Bank</LEDGERNAME>"));
  const qsizetype party = x.indexOf(QStringLiteral("<LEDGERNAME>Acme</LEDGERNAME>"));
  EXPECT_LT(bank, party);
  EXPECT_EQ(between(x, QStringLiteral("<ISDEEMEDPOSITIVE>"), QStringLiteral("<"), bank), QStringLiteral("Yes"));
  EXPECT_EQ(between(x, QStringLiteral("<AMOUNT>"), QStringLiteral("<"), bank), QStringLiteral("-500.00"));
  EXPECT_TRUE(x.contains(QStringLiteral("<BANKERSDATE>20240305</BANKERSDATE><AMOUNT>-500.00</AMOUNT>")));
  EXPECT_TRUE(x.contains(QStringLiteral("<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE><AMOUNT>500.00</AMOUNT>"
                                        "<BILLALLOCATIONS.LIST><NAME>A&amp;B/7</NAME><BILLTYPE>Agst Ref</BILLTYPE>"
                                        "<AMOUNT>500.00</AMOUNT></BILLALLOCATIONS.LIST></ALLLEDGERENTRIES.LIST>")));
  // Empty narration: the marker alone, with its leading space.
  EXPECT_EQ(between(x, QStringLiteral("<NARRATION>"), QStringLiteral("</NARRATION>")),
            QStringLiteral(" [ZEL:") + txn("0", "500", QString()).key() + u']');
}

TEST(ImportMessages, PaymentBillsCarryTheMinus) {
  const Allocation bills{.party = QStringLiteral("Acme"),
                         .items = {BillAlloc{.name = QStringLiteral("B/1"), .amount = Decimal::from_text(u"10.015")}}};
  const QString x = new_voucher_xml(txn("10.02", "0"), QStringLiteral("Bank"), QStringLiteral("Acme"),
                                    QStringLiteral("Payment"), true, bills);
  EXPECT_TRUE(x.contains(QStringLiteral("<BILLTYPE>Agst Ref</BILLTYPE><AMOUNT>-10.02</AMOUNT>")));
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
  const Case cases[] = {
      {"5", "0", "Yes", "No", "-5.00", "5.00"},
      {"0", "5", "No", "Yes", "5.00", "-5.00"},
      {"-5", "0", "Yes", "No", "-5.00", "5.00"},
      {"0", "-5", "Yes", "No", "-5.00", "5.00"},
  };
  for (const Case& c : cases) {
    const QString x = new_voucher_xml(txn(c.debit, c.credit), QStringLiteral("Bank"), QStringLiteral("Rent"),
                                      QStringLiteral("Payment"));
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
    EXPECT_EQ(between(x, QStringLiteral("<INSTRUMENTNUMBER>"), QStringLiteral("</INSTRUMENTNUMBER>")),
              QString::fromUtf8(c.instrument))
        << c.ref.toStdString();
    EXPECT_EQ(between(x, QStringLiteral("<TRANSACTIONTYPE>"), QStringLiteral("</TRANSACTIONTYPE>")),
              QString::fromLatin1(c.type))
        << c.ref.toStdString();
  }
}

TEST(ImportMessages, NarrationIsEscapedAndCleanedOfControlCharacters) {
  const StatementTxn t = txn("1", "0", QStringLiteral("A & <B>\x04\tC\r\nD\x1f"));
  const QString x = new_voucher_xml(t, QStringLiteral("Bank"), QStringLiteral("Rent"), QStringLiteral("Payment"));
  EXPECT_EQ(between(x, QStringLiteral("<NARRATION>"), QStringLiteral("</NARRATION>")),
            QStringLiteral("A &amp; &lt;B&gt;\tC\r\nD [ZEL:") + t.key() + u']');
  const QString untagged =
      new_voucher_xml(t, QStringLiteral("Bank"), QStringLiteral("Rent"), QStringLiteral("Payment"), false);
  EXPECT_EQ(between(untagged, QStringLiteral("<NARRATION>"), QStringLiteral("</NARRATION>")),
            QStringLiteral("A &amp; &lt;B&gt;\tC\r\nD"));
}
