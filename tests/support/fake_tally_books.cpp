/*
 * Turns the companies of a scenario into indented JSON and back, and keeps that text in a file
 * that is replaced whole. Writing goes from a company down through vouchers and ledger lines to
 * allocations; reading mirrors it and passes down the path of each value, so that an error can
 * name the spot. The keys of both directions have to be changed together, because reading accepts
 * no missing key. On the file side the name is resolved by books_file first, the result is locked
 * with BooksLock, and the same path then serves for loading and saving.
 */
#include "tests/support/fake_tally_books.h"

#include "zel/system/file_io.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace test_support {

namespace {

// Used for writing and for parsing alike, so a day reads back as it was written: 2 January 2024 is
// 2024-01-02.
const QString DATE_FORMAT = QStringLiteral("yyyy-MM-dd");
// Written into each file and compared for equality on reading, so raising it makes
// scenario_from_books refuse the files written before.
constexpr int BOOKS_VERSION = 1;

// An invalid date becomes an empty text, which date_of turns back into an invalid date. An
// allocation without a banker's date survives the round trip that way.
QString date_text(const QDate& d) { return d.isValid() ? d.toString(DATE_FORMAT) : QString(); }

// Keeps the order of the items. An empty vector gives an empty array, not an absent key, which
// list would refuse.
template <typename Item, typename Write>
QJsonArray array_of(const std::vector<Item>& items, Write write) {
  QJsonArray out;
  for (const Item& item : items) out.append(write(item));
  return out;
}

// Reading stops at the first value that is not what books_json writes, naming
// where it is: read leniently, such a file loads as empty books and the next
// write loses whatever it held.
[[noreturn]] void misfit(const QString& where, const QString& what) {
  // With the path in front, a message reads like "companies[0].vouchers[2].date is missing".
  throw BooksWrongShape((where + u' ' + what).toStdString());
}

// The root object has an empty path, so its keys stand without a leading dot: "companies", and one
// level down "companies[0].name".
QString at(const QString& where, const char* key) {
  return where.isEmpty() ? QString::fromLatin1(key) : where + u'.' + QLatin1String(key);
}

// The shared check behind text, flag and list. An absent key comes back as Undefined, which is how
// "is missing" is told from "is not a text"; a JSON null counts as the wrong type.
QJsonValue field(const QJsonObject& o, const QString& where, const char* key, QJsonValue::Type type,
                 const char* kind) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.type() != type)
    misfit(at(where, key), v.isUndefined() ? QStringLiteral("is missing") : QStringLiteral("is not %1").arg(kind));
  return v;
}

// An empty text is accepted. Amounts are kept as texts too, so a bare JSON number in their place
// is refused.
QString text(const QJsonObject& o, const QString& where, const char* key) {
  return field(o, where, key, QJsonValue::String, "a text").toString();
}

bool flag(const QJsonObject& o, const QString& where, const char* key) {
  return field(o, where, key, QJsonValue::Bool, "true or false").toBool();
}

// Empty text means no date and comes back as an invalid QDate, so a caller that needs a real day
// has to check for it. Any other text must parse: 2024-02-30 throws.
QDate date_of(const QString& text, const QString& where) {
  if (text.isEmpty()) return {};
  const QDate d = QDate::fromString(text, DATE_FORMAT);
  if (!d.isValid()) misfit(where, QStringLiteral("is not a date (YYYY-MM-DD)"));
  return d;
}

QDate date(const QJsonObject& o, const QString& where, const char* key) {
  return date_of(text(o, where, key), at(where, key));
}

// Hands each element to `read` together with the element's own path, which is how nested lists
// build up paths such as companies[0].vouchers[2].lines[1]. One element that does not fit ends the
// whole load.
template <typename Item, typename Read>
std::vector<Item> list(const QJsonObject& o, const QString& where, const char* key, Read read) {
  const QJsonArray items = field(o, where, key, QJsonValue::Array, "a list").toArray();
  std::vector<Item> out;
  for (qsizetype i = 0; i < items.size(); ++i) {
    const QString item = QStringLiteral("%1[%2]").arg(at(where, key)).arg(i);
    if (!items[i].isObject()) misfit(item, QStringLiteral("is not an object"));
    out.push_back(read(items[i].toObject(), item));
  }
  return out;
}

