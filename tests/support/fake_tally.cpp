#include "tests/support/fake_tally.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace test_support {

// The first match wins and a missing header gives an empty value. Names are stored in lower case
// by read_request(), so one asked for in capitals is not found.
QByteArray RecordedRequest::header(const QByteArray& lower_name) const {
  for (const auto& [name, value] : headers)
    if (name == lower_name) return value;
  return {};
}

namespace {

// Returns a listening socket the caller must close, or -1. Port 0 lets the system choose. An IPv6
// socket is limited to IPv6 so that it can share its port number with the IPv4 one.
int listen_on(int family, int port) {
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  int rc = -1;
  if (family == AF_INET) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    a.sin6_addr = in6addr_loopback;
    rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads an IPv4 address, so it takes the IPv4 listener only; needed to learn the port chosen when
// 0 was asked for.
int bound_port(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung
// up into an error here, where SIGPIPE would end the test process.
bool send_all(int fd, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

QByteArray html_page() {
  return "<!DOCTYPE html><html><head><title>Router login</title></head><body><h1>Welcome</h1>"
         "<p>Please sign in.</p></body></html>";
}

}  // namespace

struct FakeTally::Impl {
  // Guards the members down to record, and the two listener lists; the workers have a mutex of
  // their own.
  mutable std::mutex mutex;
  FakeScenario scenario;
  std::function<void(const FakeScenario&)> keep;
  std::function<void()> before_storing;
  Misbehaviour how;
  std::optional<FakeReply> fixed_reply;
  std::vector<RecordedRequest> recorded;
  bool record = true;

  int port = 0;
  bool ipv6 = false;
  std::vector<int> listeners;
  // Listeners shut down but still open, closed by the destructor once no thread polls them.
  std::vector<int> retired;
  // The destructor writes one byte that nobody reads, so the read end stays readable and wakes
  // every thread polling it, not just the first.
  int wake[2] = {-1, -1};
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::mutex threads_mutex;
  std::vector<std::thread> workers;

  void accept_loop() {
    while (!stopping) {
      std::vector<pollfd> fds;
      {
        // Copied afresh each round, so listeners added or retired meanwhile count from the next
        // round, at most 200 ms later.
        std::lock_guard lock(mutex);
        for (int fd : listeners) fds.push_back({fd, POLLIN, 0});
      }
      fds.push_back({wake[0], POLLIN, 0});
      if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
      if (stopping) break;
      // The last entry is the wake pipe, so the loop stops one short of it.
      for (size_t i = 0; i + 1 < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        const int client = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
        // Accepting fails, for one, on a listener shut down since the list was copied; the next
        // round no longer has it.
        if (client < 0) continue;
        std::lock_guard lock(threads_mutex);
        workers.emplace_back([this, client] { serve(client); });
      }
    }
  }

  // Waits until the client has something (or hangs up) or the server stops.
  bool wait_readable(int fd) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
    while (!stopping) {
      // A hang-up counts as readable: the recv that follows then returns 0 or an error and the
      // caller gives up.
      if (::poll(fds, 2, 200) > 0) return !stopping && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
    }
    return false;
  }

  // Sleeps in small steps so that stopping the server never waits long.
  void pause(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    while (!stopping && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::min(span, std::chrono::milliseconds(20)));
  }

  // Reads up to the blank line, then as much body as Content-Length says; without that header the
  // body is whatever came along with the headers. Gives nothing if the client hangs up or the
  // server stops first.
  std::optional<RecordedRequest> read_request(int fd) {
    QByteArray buffer;
    char chunk[65536];
    qsizetype header_end = -1;
    while ((header_end = buffer.indexOf("\r\n\r\n")) < 0) {
      if (!wait_readable(fd)) return std::nullopt;
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      buffer.append(chunk, n);
    }
    RecordedRequest request;
    // Lines split at LF keep their CR, which trimming removes. value() gives an empty string for a
    // missing part, so a malformed first line does not fail here.
    const QList<QByteArray> lines = buffer.left(header_end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon < 0) continue;
      const QByteArray name = lines[i].left(colon).trimmed().toLower();
      const QByteArray value = lines[i].mid(colon + 1).trimmed();
      request.headers.emplace_back(name, value);
      if (name == "content-length") length = value.toLongLong();
    }
    // Such a client holds its body back until it gets this interim line, so it must go out before
    // the body is read. 25 is its length with the two line ends.
    if (request.header("expect").toLower() == "100-continue")
      send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n", 25);
    request.body = buffer.mid(header_end + 4);
    while (request.body.size() < length) {
      if (!wait_readable(fd)) return std::nullopt;
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      request.body.append(chunk, n);
    }
    return request;
  }

  // Shut down, not closed: the acceptor may be polling these descriptors, and
  // their numbers must not be reused before it has let go of them.
  void retire_listeners() {
    std::lock_guard lock(mutex);
    for (int fd : listeners) ::shutdown(fd, SHUT_RDWR);
    retired.insert(retired.end(), listeners.begin(), listeners.end());
    listeners.clear();
  }

  // One request per connection. The socket is closed here however respond() returns, which its
  // early returns rely on.
  void serve(int fd) {
    if (auto request = read_request(fd)) respond(fd, *request);
    ::close(fd);
  }

  // Under the lock.
  FakeReply answer_kept(const RecordedRequest& request, bool inject_controls) {
    // Only imports change the books, so only they pay for a copy to go back to.
    if (!keep || !is_import(request)) return answer_request(scenario, request, inject_controls);
    // answer_request() changes the scenario in place, so the copy comes first. If keep throws, the
    // old books return and the client gets a 500, so memory never runs ahead of what was kept.
    FakeScenario before = scenario;
    FakeReply reply = answer_request(scenario, request, inject_controls);
    try {
      keep(scenario);
    } catch (const std::exception& error) {
      scenario = std::move(before);
      return FakeReply{500, "Internal Server Error", "text/plain", {},
                       QByteArray("The books could not be kept: ") + error.what()};
    }
    return reply;
  }

  void respond(int fd, const RecordedRequest& request) {
    if (is_import(request)) {
      std::function<void()> hold;
      {
        // Copied under the lock but run without it, so a hook may block while the test and other
        // connections go on. An import held here is not yet in requests().
        std::lock_guard lock(mutex);
        hold = before_storing;
      }
      if (hold) hold();
    }
    Misbehaviour m;
    FakeReply reply;
    {
      // A fixed reply goes before the login page, and that before the scenario; with either of the
      // first two an import is recorded but leaves the books alone. The copy of how keeps a later
      // misbehave() from changing a reply under way.
      std::lock_guard lock(mutex);
      if (record) recorded.push_back(request);
      m = how;
      if (fixed_reply)
        reply = *fixed_reply;
      else if (m.non_tally_page)
        reply = FakeReply{200, "OK", "text/html", {}, html_page()};
      else
        reply = answer_kept(request, m.inject_controls);
    }
    // Done before any byte is sent, so a client that has its answer finds the port already closed
    // to new connections.
    if (reply.stop_listening) retire_listeners();
    // The reply is already worked out, so an import may stand in the books although its client
    // hears nothing back.
    if (reply.drop_connection) {
      // Lingering on with a time of zero makes close() drop the connection at once instead of
      // ending it in the normal way.
      const linger hard{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      return;  // closing now sends a reset
    }
    if (m.never_answer || reply.stall) {
      // Hold the connection open, silent, until the client gives up.
      while (wait_readable(fd)) {
        char sink[4096];
        if (::recv(fd, sink, sizeof sink, 0) <= 0) break;
      }
      return;
    }
    // Only the status line and headers change; the body stays as the scenario made it.
    if (m.status) {
      reply.status = *m.status;
      reply.reason = *m.status == 302 ? "Found" : *m.status == 500 ? "Internal Server Error" : "Error";
      if (*m.status >= 300 && *m.status < 400) reply.headers.emplace_back("Location", "/moved");
    }
    if (m.cut_mid_voucher) {
      // Tally gives up half way and sends what it has, with a fitting length.
      const qsizetype start = reply.body.lastIndexOf("<VOUCHER ");
      // With the last voucher opening at 1000 and its end tag at 1400, the body is cut at 1200. A
      // body without a voucher stays whole. This comes before encoding because the tags are
      // searched for as plain bytes.
      const qsizetype end = start < 0 ? -1 : reply.body.indexOf("</VOUCHER>", start);
      if (end > 0) reply.body.truncate((start + end) / 2);
    }
    // A fixed reply and the login page go out in the bytes they were given.
    if (!fixed_reply && !m.non_tally_page) reply.body = encode_reply(reply.body, m.encoding);
    // Pads up to a total size: a body of 300 bytes with 1000 asked for gets 700 blanks.
    if (m.pad_to_bytes > reply.body.size()) reply.body.append(QByteArray(m.pad_to_bytes - reply.body.size(), ' '));
    // Before the headers, so the client sees nothing at all until the delay is over.
    pause(m.delay);

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    head += "Content-Type: " + reply.content_type + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    // The filler sent after the body counts too: 500 bytes of body and 1000 of filler announce
    // 1500. An endless reply names no length, so the client can only read until the connection
    // closes.
    if (!m.endless) head += "Content-Length: " + QByteArray::number(reply.body.size() + m.stream_filler) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!send_all(fd, head.constData(), head.size())) return;

    // The headers have already promised the full length, so the client can tell that half a body
    // is not the whole.
    if (m.reset_mid_reply) {
      send_all(fd, reply.body.constData(), reply.body.size() / 2);
      const linger hard{1, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      return;  // closing now sends a reset
    }
    const int pieces = std::max(1, m.trickle_pieces);
    // Rounded up so that no extra piece is left over: 10 bytes in 4 pieces go as 3, 3, 3 and 1.
    const qsizetype piece = (reply.body.size() + pieces - 1) / pieces;
    // An empty body still passes through once, for its pause, and then breaks out. The step is at
    // least 1 because its piece size is 0.
    for (qsizetype at = 0; at < reply.body.size() || at == 0; at += std::max<qsizetype>(piece, 1)) {
      if (m.trickle_pieces > 0) pause(m.trickle_gap);
      if (stopping) return;
      const qsizetype n = std::min(piece, reply.body.size() - at);
      if (n > 0 && !send_all(fd, reply.body.constData() + at, n)) return;
      if (reply.body.isEmpty()) break;
    }
    static const QByteArray blanks(qsizetype(1) << 16, ' ');
    // A filler of 100000 goes out as 65536 and then 34464 blanks. Endless filler runs until the
    // client hangs up or the server stops.
    for (qsizetype left = m.stream_filler; m.endless || left > 0; left -= blanks.size()) {
      if (stopping) return;
      const qsizetype n = m.endless ? blanks.size() : std::min(left, blanks.size());
      if (!send_all(fd, blanks.constData(), n)) return;  // the client hung up
    }
    ::shutdown(fd, SHUT_WR);
  }
};

FakeTally::FakeTally(FakeScenario scenario) : FakeTally(std::move(scenario), FakeListen{}) {}

FakeTally::FakeTally(FakeScenario scenario, const FakeListen& where) : impl_(std::make_unique<Impl>()) {
  impl_->scenario = std::move(scenario);
  if (::pipe2(impl_->wake, O_CLOEXEC) != 0) throw std::runtime_error("fake Tally: no pipe");
  const int v4 = listen_on(AF_INET, where.port);
  // A constructor that throws runs no destructor, so the pipe is closed by hand.
  if (v4 < 0) {
    ::close(impl_->wake[0]);
    ::close(impl_->wake[1]);
    throw std::runtime_error("fake Tally: cannot listen on 127.0.0.1");
  }
  impl_->port = bound_port(v4);
  impl_->listeners.push_back(v4);
  // IPv6 is optional: where it cannot be bound, has_ipv6() says so and IPv4 serves alone.
  const int v6 = where.ipv6 ? listen_on(AF_INET6, impl_->port) : -1;
  if (v6 >= 0) impl_->listeners.push_back(v6);
  impl_->ipv6 = v6 >= 0;
  // Started last, since the thread uses the pipe and the listeners at once.
  impl_->acceptor = std::thread([this] { impl_->accept_loop(); });
}

// The flag is set before the byte is written, so a woken thread finds it. The acceptor is joined
// first, after which no worker can be added, and descriptors are closed once no thread uses them.
// A hook still blocking an import must be let go beforehand, or its join waits.
FakeTally::~FakeTally() {
  impl_->stopping = true;
  const char byte = 1;
  (void)!::write(impl_->wake[1], &byte, 1);
  impl_->acceptor.join();
  {
    std::lock_guard lock(impl_->threads_mutex);
    for (auto& t : impl_->workers) t.join();
  }
  for (int fd : impl_->listeners) ::close(fd);
  for (int fd : impl_->retired) ::close(fd);
  ::close(impl_->wake[0]);
  ::close(impl_->wake[1]);
}

int FakeTally::port() const { return impl_->port; }

QString FakeTally::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(impl_->port); }

bool FakeTally::has_ipv6() const { return impl_->ipv6; }

void FakeTally::set_scenario(FakeScenario scenario) {
  std::lock_guard lock(impl_->mutex);
  impl_->scenario = std::move(scenario);
}

// The change runs under the lock, so it must not call other methods here that take it, such as
// scenario().
void FakeTally::update_scenario(const std::function<void(FakeScenario&)>& change) {
  std::lock_guard lock(impl_->mutex);
  change(impl_->scenario);
}

FakeScenario FakeTally::scenario() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->scenario;
}

