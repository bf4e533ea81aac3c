// The fake TallyPrime's books: ledgers and vouchers imported, banker's dates altered.
#include "tests/support/fake_tally_import.h"

#include <QRegularExpression>
#include <optional>

#include "zel/decimal/decimal.h"

namespace test_support {

using zel::Decimal;

// Finds the first element of that name at whatever depth, so callers cut out nested lists that use
// the same tag. The tag must be followed by a space or ">", so NAME does not match NAMEX. Entities
// come back still escaped, and an absent element looks the same as an empty one.
QString first_text(const QString& body, const QString& tag) {
  const QRegularExpression re(QStringLiteral("<%1(?:\\s[^>]*)?>(.*?)</%1>").arg(QRegularExpression::escape(tag)),
                              QRegularExpression::DotMatchesEverythingOption);
  const auto m = re.match(body);
  return m.hasMatch() ? m.captured(1) : QString();
}

// The ampersand has to come last. Replaced first, "&amp;lt;" would turn into "&lt;" and then into
// "<", although it stands for the text "&lt;".
QString xml_unescape(QString text) {
  text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
      .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
      .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
      .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
      .replace(QStringLiteral("&#x27;"), QStringLiteral("'"))
      .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
      .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return text;
}

// The content type promises UTF-8 and toUtf8 keeps that promise; the two have to change together.
FakeReply xml_reply(const QString& text) { return FakeReply{200, "OK", "text/xml; charset=utf-8", {}, text.toUtf8()}; }

namespace {

constexpr auto DOT_ALL = QRegularExpression::DotMatchesEverythingOption;

QString value(const QString& body, const char* tag) { return xml_unescape(first_text(body, QLatin1String(tag))); }

// Reads double-quoted values only. The word boundary keeps NAME from matching the end of a longer
// name such as RESERVEDNAME.
QString attribute(const QString& head, const char* name) {
  const QRegularExpression re(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(QLatin1String(name)));
  const auto m = re.match(head);
  return m.hasMatch() ? xml_unescape(m.captured(1)) : QString();
}

// Dates come without separators: 20240103 is 3 January 2024. Anything else gives an invalid date,
// which voucher_problem refuses for the voucher itself and which means no date on an allocation.
QDate tally_date(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd")); }

std::optional<Decimal> amount_of(const QString& text) { return Decimal::parse(QStringView(text).trimmed()); }

// Compared as numbers when both parse, otherwise as trimmed texts, so two empty amounts count as
// the same.
bool same_amount(const QString& a, const QString& b) {
  const auto x = amount_of(a), y = amount_of(b);
  return x && y ? *x == *y : a.trimmed() == b.trimmed();
}

// Used to look up ledgers, groups, voucher types and parties. dropped_by is stricter and compares
// ledger and party names exactly.
bool same_name(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Group 1 is the list's tag and group 2 its content, and read_voucher relies on both numbers. The
// back reference makes a list end at the closing tag of its own kind.
const QRegularExpression& ledger_list() {
  static const QRegularExpression re(QStringLiteral("<(ALLLEDGERENTRIES|LEDGERENTRIES)\\.LIST\\b[^>]*>(.*?)</\\1\\.LIST>"),
                                     DOT_ALL);
  return re;
}
const QRegularExpression& bank_list() {
  static const QRegularExpression re(QStringLiteral("<BANKALLOCATIONS\\.LIST\\b[^>]*>(.*?)</BANKALLOCATIONS\\.LIST>"),
                                     DOT_ALL);
  return re;
}
const QRegularExpression& bill_list() {
  static const QRegularExpression re(QStringLiteral("<BILLALLOCATIONS\\.LIST\\b[^>]*>(.*?)</BILLALLOCATIONS\\.LIST>"),
                                     DOT_ALL);
  return re;
}

// One voucher message as the fake reads it.
struct VoucherMessage {
  // Empty when the message names none, which take_message treats as Create.
  QString action;
  // Used by alter_voucher to find the stored voucher when the message has no GUID element.
  QString remote_id;
  FakeVoucher voucher;
  // Runs parallel to voucher.lines: voucher_problem reads both by the same index, so an entry has
  // to be added for each line, even an empty one.
  std::vector<QString> deemed_positive;  // per line, as written
};

// Reads without judging. Missing elements become empty texts or invalid dates, and voucher_problem
// or dropped_by decides later what to make of them.
VoucherMessage read_voucher(const QString& head, const QString& content) {
  VoucherMessage m;
  m.action = attribute(head, "ACTION");
  m.remote_id = attribute(head, "REMOTEID");
  // The voucher's own fields are read with the ledger lists cut out, as first_text would otherwise
  // take a tag of the same name from inside a line.
  QString top = content;
  top.remove(ledger_list());
  FakeVoucher& v = m.voucher;
  v.date = tally_date(value(top, "DATE"));
  v.type = value(top, "VOUCHERTYPENAME");
  if (v.type.isEmpty()) v.type = attribute(head, "VCHTYPE");
  v.number = value(top, "VOUCHERNUMBER");
  v.narration = value(top, "NARRATION");
  v.guid = value(top, "GUID");
  v.master_id = value(top, "MASTERID");
  v.party = value(top, "PARTYLEDGERNAME");
  v.cancelled = value(top, "ISCANCELLED").trimmed() == QStringLiteral("Yes");
  v.optional = value(top, "ISOPTIONAL").trimmed() == QStringLiteral("Yes");
  for (auto it = ledger_list().globalMatch(content); it.hasNext();) {
    const auto lm = it.next();
    const QString body = lm.captured(2);
    FakeLedgerLine line;
    line.all_entries = lm.captured(1) == QStringLiteral("ALLLEDGERENTRIES");
    for (auto b = bank_list().globalMatch(body); b.hasNext();) {
      const QString alloc = b.next().captured(1);
      if (alloc.trimmed().isEmpty()) continue;  // what Tally writes on a line without bank details
      FakeBankAllocation a;
      a.instrument_no = value(alloc, "INSTRUMENTNUMBER");
      a.bankers_date = tally_date(value(alloc, "BANKERSDATE"));
      a.amount = value(alloc, "AMOUNT").trimmed();
      a.transaction_type = value(alloc, "TRANSACTIONTYPE");
      a.payment_favouring = value(alloc, "PAYMENTFAVOURING");
      a.instrument_date = tally_date(value(alloc, "INSTRUMENTDATE"));
      line.bank.push_back(a);
    }
    for (auto b = bill_list().globalMatch(body); b.hasNext();) {
      const QString bill = b.next().captured(1);
      FakeBillAllocation a{value(bill, "NAME"), value(bill, "BILLTYPE"), value(bill, "AMOUNT").trimmed()};
      // A list with neither name nor amount is an empty placeholder. Kept, it would count as an
      // allocation when dropped_by compares the numbers of bills.
      if (!a.name.isEmpty() || !a.amount.isEmpty()) line.bills.push_back(a);
    }
    // Allocations have an AMOUNT of their own, which may come before the line's. With the lists
    // left in, an entry of -100.00 split into -60.00 and -40.00 could be read as -60.00.
    QString own = body;
    own.remove(bank_list()).remove(bill_list());
    line.ledger = value(own, "LEDGERNAME");
    line.amount = value(own, "AMOUNT").trimmed();
    m.deemed_positive.push_back(value(own, "ISDEEMEDPOSITIVE").trimmed());
    v.lines.push_back(line);
  }
  return m;
}

// The outcome of one request over all its messages. An error is a refusal with a reason, while an
// exception is a message or action that is not handled at all and adds no text.
struct Counts {
  int created = 0, altered = 0, errors = 0, exceptions = 0;
  // Master id of the voucher created or altered last; it stays 0 when there was none.
  int last_voucher_id = 0;
  QStringList line_errors;
  // Raises the count and adds the text together, so ERRORS equals the number of LINEERROR elements
  // in the response.
  void refuse(const QString& why) {
    ++errors;
    line_errors << why;
  }
};

bool has_ledger(const FakeCompany& c, const QString& name) {
  for (const auto& l : c.ledgers)
    if (same_name(l.name, name)) return true;
  return false;
}

// The pointer leads into `bills` itself, so the caller can reduce the bill in place; it holds only
// until the vector changes size. Bill names must match exactly, the party without regard to case.
FakeBill* find_bill(std::vector<FakeBill>& bills, const QString& party, const QString& name) {
  for (auto& b : bills)
    if (b.name == name && same_name(b.party, party)) return &b;
  return nullptr;
}

// Why TallyPrime would refuse the voucher, or empty. On success the bills it
// settles are already reduced in `bills`.
QString voucher_problem(const FakeCompany& c, const VoucherMessage& m, std::vector<FakeBill>& bills) {
  // The first check that fails gives the reason. Some bills may be reduced by then, so the caller
  // has to pass a copy and drop it on a refusal, as create_voucher does.
  const FakeVoucher& v = m.voucher;
  bool type_known = false;
  for (const auto& t : c.voucher_types) type_known = type_known || same_name(t.name, v.type);
  if (!type_known) return QStringLiteral("Voucher Type '%1' does not exist!").arg(v.type);
  if (!v.date.isValid()) return QStringLiteral("Voucher date is missing or wrong");
  if (v.lines.size() < 2) return QStringLiteral("A voucher needs at least two ledger entries");
  // `total` is the signed sum of the entries and must end at zero; `debit` adds up the negative
  // entries with their sign turned and serves for the message.
  Decimal total, debit;
  for (size_t i = 0; i < v.lines.size(); ++i) {
    const FakeLedgerLine& line = v.lines[i];
    if (!has_ledger(c, line.ledger)) return QStringLiteral("Ledger '%1' does not exist!").arg(line.ledger);
    const auto amount = amount_of(line.amount);
    if (!amount) return QStringLiteral("Amount '%1' of '%2' is not a number").arg(line.amount, line.ledger);
    const QString& deemed = m.deemed_positive[i];
    // Yes has to go with a negative amount and every other value with one that is not negative. A
    // line without the element is not checked.
    if (!deemed.isEmpty() && (deemed == QStringLiteral("Yes")) != amount->is_negative())
      return QStringLiteral("ISDEEMEDPOSITIVE of '%1' does not agree with its amount %2").arg(line.ledger, line.amount);
    // The order of the entries counts: a debit has to lead, and a zero amount is not a debit.
    if (i == 0 && !amount->is_negative())
      return QStringLiteral("The first entry ('%1') is not a debit").arg(line.ledger);
    total += *amount;
    if (amount->is_negative()) debit -= *amount;
    // A bank ledger's line may come without allocations, but where they are given they must add up
    // to the entry with its sign: -60.00 and -40.00 for an entry of -100.00.
    if (!line.bank.empty()) {
      Decimal banked;
      for (const auto& a : line.bank) {
        const auto part = amount_of(a.amount);
        if (!part) return QStringLiteral("Bank allocation amount '%1' of '%2' is not a number").arg(a.amount, line.ledger);
        banked += *part;
      }
      if (banked != *amount)
        return QStringLiteral("Bank allocations of '%1' total %2 but the entry is %3")
            .arg(line.ledger, banked.fixed(2), amount->fixed(2));
    }
    for (const auto& b : line.bills) {
      const auto part = amount_of(b.amount);
      if (!part) return QStringLiteral("Bill amount '%1' of '%2' is not a number").arg(b.amount, b.name);
      // Other kinds of bill allocation need a readable amount but settle nothing.
      if (b.type != QStringLiteral("Agst Ref")) continue;
      FakeBill* bill = find_bill(bills, line.ledger, b.name);
      if (!bill) return QStringLiteral("Bill '%1' of '%2' does not exist").arg(b.name, line.ledger);
      const Decimal pending = amount_of(bill->pending).value_or(Decimal());
      const Decimal left = pending + *part;
      // A pending of -500.00 with 200.00 allocated leaves -300.00 and with 500.00 leaves zero;
      // both pass. With 600.00 it leaves 100.00, whose sign has turned, so the bill is
      // over-allocated. A bill already at zero takes no further amount.
      if (!left.is_zero() && left.sign() != pending.sign())
        return QStringLiteral("Bill '%1' of '%2' is over-allocated: %3 pending, %4 allocated")
            .arg(b.name, line.ledger, pending.abs().fixed(2), part->abs().fixed(2));
      // Written back at once, so that a second allocation to the same bill in this voucher is
      // measured against what is left.
      bill->pending = left.fixed(2);
    }
  }
  // Entries of -100.00 and 90.00 give a total of -10.00 and a debit of 100.00, so the message
  // shows 100.00 Dr, 90.00 Cr (100.00 - 10.00) and a difference of 10.00.
  if (!total.is_zero())
    return QStringLiteral("Voucher totals do not match! Dr: %1 Dr Cr: %2 Cr Diff: %3")
        .arg(debit.fixed(2, true), (debit + total).fixed(2, true), total.abs().fixed(2, true));
  return {};
}

// An id that is not a number counts as 0, and a company without vouchers starts at 1.
int next_master_id(const FakeCompany& c) {
  int top = 0;
  for (const auto& v : c.vouchers) top = std::max(top, v.master_id.toInt());
  return top + 1;
}

// Numbers run separately for each voucher type. One that is not a plain integer, such as "A/7",
// counts as 0 and does not move the run.
QString next_number(const FakeCompany& c, const QString& type) {
  int top = 0;
  for (const auto& v : c.vouchers)
    if (same_name(v.type, type)) top = std::max(top, v.number.toInt());
  return QString::number(top + 1);
}

// Tally's balances move with every voucher kept in the books: the closing,
// and each balance as on a date from the voucher's date on.
void move_balances(FakeCompany& c, const FakeVoucher& v) {
  // Such vouchers still go into the list in create_voucher; they just leave the balances alone.
  if (v.optional || v.cancelled) return;
  for (const FakeLedgerLine& line : v.lines) {
    const std::optional<Decimal> amount = amount_of(line.amount);
    if (!amount) continue;
    // Adds the signed amount, so a debit makes the balance more negative. A balance that is not a
    // number stays as it is.
    const auto shift = [&](QString& balance) {
      if (const std::optional<Decimal> was = amount_of(balance)) balance = (*was + *amount).fixed(2);
    };
    for (FakeLedger& l : c.ledgers) {
      if (!same_name(l.name, line.ledger)) continue;
      // An empty closing balance stays empty and does not start from zero.
      if (!l.closing_balance.isEmpty()) shift(l.closing_balance);
      // The dated balances go by the master's own name, as the balance request reads them.
      const auto dated = c.balances_from.find(l.name);
      if (dated == c.balances_from.end()) continue;
      std::map<QDate, QString>& by_date = dated->second;
      // A date without a balance first gets a copy of the one before it. With -50100.00 on 1
      // January and -49662.43 on 3 January, a credit of 50.00 on 2 January adds that day at
      // -50100.00; the loop then makes it -50050.00 and the third -49612.43. A voucher older than
      // the first balance adds no day and shifts them all.
      if (const auto later = by_date.upper_bound(v.date); later != by_date.begin() && !by_date.count(v.date))
        by_date[v.date] = std::prev(later)->second;
      for (auto it = by_date.lower_bound(v.date); it != by_date.end(); ++it) shift(it->second);
    }
  }
}

// The checks reduce a copy of the bills, which replaces the company's own only once the voucher
// has passed, so a refused voucher changes nothing in the books.
void create_voucher(FakeCompany& c, const VoucherMessage& m, Counts& counts) {
  std::vector<FakeBill> bills = c.bills;
  if (const QString why = voucher_problem(c, m, bills); !why.isEmpty()) return counts.refuse(why);
  FakeVoucher v = m.voucher;
  const int id = next_master_id(c);
  v.master_id = QString::number(id);
  // Replaces whatever GUID the message carried, so a later alteration has to name this one. The id
  // is padded to twelve digits: 4 becomes 000000000004.
  v.guid = QStringLiteral("8c1f6a2e-fake-4b7d-9e51-%1").arg(id, 12, 10, QLatin1Char('0'));
  if (v.number.isEmpty()) v.number = next_number(c, v.type);
  // The first line without bank allocations names the party. When each line has some, the party
  // stays empty.
  if (v.party.isEmpty())
    for (const auto& line : v.lines)
      if (line.bank.empty()) {
        v.party = line.ledger;
        break;
      }
  // Bills settled in full leave the list, as would one whose pending amount cannot be read, since
  // that counts as zero.
  std::erase_if(bills, [](const FakeBill& b) { return amount_of(b.pending).value_or(Decimal()).is_zero(); });
  c.bills = std::move(bills);
  // Has to come before the push, which moves the contents out of `v`.
  move_balances(c, v);
  c.vouchers.push_back(std::move(v));
  ++counts.created;
  counts.last_voucher_id = id;
}

// What an alteration would lose of the stored voucher; empty when it keeps
// everything (banker's dates may be set or changed, never removed).
QString dropped_by(const FakeVoucher& stored, const FakeVoucher& altered) {
  // The cancelled and optional marks, the ids and all_entries are not compared. alter_voucher
  // copies nothing but banker's dates, so a difference in those has no effect on the books.
  if (stored.date != altered.date) return QStringLiteral("the date");
  if (!same_name(stored.type, altered.type)) return QStringLiteral("the voucher type");
  if (stored.number != altered.number) return QStringLiteral("the voucher number");
  if (stored.narration != altered.narration) return QStringLiteral("the narration");
  // A stored voucher without a party accepts whatever party the alteration names, though that name
  // is not stored.
  if (!stored.party.isEmpty() && stored.party != altered.party) return QStringLiteral("the party ledger");
  if (stored.lines.size() != altered.lines.size()) return QStringLiteral("ledger entries");
  for (size_t i = 0; i < stored.lines.size(); ++i) {
    const FakeLedgerLine &s = stored.lines[i], &a = altered.lines[i];
    const QString where = QStringLiteral(" of entry %1 ('%2')").arg(i).arg(s.ledger);
    // Entries are matched by position, so the same entries in another order count as a loss.
    if (s.ledger != a.ledger || !same_amount(s.amount, a.amount)) return QStringLiteral("the ledger or amount") + where;
    if (s.bills.size() != a.bills.size()) return QStringLiteral("bill allocations") + where;
    for (size_t j = 0; j < s.bills.size(); ++j)
      if (s.bills[j].name != a.bills[j].name || s.bills[j].type != a.bills[j].type ||
          !same_amount(s.bills[j].amount, a.bills[j].amount))
        return QStringLiteral("bill allocation %1").arg(j) + where;
    if (s.bank.size() != a.bank.size()) return QStringLiteral("bank allocations") + where;
    for (size_t j = 0; j < s.bank.size(); ++j) {
      const FakeBankAllocation &sb = s.bank[j], &ab = a.bank[j];
      const QString alloc = QStringLiteral("bank allocation %1").arg(j) + where;
      // The banker's date is missing from this comparison because it is the one detail that may
      // differ; its removal is caught just below.
      if (sb.instrument_no != ab.instrument_no || !same_amount(sb.amount, ab.amount) ||
          sb.transaction_type != ab.transaction_type || sb.payment_favouring != ab.payment_favouring ||
          sb.instrument_date != ab.instrument_date)
        return QStringLiteral("the details of ") + alloc;
      if (sb.bankers_date.isValid() && !ab.bankers_date.isValid()) return QStringLiteral("the banker's date of ") + alloc;
    }
  }
  return {};
}

void alter_voucher(FakeCompany& c, const VoucherMessage& m, Counts& counts) {
  // The GUID element goes before the REMOTEID attribute, which is used only when the element is
  // absent or empty.
  const QString guid = !m.voucher.guid.isEmpty() ? m.voucher.guid : m.remote_id;
  FakeVoucher* stored = nullptr;
  // An empty GUID matches nothing, not even a stored voucher whose own is empty. Should two
  // vouchers share a GUID, the later one is taken.
  for (auto& v : c.vouchers)
    if (!guid.isEmpty() && v.guid == guid) stored = &v;
  if (!stored) return counts.refuse(QStringLiteral("Voucher to alter not found (GUID '%1')").arg(guid));
  if (const QString lost = dropped_by(*stored, m.voucher); !lost.isEmpty())
    return counts.refuse(QStringLiteral("Alteration of voucher %1 would drop %2").arg(stored->master_id, lost));
  // dropped_by has made sure that both vouchers have the same number of lines and of allocations
  // on each, so these indexes hold on both sides. Amounts cannot have changed, so balances and
  // bills need no update.
  for (size_t i = 0; i < stored->lines.size(); ++i)
    for (size_t j = 0; j < stored->lines[i].bank.size(); ++j)
      stored->lines[i].bank[j].bankers_date = m.voucher.lines[i].bank[j].bankers_date;
  ++counts.altered;
  counts.last_voucher_id = stored->master_id.toInt();
}

void create_ledger(FakeCompany& c, const QString& head, const QString& content, Counts& counts) {
  QString name = attribute(head, "NAME");
  if (name.isEmpty()) name = value(content, "NAME");
  const QString parent = value(content, "PARENT");
  // Unlike a voucher, a ledger without an action is not taken as Create. It counts as an exception
  // and gives the sender no line error.
  if (attribute(head, "ACTION") != QStringLiteral("Create")) return void(++counts.exceptions);
  if (name.trimmed().isEmpty()) return counts.refuse(QStringLiteral("Ledger name is missing"));
  if (has_ledger(c, name)) return counts.refuse(QStringLiteral("Ledger '%1' already exists").arg(name));
  bool group_known = false;
  for (const auto& g : c.groups) group_known = group_known || same_name(g.name, parent);
  if (!group_known) return counts.refuse(QStringLiteral("Could not find Group '%1'").arg(parent));
  // The new ledger starts with an empty closing balance, which move_balances leaves empty when
  // vouchers are posted to it.
  c.ledgers.push_back({name, parent, QString(), value(content, "ISBILLWISEON").trimmed() == QStringLiteral("Yes")});
  ++counts.created;
}

// Handles one element per message and looks for a voucher first; a message with neither a voucher
// nor a ledger is an exception.
void take_message(FakeCompany& c, const QString& message, Counts& counts) {
  // The word boundary keeps <LEDGER from matching <LEDGERNAME>, and <VOUCHER below from matching
  // <VOUCHERTYPENAME>.
  static const QRegularExpression ledger(QStringLiteral("<LEDGER\\b([^>]*)>(.*?)</LEDGER>"), DOT_ALL);
  static const QRegularExpression voucher(QStringLiteral("<VOUCHER\\b([^>]*)>(.*?)</VOUCHER>"), DOT_ALL);
  if (const auto m = voucher.match(message); m.hasMatch()) {
    const VoucherMessage v = read_voucher(m.captured(1), m.captured(2));
    if (v.action == QStringLiteral("Alter")) return alter_voucher(c, v, counts);
    if (v.action == QStringLiteral("Create") || v.action.isEmpty()) return create_voucher(c, v, counts);
    return void(++counts.exceptions);
  }
  if (const auto m = ledger.match(message); m.hasMatch()) return create_ledger(c, m.captured(1), m.captured(2), counts);
  ++counts.exceptions;
}

QString response(const Counts& counts) {
  QString out = QStringLiteral("<RESPONSE>\r\n");
  for (const QString& e : counts.line_errors) {
    QString text = e;
    // The ampersand goes first here, the reverse of xml_unescape, so that those of the entities
    // made next are not escaped again.
    text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
    out += QStringLiteral(" <LINEERROR>") + text + QStringLiteral("</LINEERROR>\r\n");
  }
  // The refusals above are joined on with + and stay out of these arg calls, so a "%1" inside a
  // ledger name is not taken for a place to fill.
  out += QStringLiteral(
             " <CREATED>%1</CREATED>\r\n <ALTERED>%2</ALTERED>\r\n <DELETED>0</DELETED>\r\n <LASTVCHID>%3</LASTVCHID>\r\n"
             " <LASTMID>0</LASTMID>\r\n <COMBINED>0</COMBINED>\r\n <IGNORED>0</IGNORED>\r\n <ERRORS>%4</ERRORS>\r\n"
             " <CANCELLED>0</CANCELLED>\r\n <EXCEPTIONS>%5</EXCEPTIONS>\r\n")
             .arg(counts.created)
             .arg(counts.altered)
             .arg(counts.last_voucher_id)
             .arg(counts.errors)
             .arg(counts.exceptions);
  return out + QStringLiteral("</RESPONSE>\r\n");
}

}  // namespace

// Takes the messages of one request in order and each on its own, so a refusal does not undo the
// ones before it. `nth` is matched against the request numbers in `faults`, which can lose the
// answer, falsify it or cut the import short.
FakeReply import_data(FakeCompany& company, const QString& body, int nth, const ImportFaults& faults) {
  static const QRegularExpression message(QStringLiteral("<TALLYMESSAGE\\b[^>]*>(.*?)</TALLYMESSAGE>"), DOT_ALL);
  const bool drop = faults.drop_connection_on == nth;
  FakeReply dropped;
  dropped.drop_connection = true;
  // Sets stop_listening on `dropped` as well as answering, so the caller can return `dropped` at
  // once. The count covers all vouchers of the company, not just those of this request, and a
  // limit of 0 turns it off.
  const auto stops = [&] {
    dropped.stop_listening = faults.stop_at_vouchers > 0 &&
                             static_cast<int>(company.vouchers.size()) >= faults.stop_at_vouchers;
    return dropped.stop_listening;
  };
  // Nothing of the request reaches the books on this path. With drop_after_storing the messages
  // are taken first and only the answer is lost, which looks the same to the sender.
  if (drop && !faults.drop_after_storing) return dropped;
  const auto limit = faults.accept_first.find(nth);
  Counts counts;
  // Both faults claim one creation for each message while the company stays untouched. LASTVCHID
  // stays 0, as no voucher was given an id.
  if (faults.created_unstored.count(nth) || faults.error_envelope_created.count(nth)) {
    for (auto it = message.globalMatch(body); it.hasNext(); it.next()) ++counts.created;
    if (faults.created_unstored.count(nth)) return xml_reply(response(counts));
    return xml_reply(QStringLiteral("<ENVELOPE>\r\n <HEADER>\r\n  <VERSION>1</VERSION>\r\n  <STATUS>0</STATUS>\r\n"
                                    " </HEADER>\r\n <BODY>\r\n  <DATA>\r\n   <IMPORTRESULT>\r\n") +
                     response(counts) + QStringLiteral("   </IMPORTRESULT>\r\n  </DATA>\r\n </BODY>\r\n</ENVELOPE>\r\n"));
  }
  // Asked before the first message as well, so books that already hold the limit take nothing
  // more.
  if (stops()) return dropped;
  int index = 0;
  for (auto it = message.globalMatch(body); it.hasNext(); ++index) {
    const QString text = it.next().captured(1);
    // A limit of 2 takes the messages at index 0 and 1. The third and later ones are each refused
    // with their number counted from 1, so the errors show how many were left out.
    if (limit != faults.accept_first.end() && index >= limit->second) {
      counts.refuse(QStringLiteral("Import stopped: message %1 was not taken").arg(index + 1));
      continue;
    }
    take_message(company, text, counts);
    // With a limit of 5 and 3 vouchers in the books, a request with four good vouchers stores two
    // and ends here; the other two are not read.
    if (stops()) return dropped;
  }
  if (drop) return dropped;
  FakeReply reply = xml_reply(response(counts));
  // The mark goes on a complete reply, so the books already hold what the request brought when the
  // stall comes.
  reply.stall = faults.stall_on == nth;
  return reply;
}

}  // namespace test_support
