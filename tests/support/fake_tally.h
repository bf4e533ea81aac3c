#pragma once
// A stand-in for TallyPrime's XML-over-HTTP service, for tests only.
//
// A real HTTP server on 127.0.0.1 (and ::1 where the machine has it) on a free
// port. It answers the requests the Tally client sends from a per-company
// scenario, records every request, and misbehaves on demand. Answers are built
// in fake_tally_answers.cpp, one function per request kind; imports and
// alterations change the scenario's books in fake_tally_import.cpp.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace test_support {

struct FakeBankAllocation {
  QString instrument_no;
  QDate bankers_date;  // invalid: none
  QString amount;      // as Tally writes it; empty: no AMOUNT element
  QString transaction_type = QStringLiteral("Cheque");
  QString payment_favouring{};  // empty: no element
  QDate instrument_date{};      // invalid: no element
};

struct FakeBillAllocation {
  QString name;
  QString type = QStringLiteral("Agst Ref");
  QString amount;  // the sign of the ledger line it sits in
};

struct FakeLedgerLine {
  QString ledger;
  QString amount;  // Tally's sign: debit negative
  std::vector<FakeBankAllocation> bank;
  bool all_entries = true;  // ALLLEDGERENTRIES.LIST, else LEDGERENTRIES.LIST
  std::vector<FakeBillAllocation> bills{};
};

struct FakeVoucher {
  QDate date;
  QString type = QStringLiteral("Payment");
  QString number;
  QString narration;
  QString guid;
  QString master_id;
  QString party;
  bool cancelled = false;
  bool optional = false;
  std::vector<FakeLedgerLine> lines;
};

struct FakeLedger {
  QString name;
  QString parent;
  QString closing_balance;  // as Tally writes it; empty: no element
  bool billwise = false;
};

struct FakeGroup {
  QString name;
  QString parent;  // empty: no PARENT element
};

struct FakeVoucherType {
  QString name;
  QString parent;
};

struct FakeBill {
  QString name;
  QString date;  // "YYYY-MM-DD" or empty
  QString pending;
  QString original;
  QString overdue = QStringLiteral("0");
  QString party;
};

struct FakeCompany {
  QString name;
  std::vector<FakeGroup> groups;
  std::vector<FakeLedger> ledgers;
  std::vector<FakeVoucherType> voucher_types;
  std::vector<FakeVoucher> vouchers;
  std::vector<FakeBill> bills;
  // Ledger name -> balances as on a date: a request dated on or after a key
  // (the latest such key) gets its value instead of the closing balance.
  std::map<QString, std::map<QDate, QString>> balances_from;
};

// How the installation answers one Day Book request style.
enum class StyleAnswer {
  Usable,     // the period's vouchers with their ledger lines
  Empty,      // a well-formed reply without any voucher
  HeadsOnly,  // the vouchers without their ledger lines
  Failing,    // HTTP status 500
  EmptyBody,  // HTTP 200 with no body at all
  LineError,  // Tally's error envelope: STATUS 0 and a LINEERROR, as when the report is unknown
  // The vouchers, each ledger line's list closed by the other list's end tag.
  MismatchedEnds,
  // The vouchers, each narration in a CDATA section that holds "</VOUCHER>".
  CdataEnds,
};

// Imports are counted from 1 in the order they arrive (every "Import Data"
// request counts, whatever it holds).
struct ImportFaults {
  std::set<int> failing;            // answered with status 500; nothing is stored
  std::map<int, int> accept_first;  // import N: only its first K messages are taken, the rest refused
  int drop_connection_on = 0;       // import N: the connection closes without any reply...
  bool drop_after_storing = true;   // ...after its messages were stored (else before)
  std::set<int> created_unstored;   // answered CREATED for every message; nothing is stored
  // Answered with Tally's error envelope (STATUS 0, no line error) that still
  // counts every message CREATED; nothing is stored.
  std::set<int> error_envelope_created;
  // TallyPrime closes once the company holds this many vouchers (0: never):
  // the import that reaches the count stores messages up to it, its
  // connection then drops without a reply and the server stops listening.
  // The fault is used up then; the books keep what was stored.
  int stop_at_vouchers = 0;
  // Import N: its messages are stored, then Tally hangs: no reply ever comes,
  // and the connection stays open until the client gives up (0: never).
  int stall_on = 0;
};

// The first company is Tally's current one: requests that name none get it.
//
// Imports change the scenario as TallyPrime changes its books: ledgers are
// created, vouchers are checked (known voucher type and ledgers, amounts that
// sum to zero, the debit entry first, bank allocations equal to their entry,
// bills not over-allocated), stored with a GUID, master id and number, and
// exported in later Day Book replies; an alteration found by GUID may change
// banker's dates only and is refused when it would drop anything the stored
// voucher has.
struct FakeScenario {
  std::vector<FakeCompany> companies;
  // Day Book request styles ("daybook_prime", "collection_native"...) not
  // answered with usable vouchers; every style not named here is usable.
  std::map<QString, StyleAnswer> styles;
  // When set, every Day Book request style answers so, whatever `styles` says.
  std::optional<StyleAnswer> all_styles;
  // `all_styles` holds only once this many imports have arrived (0: from the start).
  int all_styles_after_imports = 0;
  // When set, Day Book replies show only the first company's first this many
  // vouchers, as a Tally showing its books as they were some time ago.
  std::optional<std::size_t> shows_first_vouchers;
  // Request IDs ("ZELGroups", "Day Book"...) answered with status 500.
  std::set<QString> failing_requests;
  ImportFaults import_faults;
  int imports_seen = 0;
  // The next this many requests for the list of companies are answered with
  // none, as while TallyPrime loads a company; other requests are answered.
  int lists_before_loaded = 0;
};

