#include <curl/curl.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>

#include "zel/tally/endpoint.h"

namespace zel::endpoint {

namespace {

using Clock = std::chrono::steady_clock;

// libcurl is set up once per process; every exchange then gets a handle and a
// connection of its own, so concurrent sends share nothing.
void ensure_curl_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  Q_UNUSED(ready);
}

struct Exchange {
  ReplyBody body;
  qint64 limit = 0;  // the most bytes of body taken
  bool too_large = false;
  int status = 0;
  QString reason_phrase;
  std::chrono::duration<double> wait_limit{0};
  Clock::time_point last_activity = Clock::now();
  curl_off_t seen_down = 0, seen_up = 0;
  bool waited_too_long = false;
  RequestWatch* watch = nullptr;
  bool stopped = false;

  bool status_ok() const { return status >= 200 && status <= 299; }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  ex->last_activity = Clock::now();
  if (ex->watch) ex->watch->received += n;
  const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
  if (line.startsWith("HTTP/")) {
    // "HTTP/1.1 500 Internal Server Error": the status, then the reason phrase.
    const QList<QByteArray> parts = line.split(' ');
    ex->status = parts.size() > 1 ? parts[1].toInt() : 0;
    const qsizetype phrase_at = parts.size() > 2 ? line.indexOf(' ', line.indexOf(' ') + 1) : -1;
    ex->reason_phrase = phrase_at >= 0 ? QString::fromLatin1(line.mid(phrase_at + 1)) : QString();
  }
  // A length announced over the limit is refused before any of the body comes.
  static const QByteArray length_name = "content-length:";
  if (ex->status_ok() && line.toLower().startsWith(length_name) &&
      line.mid(length_name.size()).trimmed().toLongLong() > ex->limit) {
    ex->too_large = true;
    return 0;
  }
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  ex->last_activity = Clock::now();
  if (ex->watch) ex->watch->received += n;
  // An error reply's body is never used: stop reading it.
  if (!ex->status_ok()) return 0;
  if (ex->body.size() + static_cast<qint64>(n) > ex->limit) {
    ex->too_large = true;
    return 0;
  }
  ex->body.append(data, static_cast<qsizetype>(n));
  return n;
}

// libcurl bounds the connection attempt itself; this bounds every wait for data
// after it, whatever the size of the whole reply.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* ex = static_cast<Exchange*>(user);
  // libcurl calls this at least once a second even while nothing moves, so a
  // stop reaches a silent exchange within about a second.
  if (ex->watch && ex->watch->stop) {
    ex->stopped = true;
    return 1;
  }
  const auto now = Clock::now();
  if (down != ex->seen_down || up != ex->seen_up) {
    ex->seen_down = down;
    ex->seen_up = up;
    ex->last_activity = now;
    return 0;
  }
  if (now - ex->last_activity > ex->wait_limit) {
    ex->waited_too_long = true;
    return 1;
  }
  return 0;
}

[[noreturn]] void stop_waiting() {
  qCWarning(endpoint_log, "Tally request failed: stopped");
  throw TallyError(QString::fromUtf8(STOPPED), QStringLiteral("stopped"));
}

[[noreturn]] void fail(const TransferFailure& failure) {
  const QString reason = reason_of(failure);
  qCWarning(endpoint_log, "Tally request failed: %s", qUtf8Printable(reason));
  throw TallyError(QString::fromUtf8(NOT_CONNECTED), reason);
}

