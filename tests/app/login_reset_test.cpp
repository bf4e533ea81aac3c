// Password reset codes against a fake support server on 127.0.0.1: the
// request code, long codes checked offline, short codes checked by the
// server, the e-mail request, and what an accepted code does to the store.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/login/users.h"
#include "tests/support/fake_support.h"
#include "tests/support/qt_print.h"
#include "tests/support/reset_signer.h"
#include "zel/pycompat/pyjson.h"
#include "zel/system/version.h"

namespace app::login {
namespace {

using json = nlohmann::ordered_json;
using test_support::FakeSupport;

// Checks how Users makes request codes, takes reset codes and asks for one by e-mail, without a
// dialog in between. The fixture writes a locked users.json with one account, and tests read the
// file back to see what was saved. The calls follow an order: request_code() puts a nonce in the
// store, apply_reset() takes a code made for that nonce and machine, and set_password() completes
// the reset and retires the nonce. Long codes are decided with the public key alone, while short
// ones go to the FakeSupport server, whose signed reply is checked against the same key.
const QString MACHINE = "KV-7Q2M-4411";

class Reset : public ::testing::Test {
 protected:
  // The account has a known password, and the store is locked with 7 failures and a wait far in
  // the future. These values let tests see which fields an accepted code clears and which it
  // leaves.
  void SetUp() override {
    qputenv("KORVANE_MIRROR_DIR", (dir.path() + "/mirror").toUtf8());
    const QByteArray salt = QByteArray::fromHex("0011");
    write(json{{"users", {{"admin", {{"salt", "0011"}, {"hash", hash("old pw 12", salt, 1000).toStdString()},
                                     {"iter", 1000}, {"must_change", false}}}}},
               {"locked", true}, {"fails", 7}, {"locked_until", 99e9}});
  }
  void TearDown() override { qunsetenv("KORVANE_MIRROR_DIR"); }

