/*
 * Turns fake vouchers into the XML text of a Day Book reply. daybook_xml() writes the envelope in
 * one of two forms and calls write_voucher() for each voucher; both append to one XmlOut, so the
 * order of calls is the order of the output. Markup goes through raw() unchanged, while values go
 * through text(), which escapes them. A value sent through raw() would break the XML as soon as it
 * held "&" or "<".
 */
#include "tests/support/fake_tally_xml.h"

namespace test_support {

void XmlOut::text(const QString& value) {
  if (inject_) out_ += QStringLiteral("&#4;\x01");
  for (QChar c : value) {
    switch (c.unicode()) {
      case '&': out_ += QStringLiteral("&amp;"); break;
      case '<': out_ += QStringLiteral("&lt;"); break;
      case '>': out_ += QStringLiteral("&gt;"); break;
      case '"': out_ += QStringLiteral("&quot;"); break;
      case '\'': out_ += QStringLiteral("&apos;"); break;
      default: out_ += c;
    }
  }
  if (inject_) out_ += QStringLiteral("\x1f&#x1F;");
}

namespace {

// 2 April 2024 becomes "20240402". An invalid date would give an empty string, so callers test
// isValid() first and leave the element out.
QString tally_date(const QDate& d) { return d.toString(QStringLiteral("yyyyMMdd")); }

// The tag is written unescaped and must be a valid XML name. An empty value still produces the
// opening and closing tags.
void element(XmlOut& x, const QString& indent, const QString& tag, const QString& value) {
  x.raw(indent + u'<' + tag + u'>');
  x.text(value);
  x.raw(QStringLiteral("</") + tag + QStringLiteral(">\r\n"));
}

}  // namespace

// The GUID and type are also attribute values here, which is why text() has to escape quotes.
// Optional parts such as an invalid date or an empty narration are left out entirely, whereas
// number and party appear even when empty.
void write_voucher(XmlOut& x, const FakeVoucher& v, bool with_lines) {
  x.raw(QStringLiteral("     <VOUCHER REMOTEID=\""));
  x.text(v.guid);
  x.raw(QStringLiteral("\" VCHTYPE=\""));
  x.text(v.type);
  x.raw(QStringLiteral("\" ACTION=\"Create\" OBJVIEW=\"Accounting Voucher View\">\r\n"));
  x.raw(QStringLiteral("      <OLDAUDITENTRYIDS.LIST TYPE=\"Number\">\r\n       <OLDAUDITENTRYIDS>-1</OLDAUDITENTRYIDS>\r\n"
                       "      </OLDAUDITENTRYIDS.LIST>\r\n"));
  const QString in = QStringLiteral("      ");
  if (v.date.isValid()) element(x, in, QStringLiteral("DATE"), tally_date(v.date));
  element(x, in, QStringLiteral("GUID"), v.guid);
  if (!v.narration.isEmpty()) element(x, in, QStringLiteral("NARRATION"), v.narration);
  element(x, in, QStringLiteral("VOUCHERTYPENAME"), v.type);
  element(x, in, QStringLiteral("VOUCHERNUMBER"), v.number);
  element(x, in, QStringLiteral("PARTYLEDGERNAME"), v.party);
  element(x, in, QStringLiteral("ISCANCELLED"), v.cancelled ? QStringLiteral("Yes") : QStringLiteral("No"));
  element(x, in, QStringLiteral("ISOPTIONAL"), v.optional ? QStringLiteral("Yes") : QStringLiteral("No"));
  element(x, in, QStringLiteral("MASTERID"), v.master_id);
  if (with_lines) {
    for (const auto& line : v.lines) {
      // Entries come under one of two element names, chosen per line, so a reader has to accept
      // both. The closing tag reuses `list` to stay in step.
      const QString list = line.all_entries ? QStringLiteral("ALLLEDGERENTRIES.LIST") : QStringLiteral("LEDGERENTRIES.LIST");
      x.raw(in + u'<' + list + QStringLiteral(">\r\n"));
      const QString in2 = QStringLiteral("       ");
      element(x, in2, QStringLiteral("LEDGERNAME"), line.ledger);
      // Derived from the sign of the amount text: "-25000.00" gives Yes, "25000.00" and an empty
      // amount give No. The minus has to be the very first character.
      element(x, in2, QStringLiteral("ISDEEMEDPOSITIVE"),
              line.amount.startsWith(u'-') ? QStringLiteral("Yes") : QStringLiteral("No"));
      element(x, in2, QStringLiteral("AMOUNT"), line.amount);
      const QString in3 = QStringLiteral("        ");
      // A line without bills still gets one element holding only spaces, so readers must not take
      // its presence for an allocation. Bank allocations below follow the same pattern.
      if (line.bills.empty()) x.raw(in2 + QStringLiteral("<BILLALLOCATIONS.LIST>       </BILLALLOCATIONS.LIST>\r\n"));
      for (const auto& b : line.bills) {
        x.raw(in2 + QStringLiteral("<BILLALLOCATIONS.LIST>\r\n"));
        element(x, in3, QStringLiteral("NAME"), b.name);
        element(x, in3, QStringLiteral("BILLTYPE"), b.type);
        element(x, in3, QStringLiteral("AMOUNT"), b.amount);
        x.raw(in2 + QStringLiteral("</BILLALLOCATIONS.LIST>\r\n"));
      }
      if (line.bank.empty()) x.raw(in2 + QStringLiteral("<BANKALLOCATIONS.LIST>       </BANKALLOCATIONS.LIST>\r\n"));
      for (const auto& b : line.bank) {
        x.raw(in2 + QStringLiteral("<BANKALLOCATIONS.LIST>\r\n"));
        // This DATE is the voucher's own date; the allocation's dates follow under their own
        // names, each only if valid.
        if (v.date.isValid()) element(x, in3, QStringLiteral("DATE"), tally_date(v.date));
        if (b.instrument_date.isValid()) element(x, in3, QStringLiteral("INSTRUMENTDATE"), tally_date(b.instrument_date));
        if (b.bankers_date.isValid()) element(x, in3, QStringLiteral("BANKERSDATE"), tally_date(b.bankers_date));
        element(x, in3, QStringLiteral("TRANSACTIONTYPE"), b.transaction_type);
        if (!b.payment_favouring.isEmpty()) element(x, in3, QStringLiteral("PAYMENTFAVOURING"), b.payment_favouring);
        element(x, in3, QStringLiteral("INSTRUMENTNUMBER"), b.instrument_no);
        // Without its own amount the allocation has no AMOUNT element, leaving a reader only the
        // one of the ledger line.
        if (!b.amount.isEmpty()) element(x, in3, QStringLiteral("AMOUNT"), b.amount);
        x.raw(in2 + QStringLiteral("</BANKALLOCATIONS.LIST>\r\n"));
      }
      x.raw(in + QStringLiteral("</") + list + QStringLiteral(">\r\n"));
    }
  }
  x.raw(QStringLiteral("     </VOUCHER>\r\n"));
}

// `company` appears only in the report form; the collection form ignores it.
QByteArray daybook_xml(const std::vector<FakeVoucher>& vouchers, const QString& company, bool report_form,
                       bool with_lines, bool inject_controls) {
  XmlOut x(inject_controls);
  if (report_form) {
    x.raw(QStringLiteral("<ENVELOPE>\r\n <HEADER>\r\n  <TALLYREQUEST>Import Data</TALLYREQUEST>\r\n </HEADER>\r\n"
                         " <BODY>\r\n  <IMPORTDATA>\r\n   <REQUESTDESC>\r\n    <REPORTNAME>Vouchers</REPORTNAME>\r\n"
                         "    <STATICVARIABLES>\r\n     <SVCURRENTCOMPANY>"));
    x.text(company);
    x.raw(QStringLiteral("</SVCURRENTCOMPANY>\r\n    </STATICVARIABLES>\r\n   </REQUESTDESC>\r\n   <REQUESTDATA>\r\n"));
    for (const auto& v : vouchers) {
      x.raw(QStringLiteral("    <TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\r\n"));
      write_voucher(x, v, with_lines);
      x.raw(QStringLiteral("    </TALLYMESSAGE>\r\n"));
    }
    // TallyPrime ends the report with the company's info, which counts its vouchers.
    x.raw(QStringLiteral("    <TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\r\n     <COMPANY>\r\n"
                         "      <REMOTECMPINFO.LIST MERGE=\"Yes\">\r\n       <REMOTECMPNAME>"));
    x.text(company);
    // This VOUCHER is a number inside the company info and is written as 0 however many vouchers
    // precede it. A reader that matches the element name alone would find five vouchers in a
    // report of four.
    x.raw(QStringLiteral("</REMOTECMPNAME>\r\n       <VOUCHER>0</VOUCHER>\r\n      </REMOTECMPINFO.LIST>\r\n"
                         "     </COMPANY>\r\n    </TALLYMESSAGE>\r\n"));
    x.raw(QStringLiteral("   </REQUESTDATA>\r\n  </IMPORTDATA>\r\n </BODY>\r\n</ENVELOPE>\r\n"));
  } else {
    x.raw(QStringLiteral("<ENVELOPE>\r\n <HEADER>\r\n  <VERSION>1</VERSION>\r\n  <STATUS>1</STATUS>\r\n </HEADER>\r\n"
                         " <BODY>\r\n  <DESC>\r\n  </DESC>\r\n  <DATA>\r\n   <COLLECTION>\r\n"));
    // Here the vouchers sit directly under COLLECTION, with no TALLYMESSAGE around them.
    for (const auto& v : vouchers) write_voucher(x, v, with_lines);
    x.raw(QStringLiteral("   </COLLECTION>\r\n  </DATA>\r\n </BODY>\r\n</ENVELOPE>\r\n"));
  }
  // No XML declaration names an encoding, so the bytes must be UTF-8, the default for XML.
  return x.result().toUtf8();
}

}  // namespace test_support
