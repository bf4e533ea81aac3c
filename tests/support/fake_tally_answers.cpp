// How the fake TallyPrime answers each kind of request from its scenario.
#include <QRegularExpression>
#include <QStringEncoder>
#include <optional>

#include "tests/support/fake_tally.h"
#include "tests/support/fake_tally_import.h"
#include "tests/support/fake_tally_xml.h"

namespace test_support {

namespace {

// Takes a date as "20240401" or "01-Apr-2024". The C locale keeps the month names English whatever
// the machine's locale. Text that is empty or unreadable gives nullopt, which the callers treat as
// no bound on that side, not as an error.
std::optional<QDate> request_date(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  QDate d = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
  if (!d.isValid()) d = QLocale::c().toDate(text, QStringLiteral("dd-MMM-yyyy"));
  return d.isValid() ? std::optional(d) : std::nullopt;
}

// The value of a TDL string expression: "..." literals and $$StrByCharCode:N
// terms joined by "+". nullopt when the expression is broken, as when a quote
// inside a name ended a literal early; Tally then matches nothing.
std::optional<QString> tdl_string_value(const QString& expr) {
  QString out;
  qsizetype i = 0;
  const auto skip_blanks = [&] {
    while (i < expr.size() && expr[i] == u' ') ++i;
  };
  // Terms and "+" must alternate, and this flag says which is due. It starts true and each "+"
  // sets it again, so an empty expression and one ending in "+" both leave the loop with it set
  // and are refused.
  bool expect_term = true;
  skip_blanks();
  while (i < expr.size()) {
    if (!expect_term) {
      if (expr[i] != u'+') return std::nullopt;
      ++i;
      expect_term = true;
      skip_blanks();
      continue;
    }
    if (expr[i] == u'"') {
      // A literal has no escape for a quote: it ends at the very next one. "5" Pipe" therefore
      // reads as the literal 5 followed by a stray P where "+" is due, and the whole expression
      // yields nullopt.
      const qsizetype close = expr.indexOf(u'"', i + 1);
      if (close < 0) return std::nullopt;
      out += expr.mid(i + 1, close - i - 1);
      i = close + 1;
    } else if (expr.mid(i).startsWith(QStringLiteral("$$StrByCharCode:"))) {
      // 16 is the length of "$$StrByCharCode:". The digits after it are a decimal character code,
      // so "5"+$$StrByCharCode:34+" Pipe" gives 5" Pipe.
      i += 16;
      const qsizetype start = i;
      while (i < expr.size() && expr[i].isDigit()) ++i;
      if (i == start) return std::nullopt;
      out += QChar(expr.mid(start, i - start).toInt());
    } else {
      return std::nullopt;
    }
    expect_term = false;
    skip_blanks();
  }
  if (expect_term) return std::nullopt;
  return out;
}

// One request as answer_request() has parsed it. The body is kept because some answers search it
// for a formula or a style marker.
struct Request {
  QString body;
  QString id;
  QString company;  // as named by the request; empty: the current one
  // Both ends are inclusive; nullopt leaves that side open.
  std::optional<QDate> from, to;
};

// The failure shows in the envelope's STATUS of 0. The message is written as a value, with text(),
// because it can hold a company name taken from the request.
FakeReply error_reply(const QString& message, bool inject) {
  XmlOut x(inject);
  x.raw(QStringLiteral("<ENVELOPE><HEADER><VERSION>1</VERSION><STATUS>0</STATUS></HEADER><BODY><DATA><LINEERROR>"));
  x.text(message);
  x.raw(QStringLiteral("</LINEERROR></DATA></BODY></ENVELOPE>"));
  return xml_reply(x.result());
}

// Leaves ENVELOPE, BODY, DATA and COLLECTION open, so every use must be followed by
// collection_tail(), also when there is nothing to list.
QString collection_head() {
  return QStringLiteral("<ENVELOPE>\r\n <HEADER>\r\n  <VERSION>1</VERSION>\r\n  <STATUS>1</STATUS>\r\n </HEADER>\r\n"
                        " <BODY>\r\n  <DESC>\r\n  </DESC>\r\n  <DATA>\r\n   <COLLECTION>\r\n");
}

QString collection_tail() { return QStringLiteral("   </COLLECTION>\r\n  </DATA>\r\n </BODY>\r\n</ENVELOPE>\r\n"); }

// Takes the scenario non-const because it counts lists_before_loaded down: with 2, the first two
// requests get a well-formed empty collection and the third gets the companies.
FakeReply companies(FakeScenario& s, bool inject) {
  XmlOut x(inject);
  x.raw(collection_head());
  if (s.lists_before_loaded > 0) {
    --s.lists_before_loaded;
    x.raw(collection_tail());
    return xml_reply(x.result());
  }
  for (const auto& c : s.companies) {
    x.raw(QStringLiteral("    <COMPANY NAME=\""));
    x.text(c.name);
    x.raw(QStringLiteral("\" RESERVEDNAME=\"\">\r\n     <NAME TYPE=\"String\">"));
    x.text(c.name);
    x.raw(QStringLiteral("</NAME>\r\n    </COMPANY>\r\n"));
  }
  x.raw(collection_tail());
  return xml_reply(x.result());
}

// Item needs only a name member; body writes the child elements between the item's start and end
// tags. No items gives an empty collection, not an error.
template <typename Item, typename Body>
FakeReply collection(const std::vector<Item>& items, const QString& tag, bool inject, Body body) {
  XmlOut x(inject);
  x.raw(collection_head());
  for (const auto& item : items) {
    x.raw(QStringLiteral("    <%1 NAME=\"").arg(tag));
    x.text(item.name);
    x.raw(QStringLiteral("\" RESERVEDNAME=\"\">\r\n"));
    body(x, item);
    x.raw(QStringLiteral("    </%1>\r\n").arg(tag));
  }
  x.raw(collection_tail());
  return xml_reply(x.result());
}

// TallyPrime writes a group's parent with "&#4; " in front.
void parent_element(XmlOut& x, const QString& parent, bool marked = false) {
  if (parent.isEmpty()) return;
  x.raw(QStringLiteral("     <PARENT TYPE=\"String\">"));
  if (marked) x.raw(QStringLiteral("&#4; "));
  x.text(parent);
  x.raw(QStringLiteral("</PARENT>\r\n"));
}

// The wanted ledger is named only inside a formula in the request. Without that formula, with a
// broken expression or with an unknown name, the answer is an empty collection.
FakeReply closing_balance(const FakeCompany& c, const Request& r, bool inject) {
  static const QRegularExpression formula(QStringLiteral("<SYSTEM TYPE=\"Formulae\" NAME=\"ZELOnlyThis\">\\$Name = (.*?)</SYSTEM>"));
  const auto m = formula.match(r.body);
  // XML escapes are undone first, then the string expression is evaluated: tdl_string_value()
  // looks for real quote characters and would refuse escaped ones.
  const std::optional<QString> wanted = m.hasMatch() ? tdl_string_value(xml_unescape(m.captured(1))) : std::nullopt;
  // Copies, so that putting in a balance as on a date leaves the company's own ledgers alone.
  std::vector<FakeLedger> hits;
  for (const auto& l : c.ledgers)
    if (wanted && l.name.compare(*wanted, Qt::CaseInsensitive) == 0) hits.push_back(l);
  for (auto& l : hits) {
    const auto dated = c.balances_from.find(l.name);
    if (dated == c.balances_from.end() || !r.to) continue;
    // upper_bound finds the first key after the requested date, so the one before it is the latest
    // on or before that date. With keys 1 April and 1 May, a request to 30 April gets the April
    // value and one to 1 May the May value; one to 31 March finds nothing earlier and keeps the
    // closing balance.
    const auto later = dated->second.upper_bound(*r.to);
    if (later != dated->second.begin()) l.closing_balance = std::prev(later)->second;
  }
  return collection(hits, QStringLiteral("LEDGER"), inject, [](XmlOut& x, const FakeLedger& l) {
    if (l.closing_balance.isEmpty()) return;
    x.raw(QStringLiteral("     <CLOSINGBALANCE TYPE=\"Amount\">"));
    x.text(l.closing_balance);
    x.raw(QStringLiteral("</CLOSINGBALANCE>\r\n"));
  });
}

// Ledgers that are not billwise are left out altogether rather than listed with "No".
FakeReply billwise(const FakeCompany& c, bool inject) {
  std::vector<FakeLedger> hits;
  for (const auto& l : c.ledgers)
    if (l.billwise) hits.push_back(l);
  return collection(hits, QStringLiteral("LEDGER"), inject, [](XmlOut& x, const FakeLedger&) {
    x.raw(QStringLiteral("     <ISBILLWISEON TYPE=\"Logical\">Yes</ISBILLWISEON>\r\n"));
  });
}

FakeReply party_bills(const FakeCompany& c, const Request& r, bool inject) {
  // The capture runs up to a closing bracket directly followed by the SYSTEM end tag, so brackets
  // inside a party's name, as in "Rao (Pune)", do not cut it short.
  static const QRegularExpression formula(
      QStringLiteral("<SYSTEM TYPE=\"Formulae\" NAME=\"ZELbOfParty\">\\$\\$IsEqual:\\$Parent:\\((.*?)\\)</SYSTEM>"));
  const auto m = formula.match(r.body);
  const std::optional<QString> party = m.hasMatch() ? tdl_string_value(xml_unescape(m.captured(1))) : std::nullopt;
  XmlOut x(inject);
  x.raw(QStringLiteral("<ENVELOPE>\r\n <ZELBILLS>\r\n"));
  for (const auto& b : c.bills) {
    // Without a readable party no bill matches, and the reply is an empty ZELBILLS list.
    if (!party || b.party.compare(*party, Qt::CaseInsensitive) != 0) continue;
    x.raw(QStringLiteral("  <ZELBILL>\r\n"));
    // All six elements are written for a bill even when their value is empty, unlike the closing
    // balance, which is left out.
    const std::pair<const char*, QString> fields[] = {{"NAME", b.name},         {"BILLDATE", b.date},
                                                      {"PENDING", b.pending},   {"ORIGINAL", b.original},
                                                      {"OVERDUE", b.overdue},   {"PARTY", b.party}};
    for (const auto& [tag, value] : fields) {
      x.raw(QStringLiteral("   <%1>").arg(QLatin1String(tag)));
      x.text(value);
      x.raw(QStringLiteral("</%1>\r\n").arg(QLatin1String(tag)));
    }
    x.raw(QStringLiteral("  </ZELBILL>\r\n"));
  }
  x.raw(QStringLiteral(" </ZELBILLS>\r\n</ENVELOPE>\r\n"));
  return xml_reply(x.result());
}

// Returns the key looked up in FakeScenario::styles, so these strings must match the ones the
// tests put there. The order decides: a legacy export is recognised before its ID or date form is
// considered.
QString daybook_style(const Request& r) {
  // The date form is told by length alone: "20240401" has 8 characters, "01-Apr-2024" has 11, and
  // a missing date has 0 and counts as not ISO.
  const bool iso = first_text(r.body, QStringLiteral("SVFROMDATE")).size() == 8;
  if (r.body.contains(QStringLiteral("<TALLYREQUEST>Export Data</TALLYREQUEST>"))) return QStringLiteral("daybook_legacy");
  if (r.id == QStringLiteral("Day Book")) return iso ? QStringLiteral("daybook_prime_isodate") : QStringLiteral("daybook_prime");
  if (r.body.contains(QStringLiteral("<NATIVEMETHOD>*</NATIVEMETHOD>"))) return QStringLiteral("collection_native");
  return iso ? QStringLiteral("collection_fetch_isodate") : QStringLiteral("collection_fetch");
}

FakeReply daybook(const FakeScenario& s, const FakeCompany& c, const Request& r, bool inject) {
  const QString style = daybook_style(r);
  const auto it = s.styles.find(style);
  // imports_seen also counts imports that were answered with a failure. With
  // all_styles_after_imports at 2, Day Book requests follow `styles` until the second import has
  // arrived.
  const bool all = s.all_styles && s.imports_seen >= s.all_styles_after_imports;
  const StyleAnswer answer = all ? *s.all_styles : it == s.styles.end() ? StyleAnswer::Usable : it->second;
  if (answer == StyleAnswer::Failing) return FakeReply{500, "Internal Server Error", "text/plain", {}, "failed"};
  if (answer == StyleAnswer::EmptyBody) return FakeReply{200, "OK", "text/xml; charset=utf-8", {}, {}};
  if (answer == StyleAnswer::LineError) return error_reply(QStringLiteral("Could not find Report 'Day Book'!"), inject);
  std::vector<FakeVoucher> chosen;
  // Compares addresses, so c must refer to the element inside s.companies; a copy of the first
  // company would not be recognised.
  const bool first_company = &c == &s.companies.front();
  for (std::size_t i = 0; i < c.vouchers.size(); ++i) {
    const FakeVoucher& v = c.vouchers[i];
    if (answer == StyleAnswer::Empty) break;
    // The limit counts positions in the books, before the date filter. With a limit of 3 the
    // fourth voucher stays hidden even when the first three lie outside the period.
    if (first_company && s.shows_first_vouchers && i >= *s.shows_first_vouchers) break;
    if (r.from && v.date < *r.from) continue;
    if (r.to && v.date > *r.to) continue;
    chosen.push_back(v);
  }
  const bool report = style.startsWith(QStringLiteral("daybook"));
  QString reply = QString::fromUtf8(daybook_xml(chosen, c.name, report, answer != StyleAnswer::HeadsOnly, inject));
  if (answer == StyleAnswer::MismatchedEnds)
    reply.replace(QStringLiteral("</ALLLEDGERENTRIES.LIST>"), QStringLiteral("</LEDGERENTRIES.LIST>"));
  if (answer == StyleAnswer::CdataEnds) {
    static const QRegularExpression narration(QStringLiteral("<NARRATION>(.*?)</NARRATION>"));
    // The original narration is kept and a VOUCHER end tag added after it as plain character data,
    // so a client that cuts vouchers by searching for that tag cuts too early.
    reply.replace(narration, QStringLiteral("<NARRATION><![CDATA[\\1 </VOUCHER>]]></NARRATION>"));
  }
  return xml_reply(reply);
}

}  // namespace

bool is_import(const RecordedRequest& request) {
  return request.method != "GET" &&
         first_text(request.text(), QStringLiteral("TALLYREQUEST")) == QStringLiteral("Import Data");
}

// The order of the checks matters: an import is counted first, then failing IDs are refused, then
// the company list is answered, and only then is a company looked up. Imports and reports need
// that company.
FakeReply answer_request(FakeScenario& scenario, const RecordedRequest& recorded, bool inject) {
  // What a browser pointed at TallyPrime's port shows.
  if (recorded.method == "GET") return xml_reply(QStringLiteral("<RESPONSE>TallyPrime Server is Running</RESPONSE>"));
  Request r;
  r.body = recorded.text();
  r.id = first_text(r.body, QStringLiteral("ID"));
  r.company = xml_unescape(first_text(r.body, QStringLiteral("SVCURRENTCOMPANY")));
  r.from = request_date(first_text(r.body, QStringLiteral("SVFROMDATE")));
  r.to = request_date(first_text(r.body, QStringLiteral("SVTODATE")));

  const bool import = is_import(recorded);
  if (import) {
    // Counted before any fault or company check, so a refused import still uses up its number:
    // with failing holding 1, the first import gets status 500 and the next one is import 2.
    const int nth = ++scenario.imports_seen;
    if (scenario.import_faults.failing.count(nth))
      return FakeReply{500, "Internal Server Error", "text/plain", {}, "failed"};
  }
  if (scenario.failing_requests.count(r.id)) return FakeReply{500, "Internal Server Error", "text/plain", {}, "failed"};
  // Answered before the company lookup, so it works with no company open or an unknown one named.
  if (r.id == QStringLiteral("ZELCompanies")) return companies(scenario, inject);

  // TallyPrime takes a company's name in any case, with any run of blanks
  // where the name has one.
  const auto same_name = [](const QString& a, const QString& b) {
    // simplified() trims the ends and shrinks inner blanks to one, so " acme   TRADERS" matches
    // "Acme Traders".
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
  };
  // Points into the scenario itself: an import must change the stored books, and daybook()
  // recognises the first company by its address.
  FakeCompany* company = nullptr;
  for (auto& c : scenario.companies)
    if (r.company.isEmpty() || same_name(c.name, r.company)) {
      company = &c;
      break;
    }
  // With no name in the request this is reached only when the scenario has no companies.
  if (!company)
    return error_reply(r.company.isEmpty() ? QStringLiteral("No company is open")
                                           : QStringLiteral("Could not set 'SVCurrentCompany' to '%1'").arg(r.company),
                       inject);
  if (import) {
    FakeReply reply = import_data(*company, r.body, scenario.imports_seen, scenario.import_faults);
    // Clears the fault once it has struck, so it does not stop the server again after
    // listen_again().
    if (reply.stop_listening) scenario.import_faults.stop_at_vouchers = 0;
    return reply;
  }
  const FakeCompany& c = *company;

  if (r.id == QStringLiteral("ZELLedgers"))
    return collection(c.ledgers, QStringLiteral("LEDGER"), inject,
                      [](XmlOut& x, const FakeLedger& l) { parent_element(x, l.parent); });
  if (r.id == QStringLiteral("ZELGroups"))
    return collection(c.groups, QStringLiteral("GROUP"), inject,
                      [](XmlOut& x, const FakeGroup& g) { parent_element(x, g.parent, true); });
  if (r.id == QStringLiteral("ZELVchTypes"))
    return collection(c.voucher_types, QStringLiteral("VOUCHERTYPE"), inject,
                      [](XmlOut& x, const FakeVoucherType& t) { parent_element(x, t.parent); });
  if (r.id == QStringLiteral("ZELLedBal")) return closing_balance(c, r, inject);
  if (r.id == QStringLiteral("ZELBillWise")) return billwise(c, inject);
  if (r.id == QStringLiteral("ZELBills")) return party_bills(c, r, inject);
  // A legacy export may name the report in REPORTNAME instead of ID, so both are checked.
  if (r.id == QStringLiteral("Day Book") || r.id == QStringLiteral("ZELVouchers") ||
      first_text(r.body, QStringLiteral("REPORTNAME")) == QStringLiteral("Day Book"))
    return daybook(scenario, c, r, inject);
  return xml_reply(QStringLiteral("<RESPONSE>Unknown Request, cannot be processed</RESPONSE>\r\n"));
}

// Answers are composed in UTF-8 and converted here as a whole; only the body changes, not the
// reply's headers or content type.
QByteArray encode_reply(const QByteArray& utf8_body, ReplyEncoding encoding) {
  const QString text = QString::fromUtf8(utf8_body);
  switch (encoding) {
    case ReplyEncoding::Utf8:
      return utf8_body;
    case ReplyEncoding::Utf16LeBom:
    case ReplyEncoding::Utf16LeNoBom: {
      QStringEncoder to16(QStringEncoder::Utf16LE, encoding == ReplyEncoding::Utf16LeBom
                                                       ? QStringEncoder::Flag::WriteBom
                                                       : QStringEncoder::Flag::Default);
      return to16.encode(text);
    }
    case ReplyEncoding::Latin1:
    case ReplyEncoding::AsciiExport: {
      // The highest code point that is kept. An e-acute (U+00E9) stays one byte in Latin1 and
      // becomes "?" in AsciiExport; the rupee sign (U+20B9) becomes "?" in both.
      const char32_t top = encoding == ReplyEncoding::Latin1 ? 0xff : 0x7f;
      QByteArray out;
      out.reserve(text.size());
      // Goes by whole code points, so a character that takes two UTF-16 units becomes one "?", not
      // two.
      for (char32_t c : text.toUcs4()) out.append(c <= top ? static_cast<char>(c) : '?');
      return out;
    }
  }
  return utf8_body;
}

}  // namespace test_support
