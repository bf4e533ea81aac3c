// Password reset: the request code, the e-mailed short code checked by the
// support server, and the long code checked here against its public key.
#include <QRegularExpression>

#include "app/diag/http_post.h"
#include "app/login/base32.h"
#include "app/login/users.h"
#include "zel/pycompat/pyjson.h"
#include "zel/system/diagcrypto.h"
#include "zel/system/version.h"

namespace app::login {

namespace {

using json = nlohmann::ordered_json;

constexpr long EMAIL_TIMEOUT_S = 20;
constexpr long CHECK_TIMEOUT_S = 15;
// The dividing line between the two kinds of code. A 64-byte signature takes 103 Base32
// characters, far above it, so a long code is recognised even without its "PW-" prefix.
constexpr int SHORT_CODE_MAX = 40;

const QString NO_REQUEST = QStringLiteral("Click 'Forgot password?' first to get a request code.");
const QString CODE_INCOMPLETE = QStringLiteral("That reset code is not complete - copy the whole code from the message.");
const QString CODE_NOT_OURS = QStringLiteral("That reset code is not for this computer or this request code.");
const QString REPLY_UNVERIFIED = QStringLiteral("The server reply could not be verified.");

QString endpoint(QString server, const QString& path) {
  while (server.endsWith(u'/')) server.chop(1);
  return server + path;
}

// The reply body as a JSON value, or none when it is not UTF-8 JSON.
std::optional<json> parse(const std::string& body) {
  // With exceptions switched off, bad input comes back as a discarded value instead of a throw.
  json value = json::parse(body, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<diag::HttpReply> post(const QString& server, const QString& path, const json& body, long timeout) {
  // Without a server no request is tried; callers report this like a server that did not answer.
  if (server.isEmpty()) return std::nullopt;
  return diag::post_json(endpoint(server, path), zel::pyjson::dumps(body), user_agent(), timeout);
}

bool is_success(long status) { return status >= 200 && status <= 299; }

// The signed statement. verify() rebuilds it for both kinds of code and apply_reset() compares the
// server's payload with it, so a changed member makes existing signatures fail.
json reset_payload(const QString& machine, const QString& nonce) {
  return json{{"t", "pwreset"}, {"machine", machine.toStdString()}, {"nonce", nonce.toStdString()}};
}

// Exactly the three members of the payload, whatever their order.
bool same_payload(const json& got, const json& want) {
  // Equal sizes plus each wanted member found with an equal value leave no room for an extra one.
  if (!got.is_object() || got.size() != want.size()) return false;
  return std::all_of(want.items().begin(), want.items().end(), [&](const auto& member) {
    const auto it = got.find(member.key());
    return it != got.end() && *it == member.value();
  });
}

// Null, false, zero and an empty array or object count as false. The library's empty() answers
// false for a string, so even an empty string counts as true here; same_payload() then refuses it
// as no object.
bool truthy(const json& v) {
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  return !v.empty();
}

}  // namespace

QString user_agent() {
  static const QString agent = QStringLiteral("Korvane/") + QString::fromLatin1(zel::version::VERSION);
  return agent;
}

// The server's own text wins when the body is an object with a non-empty string "error". An object
// without one gives the bare fallback; a body that is no JSON object adds the status, as in "...
// (server answered 502)".
QString http_error(long status, const std::string& body, const QString& fallback) {
  const auto value = parse(body);
  if (!value || !value->is_object()) return fallback + QStringLiteral(" (server answered %1)").arg(status);
  const auto error = value->find("error");
  if (error != value->end() && error->is_string() && !error->get<std::string>().empty())
    return QString::fromStdString(error->get<std::string>());
  return fallback;
}

// The nonce is made and saved only when none is stored, so asking again gives the same request
// code and a reset code already on its way still matches. The save can throw StoreWriteError.
QString Users::request_code() {
  if (nonce_member().isEmpty()) {
    data_["reset_nonce"] = nonce().toStdString();
    save();
  }
  return machine_ + u'-' + nonce_member();
}

EmailResult Users::send_email_code() {
  const QString code = request_code();
  // Cutting at the last dash keeps a machine text with dashes of its own intact: "AB-CD-XYZ" gives
  // "XYZ".
  const QString nonce_text = code.mid(code.lastIndexOf(u'-') + 1);
  const QString unreachable = QStringLiteral("Could not reach the Korvane server. Check the internet connection, or call support.");
  const auto reply = post(server_, QStringLiteral("/api/v1/pwreset/email"),
                          json{{"machine", machine_.toStdString()}, {"nonce", nonce_text.toStdString()}}, EMAIL_TIMEOUT_S);
  if (!reply) return {false, unreachable};
  if (!is_success(reply->status)) return {false, http_error(reply->status, reply->body, QStringLiteral("Could not send the code."))};
  const auto value = parse(reply->body);
  // Only an object can say where the code went; anything else is no answer we understand.
  if (!value || !value->is_object()) return {false, unreachable};
  const auto email = value->find("email");
  const QString to = email != value->end() && email->is_string() ? QString::fromStdString(email->get<std::string>())
                                                                 : QStringLiteral("your email");
  return {true, QStringLiteral("Code sent to %1. It is valid for 15 minutes.").arg(to), *value};
}

// The message is built from this machine and the stored nonce, never from received data, so a
// signature made for another computer or another request does not match. A zel::Error on the way
// counts as not verified.
bool Users::verify(const QByteArray& sig) const {
  try {
    const QByteArray message = zel::diagcrypto::canonical(reset_payload(machine_, nonce_member()));
    return zel::diagcrypto::public_from_hex(pub_hex_).verify(sig, message);
  } catch (const zel::Error&) {
    return false;
  }
}

Result Users::apply_reset(const QString& code, const QString& user) {
  // Without all three there is nothing a signature could be checked against.
  if (machine_.isEmpty() || pub_hex_.isEmpty() || nonce_member().isEmpty()) return {false, NO_REQUEST};
  static const QRegularExpression inner_blanks(QStringLiteral("[ \\n\\r]"));
  // Codes copied from a message may be broken over lines or typed in lower case; both are evened
  // out before the kind of code is decided.
  const QString normal = code.trimmed().toUpper().remove(inner_blanks);

  if (normal.startsWith(QStringLiteral("PW-")) || normal.size() > SHORT_CODE_MAX) {
    QString text = normal.startsWith(QStringLiteral("PW-")) ? normal.mid(3) : normal;
    // Grouping dashes go and the padding left out of the code is put back, since decode() wants a
    // multiple of 8: 103 characters get one "=".
    text.remove(u'-');
    while (text.size() % 8) text.append(u'=');
    // A character outside ASCII can never be Base32; toLatin1 would turn it into '?'.
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    const auto sig = ascii ? base32::decode(text.toLatin1()) : std::nullopt;
    if (!sig) return {false, CODE_INCOMPLETE};
    // An Ed25519 signature is exactly 64 bytes; the size is checked before verify() sees it.
    if (sig->size() != 64 || !verify(*sig)) return {false, CODE_NOT_OURS};
  } else {
    const QString nonce_text = nonce_member();
    const auto reply = post(server_, QStringLiteral("/api/v1/pwreset"),
                            json{{"machine", machine_.toStdString()},
                                 {"nonce", nonce_text.toStdString()},
                                 {"code", normal.toStdString()}},
                            CHECK_TIMEOUT_S);
    // A body is parsed only from a 2xx reply. A refusal is then reported in the server's words,
    // while no reply and a reply that is not JSON share the message pointing to the long code.
    const auto value = reply && is_success(reply->status) ? parse(reply->body) : std::nullopt;
    if (reply && !is_success(reply->status))
      return {false, http_error(reply->status, reply->body, QStringLiteral("Reset code not accepted."))};
    if (!value)
      return {false, QStringLiteral("Could not reach the Korvane server to check the short code. Connect to the "
                                    "internet, or ask support for the long code on WhatsApp (works offline).")};
    json payload = json::object();
    QByteArray sig;
    if (value->is_object()) {
      if (const auto it = value->find("payload"); it != value->end() && truthy(*it)) payload = *it;
      if (const auto it = value->find("sig"); it != value->end() && it->is_string())
        sig = QByteArray::fromBase64(QByteArray::fromStdString(it->get<std::string>()));
    }
    // Both checks are needed: verify() does not look at the received payload, and the comparison
    // alone would prove no signature.
    if (!same_payload(payload, reset_payload(machine_, nonce_text)) || !verify(sig)) return {false, REPLY_UNVERIFIED};
  }

  // The interim password is two nonces in a row and is not handed back, so the caller must go on
  // to set_password(), as the dialog does.
  put_account(user, nonce() + nonce(), true);
  // Failed tries from before the reset must not keep the user waiting after it.
  data_["fails"] = 0;
  data_["locked_until"] = 0;
  save();
  return {true, QStringLiteral("Reset code accepted - choose a new password.")};
}

}  // namespace app::login
