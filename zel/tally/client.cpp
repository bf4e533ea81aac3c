#include "zel/tally/client.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <utility>

#include "zel/tally/endpoint.h"
#include "zel/tally/html_unescape.h"
#include "zel/tally/requests.h"

namespace zel::tally {

namespace {

constexpr auto PATTERN_OPTIONS = QRegularExpression::UseUnicodePropertiesOption;

std::optional<QString> utf8_text(const QByteArray& raw) {
  // A byte-order mark stays in the text, as a strict UTF-8 decoder leaves it.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(raw);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// The reply's code units from byte `at` on; none when the byte count is odd or
// a surrogate lacks its partner.
std::optional<QString> utf16_text(const QByteArray& raw, qsizetype at, bool big_endian) {
  if ((raw.size() - at) % 2 != 0) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(raw.constData());
  QString text;
  text.resize((raw.size() - at) / 2);
  QChar* out = text.data();
  bool expect_low = false;
  for (qsizetype i = at; i < raw.size(); i += 2) {
    const char16_t unit = big_endian ? char16_t(bytes[i] << 8 | bytes[i + 1]) : char16_t(bytes[i + 1] << 8 | bytes[i]);
    const bool high = unit >= 0xd800 && unit <= 0xdbff, low = unit >= 0xdc00 && unit <= 0xdfff;
    if (expect_low != low) return std::nullopt;  // a surrogate without its partner
    expect_low = high;
    *out++ = QChar(unit);
  }
  if (expect_low) return std::nullopt;
  return text;
}

enum class Form { Unknown, Utf16Le, Utf16Be };

// UTF-16 told by its first bytes: a byte-order mark, or the reply's first
// character (its opening "<", a blank) beside a zero byte. Text in an Indian
// script without a mark is valid UTF-8 byte by byte (no byte of its code units
// reaches 0x80), and Latin-1 text of an even length is valid UTF-16, so only
// the first bytes can tell; deciding by them also decodes a big reply once.
std::pair<Form, qsizetype> form_of(const QByteArray& raw) {
  if (raw.size() < 2) return {Form::Unknown, 0};
  const auto b0 = static_cast<unsigned char>(raw[0]), b1 = static_cast<unsigned char>(raw[1]);
  if (b0 == 0xff && b1 == 0xfe) return {Form::Utf16Le, 2};
  if (b0 == 0xfe && b1 == 0xff) return {Form::Utf16Be, 2};
  if (b0 != 0 && b0 < 0x80 && b1 == 0) return {Form::Utf16Le, 0};
  if (b0 == 0 && b1 != 0 && b1 < 0x80) return {Form::Utf16Be, 0};
  return {Form::Unknown, 0};
}

}  // namespace

QString decode_reply(const QByteArray& raw) {
  const auto [form, at] = form_of(raw);
  if (form != Form::Unknown) {
    if (auto text = utf16_text(raw, at, form == Form::Utf16Be)) return *text;
  }
  if (auto text = utf8_text(raw)) return *text;
  return QString::fromLatin1(raw);
}

QString tally_day(const QDate& d) { return QLocale::c().toString(d, QStringLiteral("dd-MMM-yyyy")); }

TallyClient::TallyClient(const std::optional<QString>& url, const std::optional<QString>& company, int timeout)
    : url_(endpoint::check_local(url && !url->isEmpty() ? *url : endpoint::local_url())),
      company_(company),
      timeout_(timeout) {}

QString TallyClient::post(const QString& xml) const {
  const QByteArray raw = endpoint::send(url_, xml.toUtf8(), timeout_, watch_.get());
  return sanitize(decode_reply(raw));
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
