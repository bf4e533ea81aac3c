// Reading the vouchers of a period with fallback over the request styles, and
// the diagnosis that tries every style.
#include <QDir>

#include "zel/file_io.h"
#include "zel/tally/client.h"
#include "zel/tally/tables.h"
#include "zel/tally/voucher_summary.h"

namespace zel::tally {

namespace {

void save_reply(const QString& folder, const QString& style, const QString& reply) {
  file_io::write_atomic(QDir(folder).filePath(QStringLiteral("tally_raw_") + style + QStringLiteral(".xml")),
                        reply.toUtf8());
}

// Tally's envelope opened and never closed: the reply was cut short on its
// way (Tally ran out of memory, the connection broke), and the vouchers after
// the cut are missing without a trace.
bool cut_off(const QString& reply) {
  if (!reply.contains(QStringLiteral("<ENVELOPE"))) return false;
  return !QStringView(reply).trimmed().endsWith(QStringLiteral("</ENVELOPE>"));
}

// ['Cash', 'Sales']: the first three names.
QString first_names(const QStringList& names) {
  QStringList quoted;
  for (const QString& name : names.mid(0, 3)) quoted << u'\'' + name + u'\'';
  return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

}  // namespace

QString TallyClient::fetch_vouchers(const QDate& frm, const QDate& to, const std::optional<QString>& save_to) {
  std::vector<const Method*> order;
  for (const Method& m : METHODS)
    if (!method_.isEmpty() && m.name == method_) order.push_back(&m);
  for (const Method& m : METHODS)
    if (method_.isEmpty() || m.name != method_) order.push_back(&m);

  std::optional<QString> first;
  for (const Method* m : order) {
    QString reply = post(m->build(*this, frm, to));
    if (save_to && !save_to->isEmpty()) save_reply(*save_to, m->name, reply);
    // A voucher list with its end missing would let a voucher Tally holds go unseen.
    if (cut_off(reply))
      throw TallyError(QStringLiteral("Tally's reply was cut off before its end, so its vouchers cannot all be "
                                      "seen. Nothing was taken from it; try again, and restart TallyPrime if it "
                                      "happens again."),
                       QStringLiteral("cut_off"));
    const auto [count, names] = describe_vouchers(reply);
    qCInfo(tally_log, "read method %s: %s vouchers, ledgers %s", qUtf8Printable(m->name),
           qUtf8Printable(QString::number(count)), qUtf8Printable(first_names(names)));
    if (count > 0 && !names.isEmpty()) {
      method_ = m->name;
      return reply;
    }
    if (!first) first = std::move(reply);
  }
  return first.value_or(QString());
}

QStringList TallyClient::diagnose(const QDate& frm, const QDate& to, const QString& folder) const {
  QStringList lines;
  for (const Method& m : METHODS) {
    QString reply;
    try {
      reply = post(m.build(*this, frm, to));
    } catch (const TallyError& e) {
      lines << m.name + QStringLiteral(": ERROR ") + e.message();
      continue;
    }
    save_reply(folder, m.name, reply);
    const auto [count, names] = describe_vouchers(reply);
    const QString size = Decimal(static_cast<long long>(reply.toUtf8().size())).fixed(0, true);
    lines << m.name + QStringLiteral(": ") + size + QStringLiteral(" bytes, ") + QString::number(count) +
                 QStringLiteral(" vouchers, ledgers: ") +
                 (names.isEmpty() ? QStringLiteral("-") : names.mid(0, 6).join(QStringLiteral(", ")));
  }
  return lines;
}

}  // namespace zel::tally
