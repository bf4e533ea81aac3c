#include "zel/pipeline/report_edits.h"

#include <QHash>
#include <QSet>
#include <deque>
#include <map>
#include <tuple>

#include "zel/report/report.h"

namespace zel::pipeline {

namespace {

using report::NewVoucherRow;
using Triple = std::tuple<QDate, Decimal, Decimal>;

struct TripleLess {
  bool operator()(const Triple& a, const Triple& b) const {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
    if (std::get<1>(a) != std::get<1>(b)) return std::get<1>(a) < std::get<1>(b);
    return std::get<2>(a) < std::get<2>(b);
  }
};

// The decision rows of one workbook, found by key or, once each, by amounts.
// A row whose key names a line of the session belongs to that line alone:
// handing it to another line by amounts would post that line on decisions the
// user made for a different one (a "Y" of its twin instead of its own "N").
struct Decisions {
  QHash<QString, const NewVoucherRow*> by_key;
  std::map<Triple, std::deque<const NewVoucherRow*>, TripleLess> by_triple;

  Decisions(const std::vector<NewVoucherRow>& rows, const QSet<QString>& line_keys) {
    for (const NewVoucherRow& r : rows) {
      by_key.insert(r.key, &r);
      if (line_keys.contains(r.key)) continue;
      // A date cell that holds no date can never equal a line's date.
      const QDate* d = r.date ? std::get_if<QDate>(&*r.date) : nullptr;
      if (d) by_triple[{*d, r.debit, r.credit}].push_back(&r);
    }
  }

  const NewVoucherRow* take(const models::StatementTxn& t) {
    if (const NewVoucherRow* r = by_key.value(t.key(), nullptr)) return r;
    const auto it = by_triple.find({t.date, t.debit, t.credit});
    if (it == by_triple.end() || it->second.empty()) return nullptr;
    const NewVoucherRow* r = it->second.front();
    it->second.pop_front();
    return r;
  }
};

}  // namespace

void apply_report_edits(Session& s, const QString& path) {
  if (!s.recon) return;
  const reconcile::ReconConfig rc = config::recon_config(s.cfg);
  const std::vector<NewVoucherRow> rows = report::read_new_vouchers(path);
  QSet<QString> line_keys;
  for (const models::Match& m : s.recon->matches) line_keys.insert(m.txn->key());
  Decisions decisions(rows, line_keys);
  for (models::Match& m : s.recon->matches) {
    const NewVoucherRow* d = decisions.take(*m.txn);
    if (!d || (m.status != reconcile::NEW_VOUCHER && m.status != reconcile::REVIEW)) continue;
    if (!d->ledger.isEmpty()) m.ledger = d->ledger;
    if (!d->vch_type.isEmpty())
      m.vch_type = d->vch_type;
    else if (m.vch_type.isEmpty())
      m.vch_type = m.txn->direction() == u"in" ? rc.vch_receipt : rc.vch_payment;
    m.post = d->post;
    if (!d->group.isEmpty()) m.group = d->group;
    if (d->post && m.status == reconcile::REVIEW) {
      m.status = reconcile::NEW_VOUCHER;
      m.reason += QStringLiteral("; approved in report");
    }
  }
}

}  // namespace zel::pipeline