QJsonObject bank_json(const FakeBankAllocation& a) {
  return {{"instrument_no", a.instrument_no},         {"bankers_date", date_text(a.bankers_date)},
          {"amount", a.amount},                       {"transaction_type", a.transaction_type},
          {"payment_favouring", a.payment_favouring}, {"instrument_date", date_text(a.instrument_date)}};
}

// The values go in by position, so their order has to follow the members of FakeBankAllocation.
// Two texts swapped here would still compile and load into each other's place.
FakeBankAllocation bank_from_json(const QJsonObject& o, const QString& w) {
  return {text(o, w, "instrument_no"),    date(o, w, "bankers_date"),      text(o, w, "amount"),
          text(o, w, "transaction_type"), text(o, w, "payment_favouring"), date(o, w, "instrument_date")};
}

QJsonObject line_json(const FakeLedgerLine& l) {
  return {{"ledger", l.ledger},
          {"amount", l.amount},
          {"all_entries", l.all_entries},
          {"bank", array_of(l.bank, bank_json)},
          {"bills", array_of(l.bills, [](const FakeBillAllocation& b) {
             return QJsonObject{{"name", b.name}, {"type", b.type}, {"amount", b.amount}};
           })}};
}

// all_entries has to be kept with the line: read_voucher sets it from which of the two ledger list
// tags the line came in.
FakeLedgerLine line_from_json(const QJsonObject& o, const QString& w) {
  FakeLedgerLine l;
  l.ledger = text(o, w, "ledger");
  l.amount = text(o, w, "amount");
  l.all_entries = flag(o, w, "all_entries");
  l.bank = list<FakeBankAllocation>(o, w, "bank", bank_from_json);
  l.bills = list<FakeBillAllocation>(o, w, "bills", [](const QJsonObject& b, const QString& bw) {
    return FakeBillAllocation{text(b, bw, "name"), text(b, bw, "type"), text(b, bw, "amount")};
  });
  return l;
}

QJsonObject voucher_json(const FakeVoucher& v) {
  return {{"date", date_text(v.date)}, {"type", v.type},           {"number", v.number},
          {"narration", v.narration},  {"guid", v.guid},           {"master_id", v.master_id},
          {"party", v.party},          {"cancelled", v.cancelled}, {"optional", v.optional},
          {"lines", array_of(v.lines, line_json)}};
}

FakeVoucher voucher_from_json(const QJsonObject& o, const QString& w) {
  FakeVoucher v;
  v.date = date(o, w, "date");
  v.type = text(o, w, "type");
  v.number = text(o, w, "number");
  v.narration = text(o, w, "narration");
  v.guid = text(o, w, "guid");
  v.master_id = text(o, w, "master_id");
  v.party = text(o, w, "party");
  v.cancelled = flag(o, w, "cancelled");
  v.optional = flag(o, w, "optional");
  v.lines = list<FakeLedgerLine>(o, w, "lines", line_from_json);
  return v;
}