// keep is called under the lock after each import answered from the scenario, so it must not call
// back into this object's locking methods. Throwing from it undoes the import.
void FakeTally::keep_books_with(std::function<void(const FakeScenario&)> keep) {
  std::lock_guard lock(impl_->mutex);
  impl_->keep = std::move(keep);
}

void FakeTally::hold_imports_with(std::function<void()> hold) {
  std::lock_guard lock(impl_->mutex);
  impl_->before_storing = std::move(hold);
}

void FakeTally::misbehave(const Misbehaviour& how) {
  std::lock_guard lock(impl_->mutex);
  impl_->how = how;
}

// An empty value goes back to answering from the scenario.
void FakeTally::answer_with(std::optional<FakeReply> reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->fixed_reply = std::move(reply);
}

// Connections already accepted are still answered.
void FakeTally::stop_listening() { impl_->retire_listeners(); }

// Takes the same port again, so url() stays valid; does nothing while listeners are open.
void FakeTally::listen_again() {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->listeners.empty()) return;
  // The stopped listeners still hold the port; SO_REUSEADDR on both lets a
  // new one bind beside a socket that no longer listens.
  const int v4 = listen_on(AF_INET, impl_->port);
  if (v4 < 0) throw std::runtime_error("fake Tally: cannot listen on 127.0.0.1 again");
  // Clients may connect from here on; they queue until the acceptor's next round picks the
  // listener up.
  impl_->listeners.push_back(v4);
  if (impl_->ipv6)
    if (const int v6 = listen_on(AF_INET6, impl_->port); v6 >= 0) impl_->listeners.push_back(v6);
}

std::vector<RecordedRequest> FakeTally::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->recorded;
}

void FakeTally::clear_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->recorded.clear();
}

// Turning recording off also forgets what was recorded so far.
void FakeTally::record_requests(bool on) {
  std::lock_guard lock(impl_->mutex);
  impl_->record = on;
  if (!on) impl_->recorded.clear();
}

}  // namespace test_support
