/*
 * Sends one JSON body to the support server through libcurl and hands back the status and body of
 * the answer. post_json parses the address and lets allowed_address judge it before a curl handle
 * exists; curl then gets the text of that same parsed url, so the address checked is the address
 * contacted. While the transfer runs, collect gathers the answer into the HttpReply.
 */
#include "app/diag/http_post.h"

#include <curl/curl.h>

#include <QStringList>
#include <algorithm>
#include <memory>
#include <mutex>

namespace app::diag {

namespace {

// curl may call this several times for one answer; returning fewer bytes than it passed would
// abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

}  // namespace

bool allowed_address(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  if (url.scheme() != QLatin1String("http")) return false;
  const QString host = url.host();
  if (host == QLatin1String("localhost") || host == QLatin1String("::1")) return true;
  // 127.0.0.0/8, written as four decimal numbers.
  const QStringList parts = host.split(u'.');
  if (parts.size() != 4 || parts[0] != QLatin1String("127")) return false;
  return std::all_of(parts.begin(), parts.end(), [](const QString& part) {
    bool ok = false;
    const int n = part.toInt(&ok);
    return ok && n >= 0 && n <= 255 && !part.startsWith(u'+');
  });
}

std::optional<HttpReply> post_json(const QString& address, const std::string& body, const QString& user_agent,
                                   long timeout_s) {
  static std::once_flag curl_ready;
  std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const QUrl url(address);
  if (!allowed_address(url)) return std::nullopt;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::nullopt;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, "Content-Type: application/json"), &curl_slist_free_all);
  const std::string target = url.toString(QUrl::FullyEncoded).toStdString();
  const std::string agent = user_agent.toStdString();
  HttpReply reply;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, target.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, url.scheme() == QLatin1String("https") ? "https" : "http");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout_s);
  // Plain http is loopback here, so a proxy named in the environment must not receive the request.
  if (url.scheme() == QLatin1String("http")) curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // curl does not copy the body, so it must live until the transfer ends.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
  // Just a failed transfer gives none: a 404, or a 302 that is not followed, comes back as a
  // reply.
  if (curl_easy_perform(c) != CURLE_OK) return std::nullopt;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

}  // namespace app::diag
