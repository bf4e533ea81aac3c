#pragma once
// The accountant's journeys through the whole window: the real main window in
// a fresh data folder, driven through its own buttons and boxes (with the
// prompts, jobs and clock seams of WindowTest) against a fake TallyPrime of
// the journey's own. Every journey ends by counting, per statement line, the
// vouchers Tally holds for it: a line posted twice or lost fails it.
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <map>
#include <set>

#include "app/dialogs/map_ledger_dialog.h"
#include "app/dialogs/post_dialog.h"
#include "app/dialogs/post_result_dialog.h"
#include "app/line_actions/line_actions.h"
#include "app/document/document.h"
#include "app/posted_register/posted_register.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/rows/columns.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/toast.h"
#include "tests/support/fake_tally.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "tests/support/statement_layouts.h"
#include "tests/support/window_fixture.h"
#include "zel/books/reconcile.h"
#include "zel/pipeline/session.h"
#include "zel/statement/models.h"
#include "zel/tally/imports.h"

namespace journey {

inline const QString COMPANY = QStringLiteral("Acme Traders");
inline const QString BANK = QStringLiteral("HDFC Bank");
inline const QString INSURANCE = QStringLiteral("Insurance");
inline const QString EXPENSES = QStringLiteral("Office Expenses");
inline const QString SALES = QStringLiteral("Sales");
inline const QString CASH = QStringLiteral("Cash");

// The first voucher number of the vouchers booked before the statement came:
// voucher BOOKED_FROM + i was entered for line i.
constexpr int BOOKED_FROM = 1000;

// HDFC's download: two-line headings, a cheque / reference column, one
// narration line per transaction, page footers.
inline fixtures::Layout hdfc_like(int lines) {
  fixtures::Layout l;
  l.name = QStringLiteral("HDFC-like");
  l.two_line_heading = true;
  l.ref_column = true;
  l.furniture = true;
  l.lines = lines;
  l.pages = (lines + 37) / 38;
  return l;
}

// The company's books before the statement: bank and cash ledgers, the
// ledgers the journeys map to, no vouchers yet.
inline test_support::FakeScenario books() {
  test_support::FakeScenario s = test_support::sample_scenario();
  test_support::FakeCompany& acme = s.companies[0];
  acme.vouchers.clear();
  acme.bills.clear();
  acme.ledgers.push_back({INSURANCE, QStringLiteral("Indirect Expenses"), QString(), false});
  acme.ledgers.push_back({EXPENSES, QStringLiteral("Indirect Expenses"), QString(), false});
  return s;
}

// The voucher a bookkeeper entered for a statement line before the statement
// came: same date and amount on the bank ledger, `cleared` with a banker's date.
inline test_support::FakeVoucher booked_voucher(const fixtures::TrueLine& line, int i, bool cleared) {
  const bool in = line.credit.sign() > 0;
  const QString amount = (in ? line.credit : line.debit).fixed(2, false);
  const QString minus = u'-' + amount;
  const QString number = QString::number(BOOKED_FROM + i);
  test_support::FakeVoucher v;
  v.date = line.date;
  v.type = in ? QStringLiteral("Receipt") : QStringLiteral("Payment");
  v.number = number;
  v.guid = QStringLiteral("guid-booked-") + number;
  v.master_id = number;
  v.party = in ? SALES : EXPENSES;
  test_support::FakeBankAllocation allocation;
  allocation.amount = in ? minus : amount;
  if (cleared) allocation.bankers_date = line.date.addDays(1);
  test_support::FakeLedgerLine party{v.party, in ? amount : minus, {}};
  test_support::FakeLedgerLine bank{BANK, in ? minus : amount, {allocation}};
  v.lines = {party, bank};
  return v;
}

}  // namespace journey

class JourneyTest : public WindowTest {
 protected:
  using Json = nlohmann::ordered_json;
  using Match = zel::models::Match;

  JourneyTest() {
    // The sign-in marker goes into this test's folder, never the user's.
    qputenv("KORVANE_MIRROR_DIR", tmp.filePath(QStringLiteral("mirror")).toUtf8());
    qputenv("KORVANE_TALLY_PORT", QByteArray::number(tally.port()));
  }
  ~JourneyTest() override { qunsetenv("KORVANE_MIRROR_DIR"); }

  // ---- files ----

  struct StatementFile {
    QString path;
    fixtures::GeneratedStatement printed;
  };

  // A text statement of `lines` lines in the HDFC-like layout.
  StatementFile write_statement(const QString& name, int lines, unsigned seed = 7) const {
    StatementFile f{tmp.filePath(name), fixtures::make_statement(journey::hdfc_like(lines), seed)};
    fixtures::write_text_pdf(f.path, f.printed.pages);
    return f;
  }

