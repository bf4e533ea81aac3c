/*
 * Tests which addresses the endpoint code accepts, how send carries a request, and which reason
 * code each failure ends in. The address tests call is_local, check_local and local_url directly.
 * The transport tests point send or probe at a FakeTally, tell it how to answer or misbehave, and
 * then look at the requests it recorded. Testing mode, the environment and the Qt message handler
 * belong to the whole process, so the fixture resets the first two and the guard classes restore
 * what they change.
 */
#include "zel/tally/endpoint.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <thread>

#include "tests/support/fake_tally.h"

using namespace zel::endpoint;
using test_support::FakeReply;
using test_support::FakeTally;
using test_support::Misbehaviour;

namespace {

// The reply's bytes as the transport received them.
QByteArray sent(const QString& url, const QByteArray& data, double timeout, RequestWatch* watch = nullptr) {
  return send(url, data, timeout, watch).bytes().toByteArray();
}

// Collects the warnings written while it lives.
class WarningLog {
 public:
  // The list outlives each log, so it is emptied here, before the handler goes in. A second log in
  // the same test therefore also wipes what the first one collected.
  WarningLog() {
    lines().clear();
    // Messages of other types are dropped while the log lives, because the previous handler is not
    // called.
    previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
      if (type == QtWarningMsg) lines() << msg;
    });
  }
  ~WarningLog() { qInstallMessageHandler(previous_); }
  // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture the object
  // and has to reach the lines through a static.
  static QStringList& lines() {
    static QStringList all;
    return all;
  }

 private:
  QtMessageHandler previous_;
};

// Sets an environment variable for as long as the guard lives, then restores the earlier state.
// had_ is needed because qgetenv returns an empty array both for an unset variable and for an
// empty one, and the two must be restored differently.
class EnvGuard {
 public:
  // The old state is read in the initializers, which run before the body overwrites the variable.
  EnvGuard(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
  }
  ~EnvGuard() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the guard; the string literals used here
  // do.
  const char* name_;
  bool had_;
  QByteArray old_;
};

// Every test starts with testing off and no port override.
class Endpoint : public ::testing::Test {
 protected:
  // Turning testing off also drops a target left by an earlier test. The port is unset because a
  // value from the developer's own environment would move the default away from 9000.
  void SetUp() override {
    enable_testing(false);
    qunsetenv("KORVANE_TALLY_PORT");
  }
  void TearDown() override { enable_testing(false); }
};

QString reason_of_send(const QString& url, double timeout = 2) {
  try {
    send(url, "<ENVELOPE/>", timeout);
  } catch (const TallyError& e) {
    return e.reason();
  }
  // This is no reason code, so an unexpected success shows up in the comparison.
  return QStringLiteral("(no failure)");
}

}  // namespace

// --- the address ------------------------------------------------------------

TEST_F(Endpoint, IsLocalFollowsTheUrlRules) {
  // Scheme and host ignore case, leading blanks and a tab inside the host are dropped, and an
  // empty user name before the @ is allowed. The port is not judged here, so localhost:abc counts
  // as local and fails later, in send. The host itself must be one of three spellings: the long
  // form of ::1, another 127.x address or a trailing dot are all refused. In localhost@tallypc the
  // host is tallypc, since the part before the @ is a user name.
  const std::pair<const char*, bool> cases[] = {
      {"http://localhost:9000", true},
      {"HTTP://LocalHost:9000/", true},
      {"http://127.0.0.1:9000/xml", true},
      {"http://[::1]:9000", true},
      {"http://localhost", true},
      {"http://localhost:1", true},
      {"http://localhost:abc", true},
      {"http://@localhost:9000", true},
      {"  http://localhost:9000", true},
      {"http://loc\talhost:9000", true},
      {"http://[0:0:0:0:0:0:0:1]:9000", false},
      {"http://::1:9000", false},
      {"http://[127.0.0.1]:9000", false},
      {"https://localhost:9000", false},
      {"localhost:9000", false},
      {"http:localhost", false},
      {"http://127.0.0.2:9000", false},
      {"http://localhost.:9000", false},
      {"http://user@localhost:9000", false},
      {"http://localhost@tallypc:9000", false},
      {"http://[::1:9000", false},
      {"http://::1]:9000", false},
      {"", false},
      {"http://localhost\\@evil.example:9000", false},
  };
  for (const auto& [url, local] : cases) EXPECT_EQ(is_local(QString::fromUtf8(url)), local) << url;
}