// A scenario with two companies, bank groups and sub-groups, ledgers and a few
// vouchers with bank allocations; what most tests start from.
FakeScenario sample_scenario();

enum class ReplyEncoding {
  Utf8,
  Utf16LeBom,
  Utf16LeNoBom,
  Latin1,       // one byte per character; others become "?"
  AsciiExport,  // every non-ASCII character (the rupee sign too) becomes "?"
};

struct FakeReply {
  int status = 200;
  QByteArray reason = "OK";
  QByteArray content_type = "text/xml; charset=utf-8";
  std::vector<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;
  bool drop_connection = false;  // close the connection without sending anything
  bool stop_listening = false;   // the server stops listening after this request
  bool stall = false;            // send nothing and hold the connection open until the client gives up
};

// How the server misbehaves on the next requests (until changed).
struct Misbehaviour {
  bool never_answer = false;                   // read the request, then wait silently
  std::chrono::milliseconds delay{0};          // before the status line
  int trickle_pieces = 0;                      // send the body in this many pieces...
  std::chrono::milliseconds trickle_gap{0};    // ...with this pause before each
  bool reset_mid_reply = false;                // half the body, then a TCP reset
  std::optional<int> status;                   // answer this status (302 carries a Location)
  bool non_tally_page = false;                 // an HTML page instead of Tally XML
  ReplyEncoding encoding = ReplyEncoding::Utf8;
  bool inject_controls = false;                // "&#4;" and raw control characters in every value
  qsizetype pad_to_bytes = 0;                  // blank filler until the reply is this big
  // Blanks streamed after the body, announced in its length but never held
  // whole, so a reply of gigabytes costs the server nothing (UTF-8 replies).
  qsizetype stream_filler = 0;
  bool endless = false;                        // blanks after the body without end, no length given
  bool cut_mid_voucher = false;                // a reply with vouchers ends half way into its last one
};

struct RecordedRequest {
  QByteArray method;
  QByteArray target;  // request path as sent
  std::vector<std::pair<QByteArray, QByteArray>> headers;  // names in lower case
  QByteArray body;

  QByteArray header(const QByteArray& lower_name) const;
  QString text() const { return QString::fromUtf8(body); }
};

// Where the server listens: always the loopback address, on `port` (0: a free
// one), and on ::1 as well when `ipv6` is set and the machine has it.
struct FakeListen {
  int port = 0;
  bool ipv6 = true;
};

class FakeTally {
 public:
  explicit FakeTally(FakeScenario scenario = sample_scenario());
  // Throws std::runtime_error when the port cannot be had on 127.0.0.1.
  FakeTally(FakeScenario scenario, const FakeListen& where);
  ~FakeTally();
  FakeTally(const FakeTally&) = delete;
  FakeTally& operator=(const FakeTally&) = delete;

  int port() const;
  QString url() const;  // "http://127.0.0.1:<port>"
  bool has_ipv6() const;

  void set_scenario(FakeScenario scenario);
  void update_scenario(const std::function<void(FakeScenario&)>& change);
  FakeScenario scenario() const;

  // Called, one import at a time, with the books as an import leaves them
  // and before its reply is sent, so that whatever a reply acknowledges is
  // kept first. When it throws, the books go back to what they were before
  // the import, which is answered with status 500.
  void keep_books_with(std::function<void(const FakeScenario&)> keep);

  // Called for each import once Tally has the whole request and before its
  // books take it, with no lock held: other requests are answered meanwhile,
  // from the books as they were.
  void hold_imports_with(std::function<void()> hold);

  void misbehave(const Misbehaviour& how);
  void behave() { misbehave(Misbehaviour{}); }
  // Answers every request with this reply instead of the scenario's.
  void answer_with(std::optional<FakeReply> reply);
  // Stops listening: connections to the port are refused from now on. The
  // port stays taken, so nothing else can start answering on it.
  void stop_listening();
  // Listens on the same port again, as TallyPrime started again: the books
  // (vouchers, ledgers...) are those it held when it stopped.
  void listen_again();

  std::vector<RecordedRequest> requests() const;
  void clear_requests();
  // A server that runs for hours keeps no requests (on by default).
  void record_requests(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Builds the scenario's answer to one request (fake_tally_answers.cpp);
// imports change the scenario.
bool is_import(const RecordedRequest& request);
FakeReply answer_request(FakeScenario& scenario, const RecordedRequest& request, bool inject_controls);

// Applies the reply encoding to a reply body written as UTF-8.
QByteArray encode_reply(const QByteArray& utf8_body, ReplyEncoding encoding);

}  // namespace test_support