  // The download of part of the account's period: pages `first_page` to
  // `last_page` of the whole print, and only their lines.
  StatementFile write_part(const QString& name, const fixtures::GeneratedStatement& whole, int first_page,
                           int last_page, int lines_per_page) const {
    StatementFile f{tmp.filePath(name), {}};
    f.printed.pages.assign(whole.pages.begin() + first_page, whole.pages.begin() + last_page + 1);
    f.printed.truth.assign(whole.truth.begin() + first_page * lines_per_page,
                           whole.truth.begin() + (last_page + 1) * lines_per_page);
    fixtures::write_text_pdf(f.path, f.printed.pages);
    return f;
  }

  // Enters every `every`-th line (from `first`) of `truth` into Tally's books,
  // as the bookkeeper did before the statement came; every `cleared_every`-th
  // of those already carries a banker's date. Returns line number -> cleared.
  std::map<int, bool> book_before(const std::vector<fixtures::TrueLine>& truth, int first, int every,
                                  int cleared_every) {
    std::map<int, bool> booked;
    tally.update_scenario([&](test_support::FakeScenario& s) {
      for (int i = first, n = 0; i < static_cast<int>(truth.size()); i += every, ++n) {
        const bool cleared = n % cleared_every == 0;
        s.companies[0].vouchers.push_back(journey::booked_voucher(truth[i], i, cleared));
        booked[i] = cleared;
      }
    });
    return booked;
  }

  // ---- the window ----

  // The settings the first start leaves: the company and its bank ledger.
  void settings_of_first_start() const {
    const Json s = {{"company", journey::COMPANY.toStdString()},
                    {"ledger_by_company", {{journey::COMPANY.toStdString(), journey::BANK.toStdString()}}}};
    write_home(QStringLiteral("app_settings.json"), QByteArray::fromStdString(s.dump()));
  }

  // The window as the program starts it on this data folder, once its
  // deferred start has connected to Tally and loaded the company.
  app::main::MainWindow& started_window() {
    auto& w = open_window();
    clock.advance(50);
    EXPECT_EQ(w.tally_session().conn_pill()->text(), QStringLiteral("Tally connected"));
    EXPECT_EQ(w.tally_session().company_box()->currentText(), journey::COMPANY);
    EXPECT_EQ(w.tally_session().ledger_box()->currentText(), journey::BANK);
    return w;
  }

  // Opens `path` through the Open command's file picker.
  void open_statement(const QString& path) {
    prompts.then(QStringList{path});
    window->statement_view().b_open()->click();
  }

  // The window as the first start leaves it, with `file` open and matched;
  // the statement's lines as read.
  zel::models::Statement opened_after_first_start(const StatementFile& file) {
    settings_of_first_start();
    started_window();
    open_statement(file.path);
    EXPECT_TRUE(window->document().session());
    return window->document().session() ? window->document().session()->statement : zel::models::Statement();
  }

  // Ticks every line the register shows (what Ctrl+A does).
  void tick_all_shown() { window->register_commands().select_all_filtered(); }

