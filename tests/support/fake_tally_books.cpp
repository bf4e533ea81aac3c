#include "tests/support/fake_tally_books.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <stdexcept>

namespace test_support {

namespace {

const QString DATE_FORMAT = QStringLiteral("yyyy-MM-dd");
constexpr int BOOKS_VERSION = 1;

QString date_text(const QDate& d) { return d.isValid() ? d.toString(DATE_FORMAT) : QString(); }
QDate date_of(const QJsonValue& v) { return QDate::fromString(v.toString(), DATE_FORMAT); }

template <typename Item, typename Write>
QJsonArray array_of(const std::vector<Item>& items, Write write) {
  QJsonArray out;
  for (const Item& item : items) out.append(write(item));
  return out;
}

template <typename Item, typename Read>
std::vector<Item> items_of(const QJsonValue& value, Read read) {
  std::vector<Item> out;
  for (const QJsonValue& v : value.toArray()) out.push_back(read(v.toObject()));
  return out;
}

QJsonObject bank_json(const FakeBankAllocation& a) {
  return {{"instrument_no", a.instrument_no},         {"bankers_date", date_text(a.bankers_date)},
          {"amount", a.amount},                       {"transaction_type", a.transaction_type},
          {"payment_favouring", a.payment_favouring}, {"instrument_date", date_text(a.instrument_date)}};
}

FakeBankAllocation bank_from_json(const QJsonObject& o) {
  return {o["instrument_no"].toString(),    date_of(o["bankers_date"]),     o["amount"].toString(),
          o["transaction_type"].toString(), o["payment_favouring"].toString(), date_of(o["instrument_date"])};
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

FakeLedgerLine line_from_json(const QJsonObject& o) {
  FakeLedgerLine l;
  l.ledger = o["ledger"].toString();
  l.amount = o["amount"].toString();
  l.all_entries = o["all_entries"].toBool(true);
  l.bank = items_of<FakeBankAllocation>(o["bank"], bank_from_json);
  l.bills = items_of<FakeBillAllocation>(o["bills"], [](const QJsonObject& b) {
    return FakeBillAllocation{b["name"].toString(), b["type"].toString(), b["amount"].toString()};
  });
  return l;
}

QJsonObject voucher_json(const FakeVoucher& v) {
  return {{"date", date_text(v.date)}, {"type", v.type},           {"number", v.number},
          {"narration", v.narration},  {"guid", v.guid},           {"master_id", v.master_id},
          {"party", v.party},          {"cancelled", v.cancelled}, {"optional", v.optional},
          {"lines", array_of(v.lines, line_json)}};
}

FakeVoucher voucher_from_json(const QJsonObject& o) {
  FakeVoucher v;
  v.date = date_of(o["date"]);
  v.type = o["type"].toString();
  v.number = o["number"].toString();
  v.narration = o["narration"].toString();
  v.guid = o["guid"].toString();
  v.master_id = o["master_id"].toString();
  v.party = o["party"].toString();
  v.cancelled = o["cancelled"].toBool();
  v.optional = o["optional"].toBool();
  v.lines = items_of<FakeLedgerLine>(o["lines"], line_from_json);
  return v;
}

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
                           return QJsonObject{{"name", b.name},         {"date", b.date},
                                              {"pending", b.pending},   {"original", b.original},
                                              {"overdue", b.overdue},   {"party", b.party}};
                         })},
      {"balances_from", dated},
  };
}

FakeCompany company_from_json(const QJsonObject& o) {
  FakeCompany c;
  c.name = o["name"].toString();
  c.groups = items_of<FakeGroup>(o["groups"], [](const QJsonObject& g) {
    return FakeGroup{g["name"].toString(), g["parent"].toString()};
  });
  c.ledgers = items_of<FakeLedger>(o["ledgers"], [](const QJsonObject& l) {
    return FakeLedger{l["name"].toString(), l["parent"].toString(), l["closing_balance"].toString(),
                      l["billwise"].toBool()};
  });
  c.voucher_types = items_of<FakeVoucherType>(o["voucher_types"], [](const QJsonObject& t) {
    return FakeVoucherType{t["name"].toString(), t["parent"].toString()};
  });
  c.vouchers = items_of<FakeVoucher>(o["vouchers"], voucher_from_json);
  c.bills = items_of<FakeBill>(o["bills"], [](const QJsonObject& b) {
    return FakeBill{b["name"].toString(),    b["date"].toString(),    b["pending"].toString(),
                    b["original"].toString(), b["overdue"].toString(), b["party"].toString()};
  });
  const QJsonObject dated = o["balances_from"].toObject();
  for (auto it = dated.begin(); it != dated.end(); ++it) {
    const QJsonObject balances = it.value().toObject();
    for (auto b = balances.begin(); b != balances.end(); ++b)
      c.balances_from[it.key()][QDate::fromString(b.key(), DATE_FORMAT)] = b.value().toString();
  }
  return c;
}

}  // namespace

QByteArray books_json(const FakeScenario& scenario) {
  const QJsonObject root{{"fake_tally_books", BOOKS_VERSION},
                         {"companies", array_of(scenario.companies, company_json)}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

FakeScenario scenario_from_books(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError)
    throw std::runtime_error("not JSON: " + error.errorString().toStdString());
  const QJsonObject root = doc.object();
  if (root["fake_tally_books"].toInt() != BOOKS_VERSION || !root["companies"].isArray())
    throw std::runtime_error("not a fake Tally books file of this version");
  FakeScenario scenario;
  scenario.companies = items_of<FakeCompany>(root["companies"], company_from_json);
  return scenario;
}

void save_books(const QString& path, const FakeScenario& scenario) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(books_json(scenario)) < 0 || !file.commit())
    throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
}

}  // namespace test_support