TEST_F(Endpoint, CheckLocalStripsTrailingSlashesAndRefusesOthers) {
  EXPECT_EQ(check_local(QStringLiteral("http://localhost:9000///")), QStringLiteral("http://localhost:9000"));
  EXPECT_EQ(check_local(QStringLiteral("http://localhost:9000/x/")), QStringLiteral("http://localhost:9000/x"));

  WarningLog log;
  try {
    check_local(QStringLiteral("http://192.168.1.5:9000"));
    FAIL() << "a remote address was accepted";
  } catch (const TallyError& e) {
    EXPECT_EQ(e.reason(), QStringLiteral("remote"));
    EXPECT_EQ(e.message(), QString::fromUtf8(REMOTE_NOT_SUPPORTED));
    EXPECT_EQ(e.kind(), QStringLiteral("TallyError"));
  }
  // Exactly one warning is written, and it does not carry the refused address.
  EXPECT_EQ(WarningLog::lines(), QStringList{QStringLiteral("refused a non-local Tally endpoint")});
}

TEST_F(Endpoint, LocalUrlHonoursOnlyAPlausiblePortFromTheEnvironment) {
  EXPECT_EQ(local_url(), QStringLiteral("http://localhost:9000"));
  // A port counts when it is made of digits only and lies between 1024 and 65535. Leading zeros
  // are harmless, so 0000009001 is 9001, but a blank or a plus sign brings back 9000. The
  // twenty-digit value is too large for a 64-bit integer and must fall back as well, not wrap
  // round to some other port.
  const std::pair<const char*, const char*> cases[] = {
      {"9001", "http://localhost:9001"},  {"09001", "http://localhost:9001"}, {"1024", "http://localhost:1024"},
      {"65535", "http://localhost:65535"}, {"1023", "http://localhost:9000"}, {"65536", "http://localhost:9000"},
      {"0", "http://localhost:9000"},      {" 9001", "http://localhost:9000"}, {"abc", "http://localhost:9000"},
      {"", "http://localhost:9000"},       {"+9001", "http://localhost:9000"}, {"99999999999999999999", "http://localhost:9000"},
      {"0000009001", "http://localhost:9001"}, {"000000", "http://localhost:9000"},
  };
  for (const auto& [env, url] : cases) {
    EnvGuard port("KORVANE_TALLY_PORT", env);
    EXPECT_EQ(local_url(), QString::fromUtf8(url)) << env;
  }
}

#ifndef KORVANE_DELIVERED
TEST_F(Endpoint, TestingTargetIsSetOnlyWhenHostAndPortAreUsable) {
  enable_testing(true);
  struct Case {
    std::optional<QString> host;
    std::optional<QString> port;
    QString target;  // empty: none
  };
  // Hosts are trimmed and lower-cased, and may have up to 253 characters. Unlike the environment
  // variable, the port text may carry blanks and a plus sign: " +9002 " gives 9002.
  const Case cases[] = {
      {QString(), std::nullopt, QStringLiteral("http://localhost:9000")},
      {std::nullopt, QString(), QStringLiteral("http://localhost:9000")},
      {QStringLiteral("  PC-Office "), QStringLiteral("9001"), QStringLiteral("http://pc-office:9001")},
      {QStringLiteral("abc"), QStringLiteral(" +9002 "), QStringLiteral("http://abc:9002")},
      {QStringLiteral("host_name"), QStringLiteral("9000"), QString()},
      {QStringLiteral("::1"), QStringLiteral("9000"), QString()},
      {QStringLiteral("-abc"), QStringLiteral("9000"), QString()},
      {QStringLiteral("abc"), QStringLiteral("90x"), QString()},
      {QString(253, u'a'), QStringLiteral("1"), QStringLiteral("http://") + QString(253, u'a') + QStringLiteral(":1")},
      {QString(254, u'a'), QStringLiteral("1"), QString()},
  };
  for (const auto& c : cases) {
    // The target is not reset between cases, so a refused pair must also clear the one before it:
    // host_name follows abc:9002 and still has to end at localhost:9000.
    set_target(c.host, c.port);
    EXPECT_EQ(local_url(), c.target.isEmpty() ? QStringLiteral("http://localhost:9000") : c.target)
        << c.host.value_or(QStringLiteral("-")).toStdString();
  }
  set_target(QStringLiteral("Tally.Local"), 65535);
  EXPECT_EQ(local_url(), QStringLiteral("http://tally.local:65535"));
  // The overload with a numeric port follows the same rule: port 0 is unusable and clears the
  // target set just above.
  set_target(QStringLiteral("192.168.1.5"), 0);
  EXPECT_EQ(local_url(), QStringLiteral("http://localhost:9000"));
}