// The address to connect to, rebuilt from the very host, port and path that
// the local check accepted; nullopt for an address no request can be made to.
std::optional<QByteArray> request_address(QString accepted) {
  // Leading blanks are no part of the address; any other blank or control
  // character in it is refused rather than sent.
  while (accepted.startsWith(u' ')) accepted.remove(0, 1);
  const bool printable = std::all_of(accepted.begin(), accepted.end(),
                                     [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
  if (!printable) return std::nullopt;
  const auto parts = split_url(accepted);
  if (!parts || parts->scheme != QStringLiteral("http") || parts->hostname.isEmpty()) return std::nullopt;
  int port = 80;
  if (parts->has_port && !parts->port_text.isEmpty()) {
    const bool digits = parts->port_text.size() <= 5 && std::all_of(parts->port_text.begin(), parts->port_text.end(),
                                                                   [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits) return std::nullopt;
    port = parts->port_text.toInt();
    if (port < 1 || port > 65535) return std::nullopt;
  }
  const QString host = parts->hostname.contains(u':') ? u'[' + parts->hostname + u']' : parts->hostname;
  QString path = parts->path.isEmpty() ? QStringLiteral("/") : parts->path;
  if (parts->has_query) path += u'?' + parts->query;
  return QStringLiteral("http://%1:%2%3").arg(host).arg(port).arg(path).toLatin1();
}

}  // namespace

void ReplyBody::append(const char* data, qsizetype n) {
  const qsizetype units = (size_ + n + 1) / 2;
  // resize grows the storage by steps that keep a long reply's appends cheap.
  if (units > units_.size()) units_.resize(units);
  std::memcpy(reinterpret_cast<char*>(units_.data()) + size_, data, static_cast<size_t>(n));
  size_ += n;
}

QString reason_of(const TransferFailure& failure) {
  const QString text = failure.text.toLower();
  if (failure.cause == TransferFailure::Cause::Refused || text.contains(QStringLiteral("refused")))
    return QStringLiteral("closed");
  if (failure.cause == TransferFailure::Cause::TimedOut || text.contains(QStringLiteral("timed out")))
    return QStringLiteral("timeout");
  if (failure.cause == TransferFailure::Cause::HttpStatus) return QStringLiteral("http_%1").arg(failure.status);
  return QStringLiteral("unavailable");
}

QString too_large_text(int limit_mb) {
  return QStringLiteral(
             "Tally's reply grew past %1 MB, the most Korvane reads, so Korvane stopped reading it and took nothing "
             "from it. A Day Book of a statement's period is normally far smaller: check in TallyPrime that the right "
             "company is open and answers normally, then try again. If the company's books really are this large, "
             "raise max_reply_mb under tally in Korvane's config.yaml.")
      .arg(limit_mb);
}

ReplyBody send(const QString& url, const QByteArray& data, double timeout, RequestWatch* watch, int limit_mb) {
  const QString accepted = check_local(url);
  if (watch && watch->stop) stop_waiting();
  const auto address = request_address(accepted);
  if (!address) fail({TransferFailure::Cause::Other, 0, QStringLiteral("malformed address")});
  // Counted as ended on every way out, the failures included.
  struct Counted {
    RequestWatch* watch;
    explicit Counted(RequestWatch* w) : watch(w) {
      if (watch) ++watch->begun;
    }
    ~Counted() {
      if (watch) ++watch->ended;
    }
  } counted(watch);

  ensure_curl_ready();
  CURL* curl = curl_easy_init();
  if (!curl) fail({TransferFailure::Cause::Other, 0, QStringLiteral("no HTTP client")});
  Exchange ex;
  ex.wait_limit = std::chrono::duration<double>(std::max(timeout, 0.001));
  ex.limit = qint64(std::max(limit_mb, 1)) << 20;
  ex.watch = watch;
  char error_text[CURL_ERROR_SIZE] = {};
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8");
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip

  curl_easy_setopt(curl, CURLOPT_URL, address->constData());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl, CURLOPT_PROXY, "");  // ignore the environment's proxies
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1.0, timeout * 1000)));
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(data.size()));
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data.constData());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &ex);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode code = curl_easy_perform(curl);
  long os_errno = 0;
  curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_errno);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);

  if (ex.stopped) stop_waiting();
  if (ex.too_large) {
    qCWarning(endpoint_log, "Tally reply over %d MB: stopped", limit_mb);
    throw TallyError(too_large_text(limit_mb), QStringLiteral("too_large"));
  }
  const QString text = QString::fromUtf8(error_text[0] ? error_text : curl_easy_strerror(code));
  if (ex.status != 0 && !ex.status_ok())
    fail({TransferFailure::Cause::HttpStatus, ex.status, ex.reason_phrase});
  if (code == CURLE_OK && ex.status_ok()) return std::move(ex.body);
  if (code == CURLE_COULDNT_CONNECT && os_errno == ECONNREFUSED) fail({TransferFailure::Cause::Refused, 0, text});
  if (code == CURLE_OPERATION_TIMEDOUT || ex.waited_too_long) fail({TransferFailure::Cause::TimedOut, 0, text});
  fail({TransferFailure::Cause::Other, 0, text});
}

QString probe(double timeout) {
  const QString address = local_url();
  const ReplyBody raw = send(address, QByteArray(PROBE), timeout);
  QByteArray head = raw.bytes().first(std::min<qsizetype>(raw.size(), 4000)).toByteArray();
  for (char& c : head)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (head.contains("ENVELOPE")) return address;
  qCWarning(endpoint_log, "port answered but not as TallyPrime");
  throw TallyError(QString::fromUtf8(NOT_CONNECTED), QStringLiteral("not_tally"));
}

}  // namespace zel::endpoint