  void write(const json& store) {
    QFile f(dir.path() + "/users.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(zel::pyjson::dumps(store)));
  }
  // Parses the file from disk on each call, so a check sees what was saved and not what a Users
  // holds in memory.
  json read() const {
    QFile f(dir.path() + "/users.json");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return json::parse(f.readAll().toStdString());
  }
  // Builds a new Users over the same folder each time, which is how the tests act out a restart.
  // Without an argument it has no server.
  Users users(const QString& server = {}) { return Users(dir.path(), MACHINE, signer.public_hex(), server); }
  // Cuts after the last hyphen, as the machine identifier has hyphens too: its 12 characters put
  // that hyphen at index 12, so the nonce starts at 13.
  static QString nonce_of(const QString& request) { return request.mid(request.lastIndexOf('-') + 1); }

  QTemporaryDir dir;
  test_support::ResetSigner signer;
};

TEST_F(Reset, TheRequestCodeKeepsItsNonceUntilANewPasswordIsSaved) {
  Users u = users();
  const QString first = u.request_code();
  EXPECT_TRUE(first.startsWith(MACHINE + "-"));
  EXPECT_TRUE(QRegularExpression("^[A-Z2-7]{8}$").match(nonce_of(first)).hasMatch()) << first;
  EXPECT_EQ(read()["reset_nonce"], nonce_of(first).toStdString());
  // Clears the target name first, because QFile::rename() does not overwrite an existing file.
  QFile::remove(dir.path() + "/users.json.gone");
  // With the file moved away, a second save would create it again, so its absence afterwards shows
  // that request_code() wrote nothing.
  QFile::rename(dir.path() + "/users.json", dir.path() + "/users.json.gone");
  EXPECT_EQ(u.request_code(), first);
  EXPECT_FALSE(QFile::exists(dir.path() + "/users.json")) << "a nonce already there is not written again";
  // The file must be back before the next Users is built, which has to read the nonce from it.
  QFile::rename(dir.path() + "/users.json.gone", dir.path() + "/users.json");
  EXPECT_EQ(users().request_code(), first) << "the nonce outlives a restart";
  // Saving a password retires the nonce, so codes made for the old request no longer fit and the
  // next request code differs.
  ASSERT_TRUE(u.set_password("admin", "chosen pw 1").ok);
  EXPECT_NE(u.request_code(), first);
}

TEST_F(Reset, LongCodesAreCheckedOfflineInEveryTypedForm) {
  Users u = users();
  const QString nonce = nonce_of(u.request_code());
  const QString code = signer.long_code(MACHINE, nonce);
  // The prefix PW- takes 3 characters and the signed part 103; the slices below count on this
  // layout.
  ASSERT_EQ(code.size(), 106);
  const QString body = code.mid(3);
  QString grouped;
  // Groups of five end in a space or a hyphen by turns: i is 0, 5, 10 and so on, and the odd
  // values get the hyphen.
  for (int i = 0; i < body.size(); i += 5) grouped += body.mid(i, 5) + (i % 2 ? "-" : " ");
  const QStringList accepted = {code, code + "=", code.toLower(), "  " + code + "\n", body,
                                "PW-" + grouped, code.left(50) + "\r\n" + code.mid(50), body.toLower()};
  // One code is accepted in eight forms in a row, because accepting it does not use up the nonce.
  for (const QString& typed : accepted)
    EXPECT_EQ(u.apply_reset(typed, "admin").message, "Reset code accepted - choose a new password.") << typed.toStdString();

  // Base32 text may end in a group of 2, 4, 5 or 7 characters. The 103 characters leave 7 after
  // full groups of eight; dropping one leaves 6, which cannot be decoded, while dropping two
  // leaves 5, which decodes to a signature that is too short to match. The characters 1 and É lie
  // outside the alphabet. The last three codes are well formed but signed for another nonce,
  // machine or key.
  const std::vector<std::pair<QString, QString>> refused = {
      {code.chopped(1), "That reset code is not complete - copy the whole code from the message."},
      {code.left(60) + "1" + code.mid(61), "That reset code is not complete - copy the whole code from the message."},
      {code.left(60) + QString::fromUtf8("É") + code.mid(61), "That reset code is not complete - copy the whole code from the message."},
      {code.chopped(2), "That reset code is not for this computer or this request code."},
      {signer.long_code(MACHINE, "AAAAAAAA"), "That reset code is not for this computer or this request code."},
      {signer.long_code("KV-OTHER", nonce), "That reset code is not for this computer or this request code."},
      {test_support::ResetSigner().long_code(MACHINE, nonce), "That reset code is not for this computer or this request code."},
  };
  for (const auto& [typed, message] : refused) EXPECT_EQ(u.apply_reset(typed, "admin").message, message) << typed.toStdString();
}

TEST_F(Reset, AnAcceptedCodeGivesTheAccountAnUnknownPasswordThatMustChange) {
  Users u = users();
  const QString nonce = nonce_of(u.request_code());
  // Kept from before the reset, so that the salt can be compared with the one written afterwards.
  const json before = read()["users"]["admin"];
  ASSERT_TRUE(u.apply_reset(signer.long_code(MACHINE, nonce), "  Admin ").ok);
  const json store = read();
  const json& admin = store["users"]["admin"];
  EXPECT_NE(admin["salt"], before["salt"]);
  // The account is hashed anew with the full count, in place of the 1000 rounds from SetUp().
  EXPECT_EQ(admin["iter"], ITER);
  EXPECT_EQ(admin["must_change"], true);
  EXPECT_EQ(store["fails"], 0);
  EXPECT_EQ(store["locked_until"], 0);
  // The lock and the nonce outlast the accepted code; they go when a new password is saved. Until
  // then the same code works again, as the second apply_reset() below shows.
  EXPECT_EQ(store["locked"], true);
  EXPECT_EQ(store["reset_nonce"], nonce.toStdString());
  // The third argument is the time of the attempt. At 1000 the old wait would still hold, so being
  // told that the password is wrong also shows that the wait was cleared.
  EXPECT_EQ(u.login("admin", "old pw 12", 1000).message, "User name or password is not correct.");

  ASSERT_TRUE(u.apply_reset(signer.long_code(MACHINE, nonce), "ravi").ok) << "a name without an account gets one";
  EXPECT_TRUE(u.must_change("ravi"));
  ASSERT_TRUE(u.set_password("admin", "chosen pw 1").ok);
  EXPECT_TRUE(u.login("admin", "chosen pw 1", 1000).ok);
  // The locked key is removed from the file, not set to false.
  EXPECT_FALSE(read().contains("locked"));
}

TEST_F(Reset, CodesNeedTheInstallationTheKeyAndARequestFirst) {
  const QString no_request = "Click 'Forgot password?' first to get a request code.";
  // No request code has been made in this folder yet, so there is no nonce to check the code
  // against.
  EXPECT_EQ(users().apply_reset(signer.long_code(MACHINE, "AAAAAAAA"), "admin").message, no_request);
  // The object is gone after this line, but its nonce is in the file. The next two refusals are
  // therefore due to the missing machine identifier and the missing key.
  users().request_code();
  EXPECT_EQ(Users(dir.path(), {}, signer.public_hex()).apply_reset("123456", "admin").message, no_request);
  EXPECT_EQ(Users(dir.path(), MACHINE, {}).apply_reset("123456", "admin").message, no_request);
  EXPECT_EQ(read()["fails"], 7) << "a refused code changes nothing";
}

TEST_F(Reset, ShortCodesAreCheckedByTheServerAndItsReplyAgainstTheKey) {
  FakeSupport server;
  // The slashes added here must be dropped when the address is joined to the path; the server
  // would otherwise see more than the plain route checked below.
  Users u = users(server.base_url() + "//");
  const QString nonce = nonce_of(u.request_code());
  server.set_pwreset([&](const FakeSupport::Request& r) {
    if (r.body.value("code", "") == "123456") return FakeSupport::Answer{200, signer.reply(MACHINE, nonce)};
    return FakeSupport::Answer{403, R"({"error": "That code has expired."})"};
  });
  // The spaces are removed before sending, as the recorded body shows.
  EXPECT_EQ(u.apply_reset(" 123 456 ", "admin").message, "Reset code accepted - choose a new password.");
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/api/v1/pwreset");
  EXPECT_EQ(seen[0].user_agent, "Korvane/" + std::string(zel::version::VERSION));
  EXPECT_EQ(seen[0].body, json::parse(R"({"machine": "KV-7Q2M-4411", "nonce": ")" + nonce.toStdString() +
                                      R"(", "code": "123456"})"));
  EXPECT_EQ(u.apply_reset("654321", "admin").message, "That code has expired.");
  // 40 characters go to the server; 41 are read as a long code.
  EXPECT_EQ(u.apply_reset(QString(40, 'A'), "admin").message, "That code has expired.");
  EXPECT_EQ(u.apply_reset(QString(41, 'A'), "admin").message,
            "That reset code is not complete - copy the whole code from the message.");
  // The requests are 123456, 654321 and the 40 characters; the 41 were refused without asking the
  // server.
  EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(Reset, ServerRefusalsAndRepliesThatFailTheCheck) {
  FakeSupport server;
  Users u = users(server.base_url());
  const QString nonce = nonce_of(u.request_code());
  const json good = json::parse(signer.reply(MACHINE, nonce));
  // Copies the good reply and changes one key: null removes it, any other value replaces it. The
  // signature stays that of the original payload unless sig itself is changed.
  const auto with = [&](const char* key, json value) {
    json r = good;
    if (value.is_null()) r.erase(key); else r[key] = value;
    return r.dump();
  };
  // The three altered payloads keep the old signature: one has a field too many, the others a
  // wrong nonce and a wrong kind.
  json extra = good["payload"];
  extra["x"] = 1;
  json other_nonce = good["payload"];
  other_nonce["nonce"] = "AAAAAAAA";
  json other_kind = good["payload"];
  other_kind["t"] = "other";
  const QString unverified = "The server reply could not be verified.";
  // For an error status, a JSON object yields its error text, or a plain sentence if that is
  // empty, missing or no string; any other body adds the status number. For a 200, text that is
  // not JSON counts as an unreachable server, while JSON that fails the check counts as
  // unverified.
  const std::vector<std::tuple<int, std::string, QString>> cases = {
      {404, "<html>not here</html>", "Reset code not accepted. (server answered 404)"},
      {500, "", "Reset code not accepted. (server answered 500)"},
      {400, "[1]", "Reset code not accepted. (server answered 400)"},
      {403, R"({"error": "Wrong code."})", "Wrong code."},
      {403, R"({"error": ""})", "Reset code not accepted."},
      {403, R"({"error": 5})", "Reset code not accepted."},
      {403, R"({"reason": "x"})", "Reset code not accepted."},
      {200, "not json", "Could not reach the Korvane server to check the short code. Connect to the internet, or ask "
                        "support for the long code on WhatsApp (works offline)."},
      {200, "[1, 2]", unverified},
      {200, with("payload", extra), unverified},
      {200, with("payload", other_nonce), unverified},
      {200, with("payload", other_kind), unverified},
      {200, with("sig", nullptr), unverified},
      {200, with("sig", "***"), unverified},
      {200, with("sig", 12), unverified},
      {200, with("payload", nullptr), unverified},
      // Line breaks inside the Base64 signature are skipped.
      {200, with("sig", good["sig"].get<std::string>().insert(20, "\n")), "Reset code accepted - choose a new password."},
  };
  // The one accepted reply comes last, so the refusals before it run against a store that no reset
  // has altered.
  for (const auto& [status, body, message] : cases) {
    server.set_pwreset([&](const FakeSupport::Request&) { return FakeSupport::Answer{status, body}; });
    EXPECT_EQ(u.apply_reset("123456", "admin").message, message) << status << " " << body;
  }
}

TEST_F(Reset, WithoutAServerOnlyLongCodesWork) {
  // No server address is given, and both online routes then answer as they do when a connection
  // fails.
  Users u = users();
  const QString nonce = nonce_of(u.request_code());
  EXPECT_EQ(u.send_email_code().message,
            "Could not reach the Korvane server. Check the internet connection, or call support.");
  EXPECT_EQ(u.apply_reset("123456", "admin").message,
            "Could not reach the Korvane server to check the short code. Connect to the internet, or ask support for "
            "the long code on WhatsApp (works offline).");
  // The refused short code did not use up the request, so a long code for the same nonce still
  // works.
  EXPECT_TRUE(u.apply_reset(signer.long_code(MACHINE, nonce), "admin").ok);
}

TEST_F(Reset, TheEmailRequest) {
  FakeSupport server;
  Users u(dir.path(), MACHINE, signer.public_hex(), server.base_url());
  // Any 2xx seen here needs a JSON object to succeed, but the email field is optional: the 201 row
  // lacks it and the message says "your email" instead. An array or an empty body counts as an
  // unreachable server.
  const std::vector<std::tuple<int, std::string, bool, QString>> cases = {
      {200, R"({"email": "a***@example.in"})", true, "Code sent to a***@example.in. It is valid for 15 minutes."},
      {201, R"({"sent": true})", true, "Code sent to your email. It is valid for 15 minutes."},
      {200, R"(["a@example.in"])", false, "Could not reach the Korvane server. Check the internet connection, or call support."},
      {200, "", false, "Could not reach the Korvane server. Check the internet connection, or call support."},
      {404, "missing", false, "Could not send the code. (server answered 404)"},
      {429, R"({"error": "Too many requests, wait a minute."})", false, "Too many requests, wait a minute."},
      {429, R"({})", false, "Could not send the code."},
  };
  for (const auto& [status, body, ok, message] : cases) {
    server.set_pwreset([&](const FakeSupport::Request&) { return FakeSupport::Answer{status, body}; });
    const EmailResult r = u.send_email_code();
    EXPECT_EQ(r.ok, ok) << body;
    EXPECT_EQ(r.message, message) << body;
    // The reply has content just on success. The first 429 row sends an object too, but its text
    // reaches the caller through the message alone.
    EXPECT_EQ(r.reply.is_object() && !r.reply.empty(), ok && body.size() > 2) << body;
  }
  const auto seen = server.requests();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].path, "/api/v1/pwreset/email");
  // No request_code() was called in this test, so send_email_code() itself made the nonce and
  // saved it; the file must hold the one that was sent.
  EXPECT_EQ(seen[0].body, json::parse(R"({"machine": "KV-7Q2M-4411", "nonce": ")" +
                                      read()["reset_nonce"].get<std::string>() + R"("})"));
}

TEST_F(Reset, TheServerMustShowAValidCertificate) {
  FakeSupport tls_server(true);  // self-signed: a checking client refuses it
  tls_server.set_pwreset([](const FakeSupport::Request&) { return FakeSupport::Answer{200, R"({"email": "x"})"}; });
  Users u = users(tls_server.base_url());
  // A refused certificate gets the same words as a missing connection. The handler would have
  // answered 200, so a client that skipped the check would show a success message here.
  EXPECT_EQ(u.send_email_code().message,
            "Could not reach the Korvane server. Check the internet connection, or call support.");
  // The connection ends during the handshake, before the machine identifier and nonce could be
  // sent.
  EXPECT_TRUE(tls_server.requests().empty());
  // Plain http is only for this computer.
  Users remote = users("http://192.0.2.1:9");
  EXPECT_EQ(remote.send_email_code().message,
            "Could not reach the Korvane server. Check the internet connection, or call support.");
}

}  // namespace
}  // namespace app::login