TEST_F(Endpoint, TestingTargetIsAcceptedExactlyAndOnlyWhileTestingIsOn) {
  enable_testing(true);
  set_target(QStringLiteral("192.168.1.5"), 9000);
  EXPECT_EQ(local_url(), QStringLiteral("http://192.168.1.5:9000"));
  // Trailing slashes are stripped before the address is compared with the target. The rest must
  // match character by character, so another port or an upper-case scheme is refused, although
  // is_local ignores case.
  EXPECT_EQ(check_local(QStringLiteral("http://192.168.1.5:9000/")), QStringLiteral("http://192.168.1.5:9000"));
  EXPECT_THROW(check_local(QStringLiteral("http://192.168.1.5:9001")), TallyError);
  EXPECT_THROW(check_local(QStringLiteral("HTTP://192.168.1.5:9000")), TallyError);
  {
    // The port from the environment wins over the test target, and it leads to localhost, not to
    // the target's host.
    EnvGuard port("KORVANE_TALLY_PORT", "9001");
    EXPECT_EQ(local_url(), QStringLiteral("http://localhost:9001"));
  }
  enable_testing(false);
  EXPECT_EQ(local_url(), QStringLiteral("http://localhost:9000"));
  EXPECT_THROW(check_local(QStringLiteral("http://192.168.1.5:9000")), TallyError);
  enable_testing(true);  // switching back on does not bring the old target back
  EXPECT_EQ(local_url(), QStringLiteral("http://localhost:9000"));
}
#endif

TEST_F(Endpoint, TargetCannotBeSetWhileTestingIsOff) {
  // Setting a target while testing is off throws nothing and has no effect on the address.
  set_target(QStringLiteral("tallypc"), 9000);
  EXPECT_EQ(local_url(), QStringLiteral("http://localhost:9000"));
}

// --- the transport, against the fake TallyPrime ------------------------------

TEST_F(Endpoint, SendPostsTheBodyUnchangedWithItsLength) {
  FakeTally tally;
  tally.answer_with(FakeReply{200, "OK", "text/xml", {}, "<ENVELOPE>ok</ENVELOPE>"});
  // The body holds a three-byte and a two-byte character, so it has 30 bytes but only 27
  // characters. Content-Length must give the bytes, or the service would cut the request short.
  const QByteArray body = "<ENVELOPE>\xe2\x82\xb9 caf\xc3\xa9</ENVELOPE>";
  EXPECT_EQ(sent(tally.url() + u'/', body, 5), QByteArray("<ENVELOPE>ok</ENVELOPE>"));
  send(tally.url() + QStringLiteral("/xml?x=1"), body, 5);
  send(QStringLiteral("  ") + tally.url(), body, 5);

  const auto requests = tally.requests();
  // The checks below index into the list, so the test has to stop here if a request is missing.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/");
  EXPECT_EQ(requests[0].body, body);
  EXPECT_EQ(requests[0].header("content-type"), "text/xml; charset=utf-8");
  EXPECT_EQ(requests[0].header("content-length"), QByteArray::number(body.size()));
  // The body goes out in one piece with a known length: neither chunked nor held back until the
  // service agrees to take it.
  EXPECT_TRUE(requests[0].header("transfer-encoding").isEmpty());
  EXPECT_TRUE(requests[0].header("expect").isEmpty());
  EXPECT_EQ(requests[1].target, "/xml?x=1");
}

TEST_F(Endpoint, SendReachesTheServiceByEveryLocalName) {
  FakeTally tally;
  QStringList urls = {QStringLiteral("http://localhost:%1").arg(tally.port()),
                      QStringLiteral("http://127.0.0.1:%1").arg(tally.port())};
  // The IPv6 address is tried only where the fake could listen on it, and the final count follows
  // the list, so the test holds with two or three addresses.
  if (tally.has_ipv6()) urls << QStringLiteral("http://[::1]:%1").arg(tally.port());
  for (const QString& url : urls) EXPECT_FALSE(sent(url, zel::endpoint::PROBE, 5).isEmpty()) << url.toStdString();
  EXPECT_EQ(tally.requests().size(), static_cast<size_t>(urls.size()));
}