// Balances are keyed by ledger name and then by date, so they become an object of objects instead
// of a list, such as {"Cash": {"2024-01-01": "-50.00"}}.
QJsonObject company_json(const FakeCompany& c) {
  QJsonObject dated;
  for (const auto& [ledger, by_date] : c.balances_from) {
    QJsonObject balances;
    for (const auto& [date, balance] : by_date) balances[date_text(date)] = balance;
    dated[ledger] = balances;
  }
  return {
      {"name", c.name},
      {"groups", array_of(c.groups,
                          [](const FakeGroup& g) { return QJsonObject{{"name", g.name}, {"parent", g.parent}}; })},
      {"ledgers", array_of(c.ledgers,
                           [](const FakeLedger& l) {
                             return QJsonObject{{"name", l.name},
                                                {"parent", l.parent},
                                                {"closing_balance", l.closing_balance},
                                                {"billwise", l.billwise}};
                           })},
      {"voucher_types", array_of(c.voucher_types,
                                 [](const FakeVoucherType& t) {
                                   return QJsonObject{{"name", t.name}, {"parent", t.parent}};
                                 })},
      {"vouchers", array_of(c.vouchers, voucher_json)},
      {"bills", array_of(c.bills,
                         [](const FakeBill& b) {
                           // A bill's date is a plain text in FakeBill, so it is stored as it
                           // stands and does not get the date check on reading that a voucher's
                           // date gets.
                           return QJsonObject{{"name", b.name},         {"date", b.date},
                                              {"pending", b.pending},   {"original", b.original},
                                              {"overdue", b.overdue},   {"party", b.party}};
                         })},
      {"balances_from", dated},
  };
}

FakeCompany company_from_json(const QJsonObject& o, const QString& w) {
  FakeCompany c;
  c.name = text(o, w, "name");
  c.groups = list<FakeGroup>(o, w, "groups", [](const QJsonObject& g, const QString& gw) {
    return FakeGroup{text(g, gw, "name"), text(g, gw, "parent")};
  });
  c.ledgers = list<FakeLedger>(o, w, "ledgers", [](const QJsonObject& l, const QString& lw) {
    return FakeLedger{text(l, lw, "name"), text(l, lw, "parent"), text(l, lw, "closing_balance"),
                      flag(l, lw, "billwise")};
  });
  c.voucher_types = list<FakeVoucherType>(o, w, "voucher_types", [](const QJsonObject& t, const QString& tw) {
    return FakeVoucherType{text(t, tw, "name"), text(t, tw, "parent")};
  });
  c.vouchers = list<FakeVoucher>(o, w, "vouchers", voucher_from_json);
  c.bills = list<FakeBill>(o, w, "bills", [](const QJsonObject& b, const QString& bw) {
    return FakeBill{text(b, bw, "name"),     text(b, bw, "date"),    text(b, bw, "pending"),
                    text(b, bw, "original"), text(b, bw, "overdue"), text(b, bw, "party")};
  });
  // Below this object the keys are data (ledger names and dates), so field cannot look them up by
  // a known name. The loops check each value by hand and put the key in brackets in the path, as
  // in companies[0].balances_from["Cash"]["2024-01-01"].
  const QJsonObject dated = field(o, w, "balances_from", QJsonValue::Object, "an object").toObject();
  for (auto it = dated.begin(); it != dated.end(); ++it) {
    const QString ledger = QStringLiteral("%1[\"%2\"]").arg(at(w, "balances_from"), it.key());
    if (!it.value().isObject()) misfit(ledger, QStringLiteral("is not an object"));
    const QJsonObject balances = it.value().toObject();
    for (auto b = balances.begin(); b != balances.end(); ++b) {
      const QString on = QStringLiteral("%1[\"%2\"]").arg(ledger, b.key());
      if (!b.value().isString()) misfit(on, QStringLiteral("is not a text"));
      const QDate d = date_of(b.key(), on);
      // date_of lets an empty key through as no date, but a balance needs a day to stand on in the
      // map.
      if (!d.isValid()) misfit(on, QStringLiteral("has no date"));
      // The ledger's entry is made with its first balance, so a ledger whose object is empty
      // leaves nothing in balances_from.
      c.balances_from[it.key()][d] = b.value().toString();
    }
  }
  return c;
}

}  // namespace