  // Ticks the first line the register shows, as a click on its box does.
  void tick_first_shown() {
    auto& w = *window;
    ASSERT_GT(w.line_table().proxy()->rowCount(), 0);
    w.line_table().table()->selectionModel()->select(w.line_table().proxy()->index(0, 0),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }

  void click_chip(const char* key) { window->line_table().chip_btns().at(QString::fromLatin1(key))->click(); }

  // Ticks every line and, in the row menu, lets the `n` of them be posted
  // again ("Not in Tally after all"), confirmed; false when the menu does not
  // offer that for `n` lines.
  bool let_go_of_all(int n) {
    click_chip("all");
    tick_all_shown();
    auto& table = window->line_table();
    const QModelIndex at = table.proxy()->mapFromSource(table.model()->index(0, app::rows::C_NARR));
    const auto menu = window->line_actions()._row_menu_at(table.table()->visualRect(at).center());
    if (!menu) return false;
    for (QAction* a : menu->actions())
      if (a->text() == QStringLiteral("Not in Tally after all - allow posting again (%1)").arg(n)) {
        prompts.then(QMessageBox::Yes);
        a->trigger();
        return true;
      }
    return false;
  }

  void click_direction(const QString& key) {
    for (QAbstractButton* b : window->line_table().dirs()->buttons())
      if (b->property("key").toString() == key) b->click();
  }

  // "Map ledger…" for the ticked lines, answered with `ledger` of `kind`;
  // `keyword` non-empty: remembered as a learned rule.
  void map_ticked(const QString& kind, const QString& ledger, const QString& keyword = {}) {
    prompts.then([kind, ledger, keyword](QDialog* d) {
      auto* dlg = static_cast<app::dialogs::MapLedgerDialog*>(d);
      for (QAbstractButton* b : dlg->kinds->buttons())
        if (b->property("kind").toString() == kind) b->click();
      EXPECT_EQ(dlg->kind(), kind);
      dlg->ledger->setEditText(ledger);
      dlg->remember->setChecked(!keyword.isEmpty());
      dlg->keyword->setText(keyword);
      dlg->_accept();
      return dlg->result();
    });
    window->register_commands().b_map()->click();
  }

  // Maps every line still without a ledger: payments to office expenses,
  // receipts to sales, each direction ticked in one go.
  void map_the_rest() {
    click_chip("needs");
    window->line_table().search()->clear();
    for (const auto& [direction, ledger] : {std::pair{QStringLiteral("out"), journey::EXPENSES},
                                            std::pair{QStringLiteral("in"), journey::SALES}}) {
      click_direction(direction);
      if (window->line_table().proxy()->rowCount() == 0) continue;
      tick_all_shown();
      map_ticked(QStringLiteral("regular"), ledger);
    }
    click_direction(QStringLiteral("all"));
    click_chip("all");
  }

  // The next post confirmation is accepted with the backup taken.
  void confirm_next_post() {
    prompts.then([](QDialog* d) {
      auto* dlg = dynamic_cast<app::dialogs::PostDialog*>(d);
      EXPECT_NE(dlg, nullptr) << d->metaObject()->className();
      if (!dlg) return int(QDialog::Rejected);
      dlg->backup->setChecked(true);
      EXPECT_TRUE(dlg->ok->isEnabled());
      return int(QDialog::Accepted);
    });
  }

  // The Post command, confirmed with the backup taken.
  void post_all() {
    confirm_next_post();
    window->statement_view().b_post()->click();
  }

  // ---- what the window and Tally hold ----

  std::vector<Match*> rows_of(const QString& status) const {
    std::vector<Match*> out;
    for (Match& m : window->line_table().model()->matches())
      if (m.status == status) out.push_back(&m);
    return out;
  }

  // Lines the Post command would send now: ready new lines, less those the
  // window marks as posted.
  std::size_t postable_now() const {
    const zel::models::LineKeys keys = zel::models::line_keys(window->document().session()->statement);
    std::size_t n = 0;
    for (const Match* m : window->posting()._eligible(*window->document().session()))
      n += !window->line_table().model()->posted_keys.contains(keys.value(m->txn.get())) && !window->line_table().model()->deleted.contains(m->txn->idx);
    return n;
  }

  QString toast_text() const { return window->frame().toast->msg->text(); }

  // What the last posting result dialog says.
  QString result_text() const {
    const auto results = window->findChildren<app::dialogs::PostResultDialog*>();
    if (results.isEmpty()) return {};
    QStringList told;
    for (const QLabel* l : results.back()->findChildren<QLabel*>()) told << l->text();
    return told.join(u'\n');
  }

  // Lines waiting for a reading of Tally to show whether it took them.
  std::size_t unconfirmed() const { return std::size_t(window->line_table().model()->unconfirmed.size()); }

  int imports_sent() const {
    int n = 0;
    for (const auto& r : tally.requests()) n += r.text().contains(QStringLiteral("<TALLYREQUEST>Import Data"));
    return n;
  }

  // Per statement line (in statement order): how many of Tally's vouchers
  // stand for it, those entered before the statement (same date and bank
  // amount) and those this program created (the line's marker in the
  // narration).
  std::vector<int> copies_in_tally(const zel::models::Statement& st) const {
    const zel::models::LineKeys keys = zel::models::line_keys(st);
    std::map<QString, int> by_marker;
    std::map<QString, int> by_entry;
    for (const auto& v : tally_vouchers()) {
      const qsizetype at = v.narration.lastIndexOf(QStringLiteral("[ZEL:"));
      if (at >= 0) {
        ++by_marker[v.narration.mid(at + 5, 10)];
        continue;
      }
      for (const auto& line : v.lines)
        if (line.ledger == journey::BANK) ++by_entry[entry_key(v.date, line.amount)];
    }
    std::vector<int> out;
    for (const auto& t : st.txns) {
      // Tally's sign: money into the bank is a debit, written negative.
      const QString amount = (t->direction() == u"in" ? QStringLiteral("-") : QString()) + t->amount().fixed(2);
      out.push_back(by_marker[keys.value(t.get())] + by_entry[entry_key(t->date, amount)]);
    }
    return out;
  }

  static QString entry_key(const QDate& date, const QString& amount) {
    return date.toString(Qt::ISODate) + u'|' + zel::Decimal::from_text(amount).fixed(2);
  }

  // Statement lines held by Tally other than exactly once, as "line: copies".
  QStringList not_once(const zel::models::Statement& st) const {
    QStringList out;
    const auto copies = copies_in_tally(st);
    for (std::size_t i = 0; i < copies.size(); ++i)
      if (copies[i] != 1) out << QStringLiteral("line %1: %2").arg(i + 1).arg(copies[i]);
    return out;
  }

  std::vector<test_support::FakeVoucher> tally_vouchers() const { return tally.scenario().companies[0].vouchers; }
  std::size_t vouchers_in_tally() const { return tally_vouchers().size(); }

  // The lines the posting register holds as posted; with `pending`, those it
  // keeps in that state as sent to Tally and not yet seen there.
  std::set<QString> registered(const QString& pending = {}) const {
    return register_keys(journey::COMPANY, journey::BANK, pending);
  }

  std::set<QString> marked() const {
    std::set<QString> out;
    for (const auto& [key, when] : window->line_table().model()->posted_keys) out.insert(key);
    return out;
  }

  test_support::FakeTally tally{journey::books()};
};