TEST_F(Endpoint, EveryFailureBecomesOneReasonCode) {
  FakeTally tally;
  struct Case {
    const char* name;
    Misbehaviour how;
    double timeout;
    const char* reason;
  };
  Misbehaviour silent, late, reset, error500, moved;
  silent.never_answer = true;
  late.delay = std::chrono::milliseconds(1500);
  reset.reset_mid_reply = true;
  // The reply is padded to 1 MiB so that there is a middle at which to break it off.
  reset.pad_to_bytes = 1 << 20;
  error500.status = 500;
  moved.status = 302;
  const Case cases[] = {
      {"never answers", silent, 0.3, "timeout"},
      {"answers too late", late, 0.3, "timeout"},
      {"resets mid-reply", reset, 5, "unavailable"},
      {"status 500", error500, 5, "http_500"},
      {"redirect", moved, 5, "http_302"},
  };
  for (const auto& c : cases) {
    tally.misbehave(c.how);
    // Requests are cleared in each round, so the count of one below belongs to this case alone.
    tally.clear_requests();
    WarningLog log;
    EXPECT_EQ(reason_of_send(tally.url(), c.timeout), QString::fromUtf8(c.reason)) << c.name;
    EXPECT_EQ(WarningLog::lines(), QStringList{QStringLiteral("Tally request failed: ") + QString::fromUtf8(c.reason)})
        << c.name;
    EXPECT_EQ(tally.requests().size(), 1u) << c.name << ": a redirect is never followed, nothing is retried";
  }

  // This log must come after the loop, because each log made there empties the shared list.
  WarningLog log;
  tally.stop_listening();
  // With nobody listening the connection is refused, which is reported as closed and kept apart
  // from unavailable, the reason for a connection that broke later.
  EXPECT_EQ(reason_of_send(tally.url()), QStringLiteral("closed"));
  EXPECT_EQ(reason_of_send(QStringLiteral("http://localhost:%1").arg(tally.port())), QStringLiteral("closed"));
  EXPECT_EQ(WarningLog::lines().count(QStringLiteral("Tally request failed: closed")), 2);
}

TEST_F(Endpoint, ErrorStatusBodyIsNotReturned) {
  FakeTally tally;
  // The body looks like a good reply, so only the status can cause the failure. The error then
  // carries the fixed NOT_CONNECTED text and nothing from the body.
  tally.answer_with(FakeReply{500, "Internal Server Error", "text/xml", {}, "<ENVELOPE>secret</ENVELOPE>"});
  try {
    send(tally.url(), "<x/>", 5);
    FAIL();
  } catch (const TallyError& e) {
    EXPECT_EQ(e.reason(), QStringLiteral("http_500"));
    EXPECT_EQ(e.message(), QString::fromUtf8(NOT_CONNECTED));
  }
}

TEST_F(Endpoint, WaitLimitAppliesToEachReadNotToTheWholeReply) {
  FakeTally tally;
  Misbehaviour trickle;
  trickle.trickle_pieces = 4;
  trickle.trickle_gap = std::chrono::milliseconds(250);
  tally.misbehave(trickle);
  // Four pauses of 0.25 s take longer than the 0.8 s limit, but no single wait does.
  EXPECT_FALSE(sent(tally.url(), zel::endpoint::PROBE, 0.8).isEmpty());
}

TEST_F(Endpoint, AddressesThatCannotBeRequestedFailWithoutContact) {
  FakeTally tally;
  WarningLog log;
  // These addresses pass the local check, which is why the reason is unavailable and not remote,
  // but no valid request can be made from them. The tab shows the difference: is_local drops it
  // and says yes, while send refuses the address as it stands.
  const QString bad[] = {
      QStringLiteral("http://localhost:abc"),
      QStringLiteral("http://127.0.0.1:%1/a\x01z").arg(tally.port()),
      QStringLiteral("http://127.0.0.1:%1/a b").arg(tally.port()),
      QStringLiteral("http://127.0.0.1:%1/caf\u00e9").arg(tally.port()),
      QStringLiteral("http://loc\talhost:%1").arg(tally.port()),
      QStringLiteral("http://localhost:0"),
  };
  for (const QString& url : bad) EXPECT_EQ(reason_of_send(url), QStringLiteral("unavailable")) << url.toStdString();
  EXPECT_TRUE(tally.requests().empty());
}

