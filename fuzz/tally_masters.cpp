// Replies to the client's questions (companies, ledgers, groups, voucher
// types, a closing balance, bill-wise ledgers, a party's bills, the vouchers
// of a period, an import) as it receives them: raw bytes from a server on
// this computer, decoded, sanitised and read.
#include <httplib.h>

#include <QDate>
#include <mutex>
#include <thread>

#include "fuzz/fuzz_input.h"
#include "zel/tally/client.h"

namespace {

std::mutex reply_lock;
std::string reply;

std::string current_reply() {
  std::lock_guard lock(reply_lock);
  return reply;
}

QString server_url() {
  static const QString url = [] {
    auto* server = new httplib::Server;  // serves until the process ends
    server->Post("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(current_reply(), "text/xml");
    });
    const int port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) qFatal("no port for the fuzz server");
    std::thread([server] { server->listen_after_bind(); }).detach();
    while (!server->is_running()) std::this_thread::yield();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
  }();
  return url;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::lock_guard lock(reply_lock);
    reply.assign(reinterpret_cast<const char*>(data), size);
  }
  zel::tally::decode_reply(fuzz::bytes(data, size));
  zel::tally::TallyClient client(server_url(), QStringLiteral("Fuzz & Co"), 10);
  client.list_companies();
  client.list_ledgers();
  client.list_groups();
  client.list_voucher_types();
  client.bank_ledgers();
  client.ledger_closing_balance(QStringLiteral("HDFC Bank"), QDate(2025, 3, 31));
  client.billwise_ledgers();
  try {
    client.party_bills(QStringLiteral("Customer A & Co"), QDate(2025, 3, 31));
  } catch (const zel::tally::TallyError&) {
    // A reply without bills that reads as an error is refused by name.
  }
  try {
    client.fetch_vouchers(QDate(2025, 4, 1), QDate(2025, 4, 30));
  } catch (const zel::tally::TallyError&) {
    // A voucher reply cut off before its end is refused rather than read in part.
  }
  client.import_xml(QStringLiteral("<ENVELOPE/>"));
  return 0;
}
