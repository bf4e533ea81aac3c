#pragma once
// One way to the support server for everything that talks to it (diagnostics
// upload, password reset): HTTPS with certificate checks, no redirects, and
// plain http only to a server on this machine.

#include <QString>
#include <QUrl>
#include <optional>
#include <string>

namespace app::diag {

struct HttpReply {
  long status = 0;
  std::string body;
};

// True for an https address, or an http address on the loopback interface.
bool allowed_address(const QUrl& url);

// POSTs `body` as JSON to `address`; the status and body of whatever the server
// answered, or none when the address is refused or nothing came back in time.
std::optional<HttpReply> post_json(const QString& address, const std::string& body, const QString& user_agent,
                                   long timeout_s);

}  // namespace app::diag