TEST_F(Endpoint, RemoteAddressIsRefusedBeforeAnyConnection) {
  WarningLog log;
  // The address comes from a range reserved for documentation. The reason remote, together with
  // the single warning, shows that the address check ended the call and not a failed connection.
  EXPECT_EQ(reason_of_send(QStringLiteral("http://192.0.2.1:9000")), QStringLiteral("remote"));
  EXPECT_EQ(WarningLog::lines(), QStringList{QStringLiteral("refused a non-local Tally endpoint")});
}

TEST_F(Endpoint, ProxiesOfTheEnvironmentAreIgnored) {
  FakeTally tally, proxy;
  const QByteArray proxy_url = proxy.url().toUtf8();
  // The proxy is a second working fake, so a request that took the detour would be recorded there.
  // no_proxy is emptied so that an exemption for localhost in the developer's environment cannot
  // make the test pass by itself.
  EnvGuard a("http_proxy", proxy_url), b("HTTP_PROXY", proxy_url), c("ALL_PROXY", proxy_url), d("no_proxy", "");
  EXPECT_FALSE(sent(tally.url(), zel::endpoint::PROBE, 5).isEmpty());
  EXPECT_EQ(tally.requests().size(), 1u);
  EXPECT_TRUE(proxy.requests().empty());
}

TEST_F(Endpoint, LargeRepliesArriveWhole) {
  FakeTally tally;
  Misbehaviour big;
  big.pad_to_bytes = 12 << 20;
  tally.misbehave(big);
  const QByteArray reply = sent(tally.url(), zel::endpoint::PROBE, 10);
  // 12 << 20 is 12,582,912 bytes, and the reply must arrive with exactly that size.
  EXPECT_EQ(reply.size(), 12 << 20);
  EXPECT_TRUE(reply.startsWith("<ENVELOPE>"));
}

TEST_F(Endpoint, ConcurrentSendsEachGetTheirOwnReply) {
  FakeTally tally;
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&] {
      if (sent(tally.url(), zel::endpoint::PROBE, 5).contains("Acme Traders")) ++ok;
    });
  // The threads use tally and ok by reference, so all must be joined before ok is read and before
  // either goes out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 6);
}

TEST_F(Endpoint, ProbeTellsTallyFromOtherServices) {
  FakeTally tally;
  // probe takes no address. It asks at the one local_url gives, so the port variable is what leads
  // it to the fake.
  EnvGuard port("KORVANE_TALLY_PORT", QByteArray::number(tally.port()));
  EXPECT_EQ(probe(5), QStringLiteral("http://localhost:%1").arg(tally.port()));
  EXPECT_EQ(tally.requests().at(0).body, QByteArray(PROBE));

  const auto probe_reason = [&](const QByteArray& body) {
    tally.answer_with(FakeReply{200, "OK", "text/xml", {}, body});
    try {
      probe(5);
      return QStringLiteral("ok");
    } catch (const TallyError& e) {
      return e.reason();
    }
  };
  EXPECT_EQ(probe_reason(QByteArray()), QStringLiteral("not_tally"));
  EXPECT_EQ(probe_reason("<envelope><body/></envelope>"), QStringLiteral("ok"));
  // The marker must lie wholly within the first 4000 bytes. 3992 blanks plus the 8 letters of
  // ENVELOPE end exactly at 4000; one more blank pushes the last letter out. The line above shows
  // that its case does not matter.
  EXPECT_EQ(probe_reason(QByteArray(3992, ' ') + "ENVELOPE"), QStringLiteral("ok"));
  EXPECT_EQ(probe_reason(QByteArray(3993, ' ') + "ENVELOPE"), QStringLiteral("not_tally"));
  tally.answer_with(std::nullopt);

  Misbehaviour page;
  page.non_tally_page = true;
  tally.misbehave(page);
  WarningLog log;
  EXPECT_EQ(probe_reason(QByteArray()), QStringLiteral("not_tally"));
  // probe_reason has just set a fixed empty answer. It is taken away so that the next probe meets
  // the page of another service.
  tally.answer_with(std::nullopt);
  tally.misbehave(page);
  try {
    probe(5);
  } catch (const TallyError& e) {
    EXPECT_EQ(e.reason(), QStringLiteral("not_tally"));
  }
  EXPECT_TRUE(WarningLog::lines().contains(QStringLiteral("port answered but not as TallyPrime")));

  tally.stop_listening();
  EXPECT_THROW(probe(5), TallyError);
}

