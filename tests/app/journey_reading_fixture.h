#pragma once
// The accountant's day with statements that need reading help, driven through
// the real main window: the window starts in a fresh data folder, connects to
// the fake TallyPrime of this test (company and bank ledger from the
// settings), and every question it asks is answered through the scripted
// prompts. What Tally holds afterwards is read from the fake's books: each
// statement line the user posted must be there exactly once.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <map>
#include <set>

#include "app/dialogs/post_dialog.h"
#include "app/document/document.h"
#include "app/line_actions/line_actions.h"
#include "app/posted_register/posted_register.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/rows/columns.h"
#include "app/rows/filter.h"
#include "app/rows/rows.h"
#include "app/services/job_gate.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/cards.h"
#include "app/widgets/toast.h"
#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"
#include "tests/zel/pipeline_fake_books.h"
#include "zel/pipeline/session.h"
#include "zel/statement/models.h"
#include "zel/tally/imports.h"

class ReadingJourney : public WindowTest {
 protected:
  using Json = nlohmann::ordered_json;
  static inline const QString COMPANY = QStringLiteral("Acme Traders");
  static inline const QString BANK = QStringLiteral("HDFC Bank");

  // Tally's books: the sample company with only `vouchers` on its bank
  // ledger (each line the statement shares with them is matched, not posted).
  void books(std::vector<test_support::FakeVoucher> vouchers) {
    auto s = pipeline_fake_books::empty_books();
    s.companies[0].vouchers = std::move(vouchers);
    tally.set_scenario(s);
  }

  // The window of a user who chose this company and bank ledger before,
  // after its deferred start has connected to this test's TallyPrime.
  app::main::MainWindow& start_day(const Json& extra = Json::object()) {
    Json s = {{"tally_host", "127.0.0.1"},
              {"tally_port", tally.port()},
              {"company", COMPANY.toStdString()},
              {"ledger_by_company", {{COMPANY.toStdString(), BANK.toStdString()}}},
              {"output_dir", tmp.filePath("out").toStdString()}};
    for (const auto& [key, value] : extra.items()) s[key] = value;
    write_home("app_settings.json", QByteArray::fromStdString(s.dump()));
    qputenv("KORVANE_TALLY_PORT", QByteArray::number(tally.port()));
    auto& w = open_window();
    clock.advance(50);
    EXPECT_EQ(w.tally_session().company_box()->currentText(), COMPANY);
    EXPECT_EQ(w.tally_session().ledger_box()->currentText(), BANK);
    return w;
  }

  QString file(const QString& name) const { return tmp.filePath(name); }

  // The user's answer when Korvane asks which bank ledger a statement that
  // names no account or bank belongs to: this company's bank ledger.
  static int choose_bank_ledger(QDialog* d) { return choose_ledger(BANK)(d); }

  QString write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return file(name);
  }

  // The grid's view row of the statement line `txn`.
  QModelIndex view_row(const zel::models::StatementTxn* txn) const {
    const auto& rows = window->line_table().model()->matches();
    for (int r = 0; r < window->line_table().proxy()->rowCount(); ++r) {
      const QModelIndex pidx = window->line_table().proxy()->index(r, app::rows::C_DATE);
      const int source = window->line_table().proxy()->mapToSource(pidx).row();
      if (rows[source].txn.get() == txn) return pidx;
    }
    return {};
  }

  // What the statement page's figures show.
  static QString figure(const app::widgets::Fig* fig) { return fig ? fig->v->text() : QString(); }

  // The lines the window would post now.
  static int postable(app::main::MainWindow& w) {
    return w.document().session() ? static_cast<int>(w.posting()._eligible(*w.document().session()).size()) : 0;
  }

  // Ticks every line going `dir` ("in" or "out") and gives them `ledger`
  // through the bulk bar, without keeping a rule.
  static void map_direction(app::main::MainWindow& w, const QString& dir, const QString& ledger) {
    w.line_table().set_dir_filter(dir);
    w.register_commands().select_all_filtered();
    w.register_commands().remember()->setChecked(false);
    w.register_commands().bulk_ledger()->setEditText(ledger);
    w.register_commands().apply_bulk();
    w.line_actions().table_clear();
    w.line_table().set_dir_filter(QStringLiteral("all"));
  }

  // Posts every ready line, confirming the post dialog; no other question may come.
  void post_all(app::main::MainWindow& w) {
    prompts.then([](QDialog* d) {
      EXPECT_NE(dynamic_cast<app::dialogs::PostDialog*>(d), nullptr) << d->metaObject()->className();
      return int(QDialog::Accepted);
    });
    w.posting().do_post();
    EXPECT_EQ(prompts.left(), 0u);
    EXPECT_FALSE(w.job_gate().gate_busy());
  }

  // How many of Tally's vouchers carry the line on the bank ledger: same
  // date, same amount, same side. The journeys' amounts are all different,
  // so a line lost is 0 and a line posted twice is 2.
  int in_tally(const zel::models::StatementTxn& t) const {
    int n = 0;
    const auto books = tally.scenario();
    for (const auto& v : books.companies[0].vouchers) {
      if (v.date != t.date || v.cancelled) continue;
      for (const auto& l : v.lines) {
        if (l.ledger != BANK) continue;
        // Tally's sign: money into the bank is a debit, written negative.
        const zel::Decimal bank = zel::Decimal::from_text(l.amount);
        if (bank == (t.credit.is_zero() ? t.debit : -t.credit)) ++n;
      }
    }
    return n;
  }

  // Every voucher Tally holds in the company.
  int tally_vouchers() const { return static_cast<int>(tally.scenario().companies[0].vouchers.size()); }

  // The keys the posting register holds for the company and bank ledger.
  std::set<QString> registered() const {
    std::set<QString> out;
    const auto loaded = app::posted_register::load(COMPANY, BANK);
    for (const auto& [key, entry] : loaded.entries.items()) out.insert(QString::fromStdString(key));
    return out;
  }

  // Each line of the statement in Tally exactly once; the lines the window
  // posted carry their marker and are in the posting register.
  void expect_each_once(const zel::models::Statement& st, int posted) const {
    const auto keys = zel::models::line_keys(st);
    const auto reg = registered();
    int marked = 0;
    const auto books = tally.scenario();
    for (const auto& t : st.txns) {
      EXPECT_EQ(in_tally(*t), 1) << t->date.toString("dd-MM-yyyy").toStdString() << " "
                                 << t->narration.toStdString() << " " << t->amount().to_string().toStdString();
      const QString marker = zel::tally::narration_marker(keys.value(t.get()));
      for (const auto& v : books.companies[0].vouchers)
        if (v.narration.endsWith(marker)) {
          ++marked;
          EXPECT_TRUE(reg.contains(keys.value(t.get()))) << t->narration.toStdString();
        }
    }
    EXPECT_EQ(marked, posted);
  }

  test_support::FakeTally tally{pipeline_fake_books::empty_books()};
};
