/*
 * Decides which address requests to TallyPrime go to and which addresses are accepted. local_url
 * chooses the address from the environment's port, the testing target or the default port, in that
 * order. check_local is the gate that send passes through first: it relies on is_local, which
 * judges the parts split_url finds, and otherwise accepts nothing but the testing target. The
 * testing state is shared behind a mutex, and enable_testing(true) must come before set_target,
 * which keeps no target while the switch is off.
 */
#include "zel/tally/endpoint.h"

#include <arpa/inet.h>

#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>
#include <mutex>

namespace zel::endpoint {

Q_LOGGING_CATEGORY(endpoint_log, "zel.endpoint")

namespace {

// The testing switch and its target change together, under one lock, so that a
// reader never sees the switch of one configuration with the target of another.
struct TestingState {
  bool on = false;
  std::optional<QString> target;
};

std::mutex testing_mutex;
TestingState testing_state;

// Returns a copy, so that callers can use the switch and target as one matching pair after the
// lock is released.
TestingState testing_snapshot() {
  std::lock_guard lock(testing_mutex);
  return testing_state;
}

bool is_ascii_digits(const QString& text) {
  return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// int(text) for plain decimal integers: white space around, an optional sign.
std::optional<long long> read_integer(const QString& text) {
  QString t = text.trimmed();
  bool negative = false;
  if (!t.isEmpty() && (t[0] == u'+' || t[0] == u'-')) {
    negative = t[0] == u'-';
    t.remove(0, 1);
  }
  // The sign is already gone, so "-12" is checked as "12", while "+ 9" is refused for the blank
  // left in front.
  if (!is_ascii_digits(t)) return std::nullopt;
  // Values beyond any port range only need to stay out of it.
  if (t.size() > 12) return negative ? -1 : 1000000;
  const long long value = t.toLongLong();
  return negative ? -value : value;
}

void set_target_text(const std::optional<QString>& host, const std::optional<long long>& port, bool port_given_bad) {
  static const QRegularExpression host_ok(QStringLiteral("^(localhost|[A-Za-z0-9][A-Za-z0-9.-]{0,252})$"));
  std::lock_guard lock(testing_mutex);
  // The old target goes first: input refused below leaves no target at all, and local_url falls
  // back to this computer instead of using the earlier one.
  testing_state.target.reset();
  if (!testing_state.on || port_given_bad) return;
  // An absent or empty host means localhost, but one made of blanks trims to nothing and fails the
  // pattern.
  QString host_text = host && !host->isEmpty() ? *host : QStringLiteral("localhost");
  host_text = host_text.trimmed().toLower();
  const long long port_number = port.value_or(DEFAULT_PORT);
  if (!host_ok.match(host_text).hasMatch()) return;
  if (port_number < 1 || port_number > 65535) return;
  testing_state.target = QStringLiteral("http://%1:%2").arg(host_text).arg(port_number);
}

// What may stand between brackets: an IPv6 address (an IPv4 one may not), or
// the "v..." form kept for future address kinds.
bool bracketed_host_ok(const QString& host) {
  static const QRegularExpression future(QStringLiteral("^v[a-fA-F0-9]+\\.[a-zA-Z0-9._~!$&'()*+,;=:]+$"));
  if (host.startsWith(u'v')) return future.match(host).hasMatch();
  // A zone after "%" is cut off before the check, as inet_pton takes the bare address:
  // "fe80::1%eth0" is tested as "fe80::1".
  const QByteArray address = host.section(u'%', 0, 0).toLatin1();
  in6_addr parsed{};
  return inet_pton(AF_INET6, address.constData(), &parsed) == 1;
}

QString without_trailing_slashes(QString url) {
  while (url.endsWith(u'/')) url.chop(1);
  return url;
}

}  // namespace

void enable_testing(bool on) {
#ifdef KORVANE_DELIVERED
  // The switch keeps its initial false, which is enough to make set_target keep nothing and
  // local_url and check_local pass over the target.
  Q_UNUSED(on);
#else
  std::lock_guard lock(testing_mutex);
  testing_state.on = on;
  if (!on) testing_state.target.reset();
#endif
}

void set_target(const std::optional<QString>& host, const std::optional<QString>& port) {
  if (!port || port->isEmpty()) {
    set_target_text(host, std::nullopt, false);
    return;
  }
  const auto number = read_integer(*port);
  // An unreadable port such as "abc" gives nullopt, which alone would mean the default port; the
  // flag makes it clear the target instead.
  set_target_text(host, number, !number.has_value());
}

void set_target(const std::optional<QString>& host, long long port) { set_target_text(host, port, false); }

std::optional<int> env_port() {
  const QString env = qEnvironmentVariable("KORVANE_TALLY_PORT");
  if (!is_ascii_digits(env)) return std::nullopt;
  // Leading zeros are allowed ("09001"); what is left must fit a port.
  qsizetype first = 0;
  while (first < env.size() - 1 && env[first] == u'0') ++first;
  // "009001" leaves "9001" and is accepted; "0000" leaves "0" and six remaining digits count as 0,
  // so both fail the range below.
  const int port = env.size() - first <= 5 ? env.mid(first).toInt() : 0;
  if (port < 1024 || port > 65535) return std::nullopt;
  return port;
}

QString local_url() {
  // The environment is read anew on each call and its port wins over the testing target, host
  // included.
  if (const std::optional<int> port = env_port()) return QStringLiteral("http://localhost:%1").arg(*port);
  const TestingState testing = testing_snapshot();
  if (testing.on && testing.target) return *testing.target;
  return QStringLiteral("http://localhost:%1").arg(DEFAULT_PORT);
}

std::optional<SplitUrl> split_url(const QString& input) {
  // Leading blanks and control characters are ignored; tab, CR and LF anywhere
  // are dropped, as browsers do with addresses.
  qsizetype start = 0;
  while (start < input.size() && input[start].unicode() <= 0x20) ++start;
  QString url = input.mid(start);
  url.remove(u'\t').remove(u'\n').remove(u'\r');

  SplitUrl out;
  const qsizetype colon = url.indexOf(u':');
  // Without "//" a host can pass for a scheme: "localhost:9000" becomes scheme "localhost" with
  // path "9000", and is_local refuses it.
  if (colon > 0 && url[0].unicode() < 128 && url[0].isLetter()) {
    const QString scheme = url.left(colon);
    const bool scheme_chars = std::all_of(scheme.begin(), scheme.end(), [](QChar c) {
      return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
    });
    if (scheme_chars) {
      out.scheme = scheme.toLower();
      url = url.mid(colon + 1);
    }
  }
  if (url.startsWith(QStringLiteral("//"))) {
    qsizetype end = url.size();
    for (QChar stop : {u'/', u'?', u'#'}) {
      const qsizetype at = url.indexOf(stop, 2);
      if (at >= 0) end = std::min(end, at);
    }
    out.has_authority = true;
    out.netloc = url.mid(2, end - 2);
    url = url.mid(end);
    const bool open = out.netloc.contains(u'['), close = out.netloc.contains(u']');
    if (open != close) return std::nullopt;
  }
  // The fragment goes before the query is looked for, so a "?" behind "#" does not start a query.
  const qsizetype hash = url.indexOf(u'#');
  if (hash >= 0) url.truncate(hash);
  const qsizetype question = url.indexOf(u'?');
  if (question >= 0) {
    out.has_query = true;
    out.query = url.mid(question + 1);
    url.truncate(question);
  }
  out.path = url;

  // The last "@" ends the user part: in "localhost@box1" the host is "box1", not "localhost".
  const qsizetype at = out.netloc.lastIndexOf(u'@');
  QString hostport = out.netloc;
  if (at >= 0) {
    const QString userinfo = out.netloc.left(at);
    out.username = userinfo.section(u':', 0, 0);
    hostport = out.netloc.mid(at + 1);
  }
  // An address in brackets has colons of its own, so the port is looked for behind the closing
  // bracket: "[::1]:9000" gives "::1" and "9000".
  if (hostport.contains(u'[')) {
    const qsizetype open = hostport.indexOf(u'[');
    const qsizetype close = hostport.indexOf(u']', open);
    if (close < 0 || !bracketed_host_ok(hostport.mid(open + 1, close - open - 1))) return std::nullopt;
    out.hostname = hostport.mid(open + 1, close - open - 1).toLower();
    const QString after = hostport.mid(close + 1);
    if (after.startsWith(u':')) {
      out.has_port = true;
      out.port_text = after.mid(1);
    }
  } else {
    const qsizetype port_colon = hostport.indexOf(u':');
    out.hostname = (port_colon >= 0 ? hostport.left(port_colon) : hostport).toLower();
    if (port_colon >= 0) {
      // "localhost:" sets has_port with an empty port_text; the text is not checked here.
      out.has_port = true;
      out.port_text = hostport.mid(port_colon + 1);
    }
  }
  return out;
}

bool is_local(const QString& url) {
  const auto parts = split_url(url);
  if (!parts || parts->scheme != QStringLiteral("http")) return false;
  if (parts->username && !parts->username->isEmpty()) return false;
  // The whole host name must match, and any port passes.
  return std::find(LOCAL_HOSTS.begin(), LOCAL_HOSTS.end(), parts->hostname) != LOCAL_HOSTS.end();
}

QString check_local(const QString& url) {
  const QString stripped = without_trailing_slashes(url);
  if (is_local(url)) return stripped;
  const TestingState testing = testing_snapshot();
  if (testing.on && testing.target && stripped == *testing.target) return stripped;
  qCWarning(endpoint_log, "refused a non-local Tally endpoint");
  throw TallyError(QString::fromUtf8(REMOTE_NOT_SUPPORTED), QStringLiteral("remote"));
}

}  // namespace zel::endpoint