// A stalled TallyPrime takes the request and says nothing. The user's stop
// ends the wait long before the time-out would, and no later request of the
// job goes out.
TEST_F(Endpoint, AStopEndsASilentRequestAndRefusesTheNextWithoutSendingIt) {
  FakeTally tally;
  Misbehaviour silent;
  silent.never_answer = true;
  tally.misbehave(silent);
  RequestWatch watch;
  EXPECT_EQ(watch.waiting(), 0u);
  std::atomic<unsigned long long> seen_waiting{0};
  std::thread user([&] {
    // Waits up to 2000 * 5 ms = 10 s until the fake has the request. A stop set earlier would be
    // seen before sending, and the test would no longer cover a request that is already waiting.
    for (int i = 0; i < 2000 && tally.requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    seen_waiting = watch.waiting();
    watch.stop = true;
  });
  WarningLog log;
  QString reason, message;
  try {
    // The limit is far longer than the helper thread can take, so the end of this wait can only
    // come from the stop.
    send(tally.url(), "<ENVELOPE/>", 120, &watch);
  } catch (const TallyError& e) {
    reason = e.reason();
    message = e.message();
  }
  // After the join seen_waiting has its final value, and the thread no longer touches watch or
  // tally.
  user.join();
  EXPECT_EQ(seen_waiting.load(), 1u) << "the request waited for its reply";
  EXPECT_EQ(reason, QStringLiteral("stopped")) << "not the 120-second time-out";
  EXPECT_EQ(message, QString::fromUtf8(STOPPED));
  EXPECT_EQ(WarningLog::lines(), QStringList{QStringLiteral("Tally request failed: stopped")});
  EXPECT_EQ(watch.waiting(), 0u);

  // The fake answers normally again, so a request that did go out would succeed and reach
  // ADD_FAILURE. The stop flag is still set in watch.
  tally.behave();
  try {
    send(tally.url(), "<ENVELOPE/>", 5, &watch);
    ADD_FAILURE() << "a request after the stop went out";
  } catch (const TallyError& e) {
    EXPECT_EQ(e.reason(), QStringLiteral("stopped"));
  }
  EXPECT_EQ(tally.requests().size(), 1u);
  // The refused request is not counted as begun, so begun stays at 1 and waiting() at 0.
  EXPECT_EQ(watch.begun.load(), 1u);

  // A request that is answered counts as begun and ended.
  RequestWatch fresh;
  EXPECT_FALSE(sent(tally.url(), zel::endpoint::PROBE, 5, &fresh).isEmpty());
  EXPECT_EQ(fresh.begun.load(), 1u);
  EXPECT_EQ(fresh.waiting(), 0u);
}

TEST(ReasonOf, FirstMatchingRuleDecides) {
  using C = TransferFailure::Cause;
  EXPECT_EQ(reason_of({C::Refused, 0, QString()}), QStringLiteral("closed"));
  // The text is searched without regard to case, so a refusal is recognized even when the cause is
  // only Other.
  EXPECT_EQ(reason_of({C::Other, 0, QStringLiteral("Connection REFUSED")}), QStringLiteral("closed"));
  EXPECT_EQ(reason_of({C::TimedOut, 0, QString()}), QStringLiteral("timeout"));
  EXPECT_EQ(reason_of({C::Other, 0, QStringLiteral("operation timed out")}), QStringLiteral("timeout"));
  EXPECT_EQ(reason_of({C::HttpStatus, 503, QStringLiteral("Service Unavailable")}), QStringLiteral("http_503"));
  // The words "timed out" are looked at before the status, so this 504 becomes timeout and not
  // http_504. The 503 above has no such words and keeps its number.
  EXPECT_EQ(reason_of({C::HttpStatus, 504, QStringLiteral("Gateway timed out")}), QStringLiteral("timeout"));
  // A text that fits no rule falls through to unavailable.
  EXPECT_EQ(reason_of({C::Other, 0, QStringLiteral("Connection reset by peer")}), QStringLiteral("unavailable"));
}
