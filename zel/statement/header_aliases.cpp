/*
 * Holds the column headings that bank, loan and settlement tables print, each group under its
 * field, and turns them into lookups by normalised text. norm() brings a heading to one form,
 * exact() walks the three tables in order and gives each form to the field that claims it first,
 * and phrases() filters that result. A heading looked up in these maps must go through norm() too,
 * or its case and punctuation will miss. The tables are globals built at start-up, so another
 * source file's static initialisers can't count on them being filled.
 */
#include "zel/statement/header_aliases.h"

#include <QRegularExpression>
#include <algorithm>

namespace zel::header_aliases {

// Spellings that differ in punctuation alone may stand side by side: "Dr" and "Dr." both become
// "dr", and the second is dropped as already claimed. Some debit and credit headings, such as
// "Charges" and "Refund", also stand in ALSO, so exact() passes them over although they are listed
// here. Before moving a heading to another field, look for an entry with the same normalised form,
// since the earlier one keeps it.
const Table BANK = {
    {QStringLiteral("date"),
     {QStringLiteral("Date"), QStringLiteral("Txn Date"), QStringLiteral("Transaction Date"),
      QStringLiteral("Tran Date"), QStringLiteral("Transaction Dt"), QStringLiteral("Txn Dt"),
      QStringLiteral("Tran Dt"), QStringLiteral("Posting Date"), QStringLiteral("Post Date"),
      QStringLiteral("Entry Date"), QStringLiteral("Transaction Posting Date"),
      QStringLiteral("Transaction Entry Date"), QStringLiteral("Withdrawal Date"), QStringLiteral("Deposit Date"),
      QStringLiteral("Purchase Date"), QStringLiteral("Process Date"), QStringLiteral("Transaction Timestamp"),
      QStringLiteral("तारीख"), QStringLiteral("लेन-देन की तारीख")}},
    {QStringLiteral("value_date"),
     {QStringLiteral("Value Date"), QStringLiteral("Val Date"), QStringLiteral("Val Dt"),
      QStringLiteral("Value Dt"), QStringLiteral("Effective Date")}},
    {QStringLiteral("narration"),
     {QStringLiteral("Narration"), QStringLiteral("Description"), QStringLiteral("Details"),
      QStringLiteral("Particulars"), QStringLiteral("Particular"), QStringLiteral("Transaction Details"),
      QStringLiteral("Transaction Description"), QStringLiteral("Transaction Particulars"),
      QStringLiteral("Transaction Remarks"), QStringLiteral("Remarks"), QStringLiteral("Payment Details"),
      QStringLiteral("Payment Narration"), QStringLiteral("Reference Details"),
      QStringLiteral("Withdrawal Details"), QStringLiteral("Deposit Details"), QStringLiteral("Merchant Name"),
      QStringLiteral("Merchant"), QStringLiteral("Payee"), QStringLiteral("Payer"), QStringLiteral("Beneficiary"),
      QStringLiteral("Sender"), QStringLiteral("Receiver"), QStringLiteral("Counterparty"),
      QStringLiteral("Transfer Details"), QStringLiteral("Purpose"), QStringLiteral("विवरण"),
      QStringLiteral("लेन-देन का विवरण")}},
    {QStringLiteral("debit"),
     {QStringLiteral("Debit"), QStringLiteral("Dr"), QStringLiteral("Dr."), QStringLiteral("Debit Amount"),
      QStringLiteral("Amount Debited"), QStringLiteral("Debit Amt"), QStringLiteral("Debit Amt."),
      QStringLiteral("Withdrawal"), QStringLiteral("Withdrawals"), QStringLiteral("Withdrawal Amount"),
      QStringLiteral("Withdrawal Amt"), QStringLiteral("Withdrawal Amt."), QStringLiteral("Amount Withdrawn"),
      QStringLiteral("Payments"), QStringLiteral("Payment"), QStringLiteral("Paid Out"), QStringLiteral("Outflow"),
      QStringLiteral("Money Out"), QStringLiteral("Cash Withdrawal"), QStringLiteral("Cash Advance"),
      QStringLiteral("Purchases"), QStringLiteral("Purchase Amount"), QStringLiteral("Spend"),
      QStringLiteral("Spending"), QStringLiteral("Charges"), QStringLiteral("Fees"), QStringLiteral("Interest"),
      QStringLiteral("Finance Charges"), QStringLiteral("Debit (Rs.)"), QStringLiteral("Debit (₹)"),
      QStringLiteral("Debit (INR)"), QStringLiteral("Withdrawal (Dr)")}},
    {QStringLiteral("credit"),
     {QStringLiteral("Credit"), QStringLiteral("Cr"), QStringLiteral("Cr."), QStringLiteral("Credit Amount"),
      QStringLiteral("Amount Credited"), QStringLiteral("Credit Amt"), QStringLiteral("Credit Amt."),
      QStringLiteral("Deposit"), QStringLiteral("Deposits"), QStringLiteral("Deposit Amount"),
      QStringLiteral("Deposit Amt"), QStringLiteral("Deposit Amt."), QStringLiteral("Amount Deposited"),
      QStringLiteral("Receipts"), QStringLiteral("Receipt"), QStringLiteral("Received"), QStringLiteral("Paid In"),
      QStringLiteral("Inflow"), QStringLiteral("Money In"), QStringLiteral("Refund"), QStringLiteral("Refunds"),
      QStringLiteral("Reversal"), QStringLiteral("Cashback"), QStringLiteral("Credit Adjustment"),
      QStringLiteral("Payment Received"), QStringLiteral("Credit (Rs.)"), QStringLiteral("Credit (₹)"),
      QStringLiteral("Credit (INR)"), QStringLiteral("Deposit (Cr)")}},
    {QStringLiteral("balance"),
     {QStringLiteral("Balance"), QStringLiteral("Bal."), QStringLiteral("Balance Amount"),
      QStringLiteral("Balance Amt"), QStringLiteral("Balance Amt."), QStringLiteral("Running Balance"),
      QStringLiteral("Closing Balance"), QStringLiteral("Closing Bal."), QStringLiteral("Available Balance"),
      QStringLiteral("Ledger Balance"), QStringLiteral("Book Balance"), QStringLiteral("Account Balance"),
      QStringLiteral("Balance After Transaction"), QStringLiteral("Balance After Txn"),
      QStringLiteral("Current Balance"), QStringLiteral("Balance (Rs.)"), QStringLiteral("Balance (₹)"),
      QStringLiteral("Balance (INR)")}},
    {QStringLiteral("amount"),
     {QStringLiteral("Amount"), QStringLiteral("Transaction Amount"), QStringLiteral("Txn Amount"),
      QStringLiteral("Tran Amount"), QStringLiteral("Amount (INR)"), QStringLiteral("Amount (Rs.)"),
      QStringLiteral("Amount (₹)"), QStringLiteral("Transaction Value")}},
    {QStringLiteral("drcr"),
     {QStringLiteral("Dr/Cr"), QStringLiteral("DR-CR"), QStringLiteral("Cr/Dr"), QStringLiteral("Debit/Credit"),
      QStringLiteral("Transaction Type"), QStringLiteral("Transaction Indicator"), QStringLiteral("Type"),
      QStringLiteral("Withdrawal/Deposit"), QStringLiteral("Payment/Receipt"), QStringLiteral("Txn Type")}},
    {QStringLiteral("ref"),
     {QStringLiteral("Cheque No"), QStringLiteral("Chq No"), QStringLiteral("Chq. No."),
      QStringLiteral("Cheque Number"), QStringLiteral("Instrument Number"), QStringLiteral("Instrument No"),
      QStringLiteral("Reference Number"), QStringLiteral("Ref No"), QStringLiteral("Ref No."),
      QStringLiteral("Ref Num"), QStringLiteral("UTR No"), QStringLiteral("UTR Number"),
      QStringLiteral("Transaction ID"), QStringLiteral("Txn ID"), QStringLiteral("Transaction Reference"),
      QStringLiteral("UPI Ref No"), QStringLiteral("UPI Reference"), QStringLiteral("RRN"),
      QStringLiteral("Bank Reference"), QStringLiteral("Authorization Code"), QStringLiteral("Mandate Reference"),
      QStringLiteral("Payment Reference"), QStringLiteral("Chq/Ref No"), QStringLiteral("Cheque/Reference No")}},
};

// Read after BANK, so a form that BANK already claims would keep its bank field. Plain "Interest"
// is not listed here: BANK has it under debit, and ALSO names its loan field.
const Table LOAN = {
    {QStringLiteral("date"),
     {QStringLiteral("EMI Date"), QStringLiteral("Installment Date"), QStringLiteral("Instalment Date")}},
    {QStringLiteral("principal"),
     {QStringLiteral("Principal Paid"), QStringLiteral("Principal"), QStringLiteral("Principal Amount")}},
    {QStringLiteral("interest"), {QStringLiteral("Interest Paid"), QStringLiteral("Interest Amount")}},
    {QStringLiteral("outstanding"),
     {QStringLiteral("Principal Outstanding"), QStringLiteral("Outstanding Principal"),
      QStringLiteral("Loan Balance"), QStringLiteral("Closing Principal")}},
    {QStringLiteral("emi"),
     {QStringLiteral("EMI Amount"), QStringLiteral("EMI"), QStringLiteral("Instalment Amount"),
      QStringLiteral("Installment Amount")}},
};

// Last in line for any shared form. "Refund" and "Gross Amount" stand in ALSO as well, so exact()
// gets "chargeback" alone for refund and nothing for gross.
const Table SETTLEMENT = {
    {QStringLiteral("date"), {QStringLiteral("Settlement Date")}},
    {QStringLiteral("gross"), {QStringLiteral("Gross Amount")}},
    {QStringLiteral("fee"), {QStringLiteral("Processing Fee"), QStringLiteral("Commission")}},
    {QStringLiteral("gst"),
     {QStringLiteral("GST"), QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST")}},
    {QStringLiteral("refund"), {QStringLiteral("Refund"), QStringLiteral("Chargeback")}},
    {QStringLiteral("net"),
     {QStringLiteral("Net Settlement"), QStringLiteral("Settlement Amount"), QStringLiteral("Payout Amount")}},
};

// Compared with the tables by printed text, before norm(), so each spelling needs its own entry:
// with "Refund" alone here, "Refunds" would enter the exact map as a credit. "Finance Charges" is
// a different text from "Charges" and stays a plain debit heading.
const std::map<QString, QStringList> ALSO = {
    {QStringLiteral("Charges"), {QStringLiteral("fee")}},
    {QStringLiteral("Fees"), {QStringLiteral("fee")}},
    {QStringLiteral("Interest"), {QStringLiteral("interest")}},
    {QStringLiteral("Refund"), {QStringLiteral("refund")}},
    {QStringLiteral("Refunds"), {QStringLiteral("refund")}},
    {QStringLiteral("Net Amount"), {QStringLiteral("net")}},
    {QStringLiteral("Gross Amount"), {QStringLiteral("gross")}},
};

namespace {

// Has to agree with \w in the pattern of norm() for ASCII, or a label would normalise differently
// depending on whether it also holds a rupee sign or Devanagari.
bool ascii_word_char(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// norm() of a label written in ASCII alone, where the word characters are
// letters, digits and the underscore: the same result without a pattern.
QString ascii_norm(const QString& label) {
  QString out;
  // The result can't outgrow the label, as each blank written stands for at least one character
  // dropped.
  out.reserve(label.size());
  bool blank = false;
  for (const QChar qc : label) {
    char16_t c = qc.unicode();
    if (!ascii_word_char(c) && c != u'/') {
      // A separator is just remembered, and not before something has been written, so leading ones
      // leave nothing and a run of them counts once.
      blank = !out.isEmpty();
      continue;
    }
    // The blank waits for the next kept character, which drops trailing separators. In "Chq. No."
    // the dot and the space set the flag, "N" writes a blank and "n", and the last dot sets the
    // flag for nothing: "chq no".
    if (blank) out += u' ';
    blank = false;
    // Lowering A to Z is enough, since norm() sends only labels below 0x80 here.
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    out += QChar(c);
  }
  return out;
}

}  // namespace

QString norm(const QString& label) {
  // An empty label passes this test as well and comes back empty.
  if (std::all_of(label.begin(), label.end(), [](QChar c) { return c.unicode() < 0x80; })) return ascii_norm(label);
  // Devanagari marks are not word characters, so the block is kept whole.
  static const QRegularExpression separators = [] {
    // The Unicode option makes \w cover letters and digits of other scripts; without it an
    // accented letter would split a word. The rupee sign is no word character, so it is named here
    // to keep "debit ₹" apart from plain "debit".
    QRegularExpression rx(QStringLiteral("[^\\w₹/\\x{0900}-\\x{097F}]+"),
                          QRegularExpression::UseUnicodePropertiesOption);
    // Compiles the pattern now instead of at its first match; being static, it is built once, at
    // the first label that needs it.
    rx.optimize();
    return rx;
  }();
  // The hyphen separates words in Hindi headings too: "लेन-देन की तारीख" comes out as "लेन देन की
  // तारीख".
  QString text = label.toLower();
  text.replace(separators, QStringLiteral(" "));
  // White space is no word character, so only blanks are left to split at.
  return text.split(u' ', Qt::SkipEmptyParts).join(u' ');
}

HeadingMap exact() {
  HeadingMap map;
  // The order of this list is the priority between the tables; within one table the earlier field,
  // then the earlier heading, wins.
  for (const Table* table : {&BANK, &LOAN, &SETTLEMENT})
    for (const auto& [field, headings] : *table)
      for (const QString& heading : headings) {
        // Tested on the printed text, as ALSO is keyed. Otherwise a heading with two meanings
        // would settle on its bank field just because BANK comes first.
        if (ALSO.count(heading)) continue;
        const QString key = norm(heading);
        // Without this a later claim would overwrite the field and list the form twice, and
        // size(), which counts the order, would no longer agree with the hash.
        if (map.field.contains(key)) continue;
        map.order << key;
        map.field.insert(key, field);
      }
  return map;
}

// Judged on the normalised form, not the printed one: "Bal." has become "bal" and stays out,
// "DR-CR" has become "dr cr" and goes in.
HeadingMap phrases() {
  const HeadingMap all = exact();
  HeadingMap map;
  // Walks the order list because a QHash keeps no order; the phrases so follow the sequence of the
  // tables.
  for (const QString& key : all.order)
    if (key.contains(u' ') || key.contains(u'/')) {
      map.order << key;
      map.field.insert(key, all.field.value(key));
    }
  return map;
}

}  // namespace zel::header_aliases