QByteArray books_json(const FakeScenario& scenario) {
  const QJsonObject root{{"fake_tally_books", BOOKS_VERSION},
                         {"companies", array_of(scenario.companies, company_json)}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Text that does not parse throws BooksNotJson, and whatever parses but does not fit throws
// BooksWrongShape, so a caller can tell a damaged file from a foreign one. Only the companies are
// filled in; the rest of the scenario keeps its defaults.
FakeScenario scenario_from_books(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError) throw BooksNotJson("not JSON: " + error.errorString().toStdString());
  if (!doc.isObject()) throw BooksWrongShape("not a JSON object");
  const QJsonObject root = doc.object();
  const QJsonValue version = root.value(QLatin1String("fake_tally_books"));
  // The version is compared as the double JSON gives, so 1.5 and the text "1" are refused, as is a
  // file without the marker.
  if (!version.isDouble() || version.toDouble() != BOOKS_VERSION)
    throw BooksWrongShape("not a fake Tally books file of version " + std::to_string(BOOKS_VERSION));
  FakeScenario scenario;
  scenario.companies = list<FakeCompany>(root, QString(), "companies", company_from_json);
  return scenario;
}

void save_books(const QString& path, const QByteArray& books) {
  QSaveFile file(path);
  // QSaveFile writes beside the target, and commit alone puts the new file in its place, so a
  // failure in one of these steps leaves the old books standing.
  if (!file.open(QIODevice::WriteOnly) || file.write(books) < 0 || !file.commit())
    throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
  // The rename is only lasting once the folder that holds the name is.
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  // The folder is opened for reading just to have a descriptor that fsync can work on.
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  // By now the new books are already in place under `path`; what failed is the assurance that the
  // rename outlasts a crash.
  if (!synced) throw std::runtime_error("cannot sync the folder of " + path.toStdString());
}

QString books_file(const QString& named) {
  // As many links in a row as the system itself follows.
  constexpr int MOST_LINKS = 40;
  // symLinkTarget gives absolute paths, so a relative link needs no joining with its folder in the
  // loop below.
  QString at = QFileInfo(named).absoluteFilePath();
  for (int links = 0; QFileInfo(at).isSymLink(); ++links) {
    // Forty links are followed and a forty-first is refused. Without the count, two links that
    // point at each other would keep this loop going for good.
    if (links == MOST_LINKS)
      throw std::runtime_error("the books file " + named.toStdString() + " is a link that leads round in a circle");
    at = QFileInfo(at).symLinkTarget();
  }
  const QString file = zel::file_io::real_path(at);
  struct stat st {};
  // A failed stat, as for a file that does not exist yet, skips the check, since there is no link
  // count to look at.
  if (::stat(QFile::encodeName(file).constData(), &st) == 0 && st.st_nlink > 1)
    throw std::runtime_error("the books file " + file.toStdString() + " has " + std::to_string(st.st_nlink) +
                             " names (hard links), and the demo Tally writes its books as a new file in its place, "
                             "which would leave the other names with older books; give it a file of its own with "
                             "--books");
  return file;
}

// An flock belongs to the open file and not to the process, so a second BooksLock on the same path
// is refused even within one process.
BooksLock::BooksLock(const QString& books_path) {
  const QString lock_path = books_path + QStringLiteral(".lock");
  // The lock file is made when absent and left in place afterwards; removing it could let two
  // processes hold locks on different files of the same name. O_CLOEXEC keeps a program started
  // from this one from inheriting the lock.
  fd_ = ::open(QFile::encodeName(lock_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw std::runtime_error("cannot open " + lock_path.toStdString() + ": " + std::strerror(errno));
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting for it.
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  // errno is kept before close can change it. The descriptor has to be closed here because a
  // constructor that throws gets no destructor call.
  const int error = errno;
  ::close(fd_);
  if (error == EWOULDBLOCK)
    throw std::runtime_error("another demo Tally keeps its books in " + books_path.toStdString() +
                             "; stop it, or give this one another file with --books");
  throw std::runtime_error("cannot lock " + lock_path.toStdString() + ": " + std::strerror(error));
}

// Closing the descriptor releases the lock. The system does the same when a process dies, so a
// leftover ".lock" file does not block the next start.
BooksLock::~BooksLock() { ::close(fd_); }

}  // namespace test_support
