// Reading the vouchers of a period with fallback over the request styles, and
// the diagnosis that tries every style.
#include <QDir>
#include <QRegularExpression>

#include "zel/system/file_io.h"
#include "zel/tally/client.h"
#include "zel/tally/html_unescape.h"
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

// What the user is told to do when Tally's answer holds no books to read.
const QString CHECK_TALLY = QStringLiteral(
    "Nothing was taken from it. Check in TallyPrime that the company is open and that it answers, then try again.");

// The reply after an optional byte-order mark, blanks and XML declaration.
QStringView past_prolog(const QString& reply) {
  QStringView rest = QStringView(reply).trimmed();
  if (rest.startsWith(QChar(0xfeff))) rest = rest.mid(1).trimmed();
  if (rest.startsWith(QStringLiteral("<?xml"))) {
    const qsizetype end = rest.indexOf(QStringLiteral("?>"));
    rest = end < 0 ? QStringView() : rest.mid(end + 2).trimmed();
  }
  return rest;
}

bool opens_envelope(QStringView rest) {
  if (!rest.startsWith(QStringLiteral("<ENVELOPE"))) return false;
  return rest.size() > 9 && (rest[9] == u'>' || rest[9].isSpace());
}

// The texts of Tally's LINEERROR elements, tags and references resolved, cut for a message.
QString line_errors(const QString& reply) {
  static const QRegularExpression line_error(QStringLiteral("<LINEERROR>(.*?)</LINEERROR>"),
                                             QRegularExpression::DotMatchesEverythingOption);
  QStringList texts;
  for (auto it = line_error.globalMatch(reply); it.hasNext();) texts << html_unescape(it.next().captured(1)).simplified();
  return first_chars(texts.join(QStringLiteral("; ")), 200);
}

// Why a whole reply cannot stand for the books of the period, or nothing. An
// empty body, a page that is not Tally's envelope, or an envelope carrying
// Tally's error (what it answers when the company is not open or the report is
// unknown) holds no voucher list at all: taken as "no vouchers", the checks
// that keep a line from being posted twice would find nothing to hold back.
std::optional<TallyError> unsound(const QString& reply) {
  const QStringView rest = past_prolog(reply);
  if (rest.isEmpty())
    return TallyError(QStringLiteral("Tally answered with an empty reply, so its vouchers could not be read. ") +
                          CHECK_TALLY,
                      QStringLiteral("empty_reply"));
  if (!opens_envelope(rest)) {
    static const QRegularExpression any_tag(QStringLiteral("<[^>]+>"));
    const QString shown = first_chars(rest.left(2000).toString().replace(any_tag, QStringLiteral(" ")).simplified(), 200);
    return TallyError(QStringLiteral("Tally's answer was not a list of vouchers") +
                          (shown.isEmpty() ? QString() : QStringLiteral(" (\"") + shown + QStringLiteral("\")")) +
                          QStringLiteral(". ") + CHECK_TALLY,
                      QStringLiteral("not_vouchers"));
  }
  const QString errors = reply.contains(QStringLiteral("<LINEERROR>")) ? line_errors(reply) : QString();
  const QString status = header_status(rest);
  if (!errors.isEmpty() || (!status.isEmpty() && status != u"1"))
    return TallyError(QStringLiteral("Tally answered with an error instead of its vouchers: \"") +
                          (errors.isEmpty() ? QStringLiteral("status ") + status : errors) + QStringLiteral("\". ") +
                          CHECK_TALLY,
                      QStringLiteral("tally_error"));
  // Vouchers named but not readable may be any: the ones that would hold a
  // line back among them.
  if (const int broken = unreadable_vouchers(reply); broken > 0)
    return TallyError(QStringLiteral("Tally's reply names ") + QString::number(broken) +
                          QStringLiteral(" voucher(s) that could not be read whole (an element not closed by its "
                                         "own end tag), so its vouchers cannot all be seen. Nothing was taken from "
                                         "it; try again, and if it happens again run Settings \u2192 Diagnose Tally "
                                         "reading and send the result to Marrowfinch support."),
                      QStringLiteral("unreadable_vouchers"));
  return std::nullopt;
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

  // The first reply that is a sound voucher list, and the first that was not.
  std::optional<QString> first;
  std::optional<TallyError> fault;
  for (const Method* m : order) {
    QString reply = post(m->build(*this, frm, to));
    if (save_to && !save_to->isEmpty()) save_reply(*save_to, m->name, reply);
    // A voucher list with its end missing would let a voucher Tally holds go unseen.
    if (cut_off(reply))
      throw TallyError(QStringLiteral("Tally's reply was cut off before its end, so its vouchers cannot all be "
                                      "seen. Nothing was taken from it; try again, and restart TallyPrime if it "
                                      "happens again."),
                       QStringLiteral("cut_off"));
    if (auto why = unsound(reply)) {
      qCInfo(tally_log, "read method %s: no voucher list (%s)", qUtf8Printable(m->name), qUtf8Printable(why->reason()));
      if (!fault) fault = std::move(why);
      continue;
    }
    const auto [count, names] = describe_vouchers(reply);
    qCInfo(tally_log, "read method %s: %s vouchers, ledgers %s", qUtf8Printable(m->name),
           qUtf8Printable(QString::number(count)), qUtf8Printable(first_names(names)));
    if (count > 0 && !names.isEmpty()) {
      method_ = m->name;
      return reply;
    }
    if (!first) first = std::move(reply);
  }
  // Books are empty only on Tally's own word: an error-free envelope that
  // holds none, and no style answering with a fault. The styles differ in what
  // an installation answers them with; when the one that reads this books'
  // vouchers fails, another's empty list (or vouchers without ledger lines)
  // says nothing about the books, and taken as empty books it would let every
  // line be posted again.
  if (fault) throw *fault;
  if (first) return *std::move(first);
  return QString();
}

QStringList TallyClient::diagnose(const QDate& frm, const QDate& to, const QString& folder) const {
  QStringList lines;
  for (const Method& m : METHODS) {
    QString reply;
    try {
      reply = post(m.build(*this, frm, to));
    } catch (const TallyError& e) {
      lines << m.name + QStringLiteral(": ERROR ") + e.message();
      // Every style would be read as far again.
      if (e.reason() == u"too_large") break;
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
