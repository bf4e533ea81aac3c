#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QLoggingCategory>
#include <QString>
#include <array>
#include <atomic>
#include <optional>

#include "zel/tally/error.h"

// The road to TallyPrime on this computer: which address it has, which
// addresses are refused, and the one HTTP exchange every request goes through.
namespace zel::endpoint {

using tally::TallyError;

inline constexpr int DEFAULT_PORT = 9000;
inline constexpr double CONNECT_TIMEOUT = 8;
inline const std::array<QString, 3> LOCAL_HOSTS = {QStringLiteral("localhost"), QStringLiteral("127.0.0.1"),
                                                   QStringLiteral("::1")};

inline constexpr const char* REMOTE_NOT_SUPPORTED =
    "Korvane works with TallyPrime running on this same computer. Please install and use Korvane on the "
    "computer where TallyPrime is installed.";
inline constexpr const char* NOT_CONNECTED =
    "Unable to connect to TallyPrime on this computer. Please open TallyPrime and verify that its integration "
    "service is enabled.";
inline constexpr const char* STOPPED = "Korvane stopped waiting for TallyPrime, which was not answering.";
// The largest reply taken by default, in MB: many times a year's Day Book of
// a busy company, far below what would exhaust the computer's memory.
inline constexpr int DEFAULT_REPLY_MB = 512;
inline constexpr const char* PROBE =
    "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Collection</TYPE>"
    "<ID>ZELCompanies</ID></HEADER><BODY><DESC><STATICVARIABLES><SVEXPORTFORMAT>$$SysName:XML</SVEXPORTFORMAT>"
    "</STATICVARIABLES><TDL><TDLMESSAGE><COLLECTION NAME=\"ZELCompanies\" ISMODIFY=\"No\"><TYPE>Company</TYPE>"
    "<NATIVEMETHOD>Name</NATIVEMETHOD></COLLECTION></TDLMESSAGE></TDL></DESC></BODY></ENVELOPE>";

// --- the address -----------------------------------------------------------

// The testing target (another computer) can be switched on only in a developer
// build; the delivered build ignores both calls and talks to this computer only.
void enable_testing(bool on);
void set_target(const std::optional<QString>& host, const std::optional<QString>& port = std::nullopt);
void set_target(const std::optional<QString>& host, long long port);

// The port KORVANE_TALLY_PORT sets (digits only, 1024..65535), or none.
std::optional<int> env_port();

// "http://localhost:9000" unless KORVANE_TALLY_PORT (digits only, 1024..65535)
// or the testing target says otherwise. Never fails.
QString local_url();

// Whether the address is TallyPrime on this computer: scheme http, host
// localhost, 127.0.0.1 or [::1], no user name. Never raises.
bool is_local(const QString& url);

// The address without trailing "/", or TallyError(REMOTE_NOT_SUPPORTED, "remote").
QString check_local(const QString& url);

// --- the transport ---------------------------------------------------------

// What one job shares with the window about its requests to Tally, which it
// sends one after another: how many began and how many ended, so the window
// can tell that one waits for its reply, how many bytes of replies came, so
// that a large reply still arriving is not taken for silence, and the user's
// wish to stop waiting, which ends the waiting request at once and refuses
// every later one.
struct RequestWatch {
  std::atomic<bool> stop{false};
  std::atomic<unsigned long long> begun{0};
  std::atomic<unsigned long long> ended{0};
  std::atomic<unsigned long long> received{0};

  // The number (from 1) of the request waiting for its reply; 0 when none is.
  unsigned long long waiting() const {
    const unsigned long long done = ended.load(), started = begun.load();
    return started > done ? started : 0;
  }
};

// What went wrong in one exchange, as far as the reason code needs to know.
struct TransferFailure {
  enum class Cause { Refused, TimedOut, HttpStatus, Other };
  Cause cause = Cause::Other;
  int status = 0;  // the HTTP status when cause is HttpStatus
  QString text;    // the low-level error text, or the status line's reason phrase
};

// "closed", "timeout", "http_" + status or "unavailable". Never raises.
QString reason_of(const TransferFailure& failure);

// A reply's body as it came, kept in the storage of a text: a reply in UTF-16
// (as many TallyPrime installations answer) becomes its text in that very
// storage, so a Day Book of hundreds of megabytes is never held twice.
class ReplyBody {
 public:
  void append(const char* data, qsizetype n);
  qsizetype size() const { return size_; }
  QByteArrayView bytes() const { return {reinterpret_cast<const char*>(units_.constData()), size_}; }
  // The storage: the bytes as they came, two to a code unit in this
  // computer's byte order (the last one half used when the size is odd).
  QString& units() { return units_; }

 private:
  QString units_;
  qsizetype size_ = 0;
};

// One HTTP POST of `data` to the checked local address; the reply body as it
// came. `timeout` bounds the connection attempt and each wait for data;
// `limit_mb` the reply's size: a longer one (however long, endless too) is
// stopped as soon as it is seen to be and left unread. Raises TallyError:
// "remote" from check_local, STOPPED with the reason "stopped" when `watch`
// says stop (before or during the exchange), too_large_text with the reason
// "too_large" for a reply over the limit, else NOT_CONNECTED with reason_of.
ReplyBody send(const QString& url, const QByteArray& data, double timeout, RequestWatch* watch = nullptr,
               int limit_mb = DEFAULT_REPLY_MB);

// What the user is told of a reply stopped at `limit_mb`: what happened and what to do.
QString too_large_text(int limit_mb);

// The local address when what answers there looks like TallyPrime; else
// TallyError(NOT_CONNECTED, "not_tally") or the failure of send.
QString probe(double timeout = CONNECT_TIMEOUT);

// --- internal, shared by the two halves of this module --------------------

Q_DECLARE_LOGGING_CATEGORY(endpoint_log)

// A URL taken apart like the generic URI syntax (scheme, authority, path...).
struct SplitUrl {
  QString scheme;     // lower case
  bool has_authority = false;
  QString netloc;     // the authority as written
  QString path;
  QString query;      // without "?"; has_query tells an empty query from none
  bool has_query = false;
  std::optional<QString> username;  // absent when the authority has no "@"
  QString hostname;   // lower case, brackets removed; empty when none
  QString port_text;  // what follows the host's ":", as written
  bool has_port = false;
};

// nullopt when the URL cannot be taken apart (unbalanced brackets).
std::optional<SplitUrl> split_url(const QString& url);

}  // namespace zel::endpoint
