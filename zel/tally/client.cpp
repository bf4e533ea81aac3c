#include "zel/tally/client.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QSysInfo>
#include <cstring>
#include <utility>

#include "zel/system/xml_chars.h"
#include "zel/tally/endpoint.h"
#include "zel/tally/html_unescape.h"
#include "zel/tally/requests.h"

namespace zel::tally {

namespace {

constexpr auto PATTERN_OPTIONS = QRegularExpression::UseUnicodePropertiesOption;

void swap_bytes(QString& units) {
  for (QChar& c : units) c = QChar(char16_t(c.unicode() << 8 | c.unicode() >> 8));
}

// The body's code units from byte `at` (0, or 2 past a byte-order mark) on,
// made in the body's own storage; none, and the body as it came, when the
// byte count is odd or a surrogate lacks its partner.
std::optional<QString> utf16_text(endpoint::ReplyBody& body, qsizetype at, bool big_endian) {
  if (body.size() % 2 != 0) return std::nullopt;
  QString& units = body.units();
  const bool swap = big_endian != (QSysInfo::ByteOrder == QSysInfo::BigEndian);
  if (swap) swap_bytes(units);
  if (!QStringView(units).mid(at / 2).isValidUtf16()) {
    if (swap) swap_bytes(units);
    return std::nullopt;
  }
  QString text = std::move(units);
  // The mark goes by moving the text down within its storage, which then
  // gives back what it no longer needs in place: removing from the front
  // would leave the storage unable to shrink without a copy.
  if (at > 0) {
    std::memmove(text.data(), text.constData() + at / 2, sizeof(QChar) * static_cast<size_t>(text.size() - at / 2));
    text.chop(at / 2);
  }
  text.squeeze();
  return text;
}

// The body's valid UTF-8 decoded within its own storage, grown to hold the
// text: the bytes move to the storage's far half and are decoded, a step at a
// time, to its front, which never overtakes them. So a reply's text and its
// bytes are never held side by side. None, and the body as it came, when the
// bytes are not valid UTF-8.
std::optional<QString> utf8_in_place(endpoint::ReplyBody& body) {
  const qsizetype n = body.size();
  if (!body.bytes().isValidUtf8()) return std::nullopt;
  // A step's bytes decode to as many code units at most, so writing a step
  // ends within the room left before the bytes still to read.
  constexpr qsizetype STEP = 64 * 1024;
  QString& units = body.units();
  units.resize(n + STEP);
  char* const start = reinterpret_cast<char*>(units.data());
  char* const bytes = start + n + 2 * STEP;
  std::memmove(bytes, start, static_cast<size_t>(n));
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
  QChar* out = units.data();
  for (qsizetype at = 0; at < n; at += STEP) out = decoder.appendToBuffer(out, QByteArrayView(bytes + at, std::min(STEP, n - at)));
  QString text = std::move(units);
  text.truncate(out - text.constData());
  text.squeeze();
  return text;
}

enum class Form { Unknown, Utf16Le, Utf16Be };

// UTF-16 told by its first bytes: a byte-order mark, or the reply's first
// character (its opening "<", a blank) beside a zero byte. Text in an Indian
// script without a mark is valid UTF-8 byte by byte (no byte of its code units
// reaches 0x80), and Latin-1 text of an even length is valid UTF-16, so only
// the first bytes can tell; deciding by them also decodes a big reply once.
std::pair<Form, qsizetype> form_of(QByteArrayView raw) {
  if (raw.size() < 2) return {Form::Unknown, 0};
  const auto b0 = static_cast<unsigned char>(raw[0]), b1 = static_cast<unsigned char>(raw[1]);
  if (b0 == 0xff && b1 == 0xfe) return {Form::Utf16Le, 2};
  if (b0 == 0xfe && b1 == 0xff) return {Form::Utf16Be, 2};
  if (b0 != 0 && b0 < 0x80 && b1 == 0) return {Form::Utf16Le, 0};
  if (b0 == 0 && b1 != 0 && b1 < 0x80) return {Form::Utf16Be, 0};
  return {Form::Unknown, 0};
}

}  // namespace

QString decode_reply(endpoint::ReplyBody&& body) {
  const auto [form, at] = form_of(body.bytes());
  if (form != Form::Unknown) {
    if (auto text = utf16_text(body, at, form == Form::Utf16Be)) return *std::move(text);
  }
  if (auto text = utf8_in_place(body)) return *std::move(text);
  return QString::fromLatin1(body.bytes());
}

namespace {

// How much of a UTF-8 reply post_in_pieces decodes at a time, at least.
constexpr qsizetype PIECE_BYTES = qsizetype(8) << 20;

}  // namespace

QString decode_reply(const QByteArray& raw) {
  endpoint::ReplyBody body;
  body.append(raw.constData(), raw.size());
  return decode_reply(std::move(body));
}

QString tally_day(const QDate& d) { return QLocale::c().toString(d, QStringLiteral("dd-MMM-yyyy")); }

TallyClient::TallyClient(const std::optional<QString>& url, const std::optional<QString>& company, int timeout)
    : url_(endpoint::check_local(url && !url->isEmpty() ? *url : endpoint::local_url())),
      company_(company),
      timeout_(timeout) {}

QString TallyClient::post(const QString& xml) const {
  // Names in a request (the company, a ledger, a party) may carry characters
  // XML cannot hold; Tally would refuse the whole request over one.
  return sanitize(
      decode_reply(endpoint::send(url_, xml_chars::clean(xml).toUtf8(), timeout_, watch_.get(), reply_mb_)));
}

void TallyClient::post_in_pieces(const QString& xml, const std::function<void(QString& piece)>& take) const {
  endpoint::ReplyBody body = endpoint::send(url_, xml_chars::clean(xml).toUtf8(), timeout_, watch_.get(), reply_mb_);
  const QByteArrayView raw = body.bytes();
  if (raw.size() <= PIECE_BYTES || form_of(raw).first != Form::Unknown || !raw.isValidUtf8()) {
    QString whole = sanitize(decode_reply(std::move(body)));
    take(whole);
    return;
  }
  // The pieces end after an ASCII end tag, so no character is cut in two,
  // and each decodes as it would within the whole; a mark stays a character
  // as decode_reply keeps it.
  static const QByteArray VOUCHER_END("</VOUCHER>");
  for (qsizetype from = 0; from < raw.size();) {
    qsizetype to = raw.size();
    if (raw.size() - from > PIECE_BYTES)
      if (const qsizetype end = raw.indexOf(VOUCHER_END, from + PIECE_BYTES); end >= 0) to = end + VOUCHER_END.size();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString piece = sanitize(decoder.decode(raw.sliced(from, to - from)));
    take(piece);
    from = to;
  }
}

bool TallyClient::ping() const {
  try {
    list_companies();
    return true;
  } catch (const TallyError&) {
    return false;
  }
}

QString TallyClient::static_block(const std::optional<QDate>& frm, const std::optional<QDate>& to) const {
  QString block = QStringLiteral("<STATICVARIABLES><SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>");
  if (company_ && !company_->isEmpty())
    block += QStringLiteral("<SVCURRENTCOMPANY>") + esc(*company_) + QStringLiteral("</SVCURRENTCOMPANY>");
  if (frm) block += QStringLiteral("<SVFROMDATE TYPE=\"Date\">") + tally_day(*frm) + QStringLiteral("</SVFROMDATE>");
  if (to) block += QStringLiteral("<SVTODATE TYPE=\"Date\">") + tally_day(*to) + QStringLiteral("</SVTODATE>");
  return block + QStringLiteral("</STATICVARIABLES>");
}

QString TallyClient::static_raw(const QDate& frm, const QDate& to, bool iso, const QString& extra) const {
  const auto day = [iso](const QDate& d) { return iso ? d.toString(QStringLiteral("yyyyMMdd")) : tally_day(d); };
  const QString company = company_ && !company_->isEmpty()
                              ? QStringLiteral("<SVCURRENTCOMPANY>") + esc(*company_) + QStringLiteral("</SVCURRENTCOMPANY>")
                              : QString();
  return QStringLiteral("<STATICVARIABLES><SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>") + company +
         QStringLiteral("<SVFROMDATE TYPE=\"Date\">") + day(frm) + QStringLiteral("</SVFROMDATE><SVTODATE TYPE=\"Date\">") +
         day(to) + QStringLiteral("</SVTODATE>") + extra + QStringLiteral("</STATICVARIABLES>");
}

QStringList TallyClient::list_companies() const {
  static const QRegularExpression company_name(QStringLiteral("<COMPANY NAME=\"([^\"]+)\""), PATTERN_OPTIONS);
  static const QRegularExpression name_element(QStringLiteral("<NAME[^>]*>([^<]+)</NAME>"), PATTERN_OPTIONS);
  const QString resp = post(requests::companies());
  QStringList names;
  for (auto it = company_name.globalMatch(resp); it.hasNext();) names << html_unescape(it.next().captured(1));
  if (names.isEmpty())
    for (auto it = name_element.globalMatch(resp); it.hasNext();) names << html_unescape(it.next().captured(1));
  return names;
}

NameMap TallyClient::list_ledgers() const {
  static const QRegularExpression ledger(QStringLiteral("<LEDGER NAME=\"([^\"]+)\"[^>]*>(.*?)</LEDGER>"),
                                         PATTERN_OPTIONS | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression parent(QStringLiteral("<PARENT[^>]*>([^<]*)</PARENT>"), PATTERN_OPTIONS);
  const QString resp = post(requests::ledgers(static_block()));
  NameMap ledgers;
  for (auto it = ledger.globalMatch(resp); it.hasNext();) {
    const auto m = it.next();
    const auto p = parent.match(m.capturedView(2));
    ledgers.set(html_unescape(m.captured(1)), p.hasMatch() ? html_unescape(p.captured(1)).trimmed() : QString());
  }
  return ledgers;
}

ImportResult TallyClient::import_xml(const QString& xml) const { return parse_import_response(post(xml)); }

}  // namespace zel::tally
