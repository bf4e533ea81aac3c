// Reading the vouchers of a period with fallback over the request styles, and
// the diagnosis that tries every style.
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <functional>
#include <vector>

#include "zel/errors.h"

#include "zel/system/file_io.h"
#include "zel/tally/client.h"
#include "zel/tally/daybook.h"
#include "zel/tally/html_unescape.h"
#include "zel/tally/tables.h"
#include "zel/tally/voucher_summary.h"

namespace zel::tally {

namespace {

// Writes the reply as UTF-8 a piece at a time, so that a large reply is never
// held twice over.
void save_reply(const QString& folder, const QString& style, const QString& reply) {
  const QString path = QDir(folder).filePath(QStringLiteral("tally_raw_") + style + QStringLiteral(".xml"));
  constexpr qsizetype PIECE = qsizetype(4) << 20;
  if (reply.size() <= PIECE) {
    file_io::write_atomic(path, reply.toUtf8());
    return;
  }
  QSaveFile file(path);
  bool written = file.open(QIODevice::WriteOnly);
  for (qsizetype at = 0; written && at < reply.size();) {
    qsizetype n = std::min(PIECE, reply.size() - at);
    // A surrogate pair stays whole in one piece.
    if (at + n < reply.size() && reply[at + n - 1].isHighSurrogate()) --n;
    written = file.write(QStringView(reply).mid(at, n).toUtf8()) >= 0;
    at += n;
  }
  if (!written || !file.commit())
    throw OSError(QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

// What the user is told to do when Tally's answer holds no books to read.
const QString CHECK_TALLY = QStringLiteral(
    "Nothing was taken from it. Check in TallyPrime that the company is open and that it answers, then try again.");

// A reply this large that holds no voucher is no list of the period's
// vouchers, and no other style is asked to send as much again.
constexpr qsizetype LARGE_REPLY_CHARS = qsizetype(16) << 20;

// The reply after an optional byte-order mark, blanks and XML declaration.
QStringView past_prolog(QStringView reply) {
  QStringView rest = reply.trimmed();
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

// The texts of Tally's LINEERROR elements, tags and references resolved.
QStringList line_errors(const QString& reply) {
  static const QRegularExpression line_error(QStringLiteral("<LINEERROR>(.*?)</LINEERROR>"),
                                             QRegularExpression::DotMatchesEverythingOption);
  QStringList texts;
  for (auto it = line_error.globalMatch(reply); it.hasNext();) texts << html_unescape(it.next().captured(1)).simplified();
  return texts;
}

// ['Cash', 'Sales']: the first three names.
QString first_names(const QStringList& names) {
  QStringList quoted;
  for (const QString& name : names.mid(0, 3)) quoted << u'\'' + name + u'\'';
  return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

// What one style's reply says of the books, judged a piece at a time (see
// TallyClient::post_in_pieces): every piece holds its vouchers whole, so the
// pieces' findings add up to the whole reply's.
class ReplyJudge {
 public:
  void see(const QString& piece) {
    chars_ += piece.size();
    envelope_ = envelope_ || piece.contains(QStringLiteral("<ENVELOPE"));
    // The reply's start, past any blanks before it, and its last words.
    if (head_.isEmpty()) head_ = past_prolog(piece).left(HEAD_CHARS).toString();
    if (const QStringView words = QStringView(piece).trimmed(); !words.isEmpty()) tail_ = words.right(TAIL_CHARS).toString();
    if (piece.contains(QStringLiteral("<LINEERROR>"))) errors_ << line_errors(piece);
    faults_ += voucher_faults(piece);
    const auto [count, names] = describe_vouchers(piece);
    vouchers_ += count;
    for (const QString& name : names)
      if (names_.size() < 12 && !names_.contains(name)) names_ << name;
  }

  // Tally's envelope opened and never closed: the reply was cut short on its
  // way (Tally ran out of memory, the connection broke), and the vouchers
  // after the cut are missing without a trace.
  bool cut_off() const { return envelope_ && !tail_.endsWith(QStringLiteral("</ENVELOPE>")); }

  // Why the whole reply cannot stand for the books of the period, or nothing.
  // An empty body, a page that is not Tally's envelope, or an envelope
  // carrying Tally's error (what it answers when the company is not open or
  // the report is unknown) holds no voucher list at all: taken as "no
  // vouchers", the checks that keep a line from being posted twice would
  // find nothing to hold back.
  std::optional<TallyError> unsound() const {
    if (head_.isEmpty())
      return TallyError(QStringLiteral("Tally answered with an empty reply, so its vouchers could not be read. ") +
                            CHECK_TALLY,
                        QStringLiteral("empty_reply"));
    if (!opens_envelope(head_)) {
      static const QRegularExpression any_tag(QStringLiteral("<[^>]+>"));
      const QString shown = first_chars(head_.left(2000).replace(any_tag, QStringLiteral(" ")).simplified(), 200);
      return TallyError(QStringLiteral("Tally's answer was not a list of vouchers") +
                            (shown.isEmpty() ? QString() : QStringLiteral(" (\"") + shown + QStringLiteral("\")")) +
                            QStringLiteral(". ") + CHECK_TALLY,
                        QStringLiteral("not_vouchers"));
    }
    const QString errors = first_chars(errors_.join(QStringLiteral("; ")), 200);
    const QString status = header_status(head_);
    if (!errors.isEmpty() || (!status.isEmpty() && status != u"1"))
      return TallyError(QStringLiteral("Tally answered with an error instead of its vouchers: \"") +
                            (errors.isEmpty() ? QStringLiteral("status ") + status : errors) + QStringLiteral("\". ") +
                            CHECK_TALLY,
                        QStringLiteral("tally_error"));
    // Vouchers named but not readable may be any: the ones that would hold a
    // line back among them.
    if (const int broken = faults_.unreadable(); broken > 0)
      return TallyError(QStringLiteral("Tally's reply names ") + QString::number(broken) +
                            QStringLiteral(" voucher(s) that could not be read whole (an element not closed by its "
                                           "own end tag), so its vouchers cannot all be seen. Nothing was taken from "
                                           "it; try again, and if it happens again run Settings \u2192 Diagnose Tally "
                                           "reading and send the result to Marrowfinch support."),
                        QStringLiteral("unreadable_vouchers"));
    return std::nullopt;
  }

  int vouchers() const { return vouchers_; }
  const QStringList& names() const { return names_; }
  // Vouchers with the names of their ledgers: the list of the period's vouchers.
  bool usable() const { return vouchers_ > 0 && !names_.isEmpty(); }
  // So large and without a voucher that no other style is asked for as much.
  bool large_and_empty() const { return vouchers_ == 0 && chars_ > LARGE_REPLY_CHARS; }

  TallyError large_and_empty_error() const {
    return TallyError(QStringLiteral("Tally answered with %1 MB that hold no voucher, so its vouchers could not be "
                                     "read. ")
                              .arg(chars_ >> 20) +
                          CHECK_TALLY,
                      QStringLiteral("no_vouchers"));
  }

 private:
  // Enough of the start for the envelope, the header and a text to show.
  static constexpr qsizetype HEAD_CHARS = 64 * 1024;
  static constexpr qsizetype TAIL_CHARS = 64;

  qsizetype chars_ = 0;
  bool envelope_ = false;
  QString head_;
  QString tail_;
  QStringList errors_;
  VoucherFaults faults_;
  int vouchers_ = 0;
  QStringList names_;
};

TallyError cut_off_error() {
  return TallyError(QStringLiteral("Tally's reply was cut off before its end, so its vouchers cannot all be seen. "
                                   "Nothing was taken from it; try again, and restart TallyPrime if it happens again."),
                    QStringLiteral("cut_off"));
}

// The styles in the order they are tried: the remembered one first.
std::vector<const TallyClient::Method*> style_order(const QString& remembered) {
  std::vector<const TallyClient::Method*> order;
  for (const TallyClient::Method& m : TallyClient::METHODS)
    if (!remembered.isEmpty() && m.name == remembered) order.push_back(&m);
  for (const TallyClient::Method& m : TallyClient::METHODS)
    if (remembered.isEmpty() || m.name != remembered) order.push_back(&m);
  return order;
}

// The fallback over the styles, whatever each reply is read into: `ask`
// sends a style's request and judges its reply into a result; `keep`
// whether that result is the one returned. The first usable reply ends it
// and is remembered; books are empty only on Tally's own word: an
// error-free envelope that holds none, and no style answering with a fault.
// The styles differ in what an installation answers them with; when the
// one that reads this books' vouchers fails, another's empty list (or
// vouchers without ledger lines) says nothing about the books, and taken as
// empty books it would let every line be posted again.
template <typename Result>
Result fall_back(QString& method, const std::function<Result(const TallyClient::Method&, ReplyJudge&)>& ask) {
  std::optional<Result> first;
  std::optional<TallyError> fault;
  for (const TallyClient::Method* m : style_order(method)) {
    ReplyJudge judge;
    Result result = ask(*m, judge);
    // A voucher list with its end missing would let a voucher Tally holds go unseen.
    if (judge.cut_off()) throw cut_off_error();
    if (auto why = judge.unsound()) {
      qCInfo(tally_log, "read method %s: no voucher list (%s)", qUtf8Printable(m->name), qUtf8Printable(why->reason()));
      if (judge.large_and_empty()) throw judge.large_and_empty_error();
      if (!fault) fault = std::move(why);
      continue;
    }
    qCInfo(tally_log, "read method %s: %s vouchers, ledgers %s", qUtf8Printable(m->name),
           qUtf8Printable(QString::number(judge.vouchers())), qUtf8Printable(first_names(judge.names())));
    if (judge.usable()) {
      method = m->name;
      return result;
    }
    if (judge.large_and_empty()) throw judge.large_and_empty_error();
    if (!first) first = std::move(result);
  }
  if (fault) throw *fault;
  if (first) return *std::move(first);
  return Result();
}

}  // namespace

QString TallyClient::fetch_vouchers(const QDate& frm, const QDate& to, const std::optional<QString>& save_to) {
  return fall_back<QString>(method_, [&](const Method& m, ReplyJudge& judge) {
    QString reply = post(m.build(*this, frm, to));
    if (save_to && !save_to->isEmpty()) save_reply(*save_to, m.name, reply);
    judge.see(reply);
    return reply;
  });
}

Entries TallyClient::fetch_bank_entries(const QDate& frm, const QDate& to, const QString& bank_ledger) {
  return fall_back<Entries>(method_, [&](const Method& m, ReplyJudge& judge) {
    Entries entries;
    post_in_pieces(m.build(*this, frm, to), [&](QString& piece) {
      judge.see(piece);
      for (auto& e : read_bank_entries(piece, bank_ledger)) entries.push_back(std::move(e));
    });
    return entries;
  });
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
