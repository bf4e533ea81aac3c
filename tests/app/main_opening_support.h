#pragma once
// A main window talking to the fake TallyPrime, with the statement page's
// parts the opening steps fill (the register model, the recent rows, the
// batch button and the drop zone), and statement files to open.
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/toast.h"
#include "tests/support/fake_tally.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/statement_layouts.h"
#include "tests/support/window_fixture.h"

class OpeningTest : public WindowTest {
 protected:
  using Json = nlohmann::ordered_json;

  OpeningTest() : tally(std::make_unique<test_support::FakeTally>()) {}

  app::main::MainWindow& tally_window(Json extra = Json::object()) {
    Json s = {{"tally_host", "127.0.0.1"},
              {"tally_port", tally->port()},
              {"company", "Acme Traders"},
              {"ledger_by_company", {{"Acme Traders", "HDFC Bank"}}}};
    for (const auto& [k, v] : extra.items()) s[k] = v;
    write_home("app_settings.json", QByteArray::fromStdString(s.dump()));
    // This test's TallyPrime, not the fixture's quiet one.
    qputenv("KORVANE_TALLY_PORT", QByteArray::number(tally->port()));
    return window_on_settings();
  }

  // A window as after a restart: what the last one left in the data folder
  // (settings, drafts, the kept batch), this test's TallyPrime.
  app::main::MainWindow& restart() {
    window.reset();
    return window_on_settings();
  }

  app::main::MainWindow& window_on_settings() {
    auto& w = open_window();
    if (!w.line_table().model()) w.line_table().use_parts({.model = new app::rows::Rows(&w)});
    QComboBox* company = w.tally_session().company_box();
    if (company->count() == 0) company->addItem(QStringLiteral("Acme Traders"));
    return w;
  }

  QString file(const QString& name) const { return tmp.filePath(name); }

  // A text statement of the first bank layout (24 lines).
  QString text_pdf(const QString& name, unsigned seed = 1) const {
    const auto st = fixtures::make_statement(fixtures::bank_layouts().front(), seed);
    fixtures::write_text_pdf(file(name), st.pages);
    return file(name);
  }

  QString write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return file(name);
  }

  // A CSV whose headings the reader recognises.
  QString plain_csv(const QString& name) const {
    return write(name,
                 "Date,Narration,Withdrawal,Deposit,Balance\n"
                 "01/04/2024,Opening,,,1000.00\n"
                 "02/04/2024,UPI RENT,200.00,,800.00\n"
                 "03/04/2024,NEFT CUSTOMER,,500.00,1300.00\n");
  }

  // A CSV whose headings nothing recognises: it needs the column mapping.
  QString odd_csv(const QString& name) const {
    return write(name,
                 "When,What,Paid,Got,Left\n"
                 "02/04/2024,UPI RENT,200.00,,800.00\n"
                 "03/04/2024,NEFT CUSTOMER,,500.00,1300.00\n"
                 "04/04/2024,ATM,100.00,,1200.00\n");
  }

  QString toast_text() const { return window->frame().toast->msg->text(); }

  std::unique_ptr<test_support::FakeTally> tally;
};
