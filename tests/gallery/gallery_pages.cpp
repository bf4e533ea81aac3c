/*
 * Builds the main window on one of three pages for the gallery to picture. page() first rewrites
 * the fixture files in the app's data folder, then constructs the window, gives it voucher types
 * and, for page 1 alone, a statement, and navigates last. The three pictures share that folder, so
 * a build overwrites the same files and leaves them behind. The registrations at the end hold
 * lambdas, which put off making a window until they are called.
 */
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QTableWidget>

#include "app/document/document.h"
#include "app/installation/paths.h"
#include "app/main/main_window.h"
#include "app/pages/history_page.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/tally_session.h"
#include "tests/app/rows_fixtures.h"
#include "tests/gallery/gallery.h"

// The History, Rules and Settings pages inside the window, filled from a
// small data folder: clients with remembered statements, learned rules of
// every kind over an open statement, and a company's own voucher types.
namespace {

using Json = nlohmann::ordered_json;

// WriteOnly truncates, so a repeated build replaces the file. A failed open writes nothing and
// reports nothing.
void write(const QString& name, const QByteArray& bytes) {
  QFile file(QDir(app::paths::data_dir()).filePath(name));
  if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

QString at_home(const QString& name) { return QDir(app::paths::data_dir()).filePath(name); }

void write_fixtures() {
  // One byte makes the file exist, no more. The names must equal those given to at_home() below,
  // or a history entry points at a file that was not written, as the one under moved/ does.
  for (const char* name : {"HDFC_Apr_2024.pdf", "ICICI current account May-2024 statement (final).xlsx", "SBI_Jun.pdf"})
    write(name, "x");
  const auto rec = [](const QString& path, const char* opened, int lines, int done, const char* bank,
                      const char* company) {
    return Json{{"path", path.toStdString()}, {"opened", opened}, {"lines", lines}, {"done", done},
                {"bank", bank},               {"company", company}};
  };
  // The records cover work part done (96 of 214 lines), finished (88 of 88) and not begun (0 of
  // 61).
  const Json settings = {
      {"company", "Acme Textiles Pvt Ltd"},
      {"vtypes_by_company", {{"Acme Textiles Pvt Ltd", {{"payment", "Bank Payment"}, {"receipt", "Receipt"},
                                                         {"contra", "Contra"}, {"journal", "Journal"}}}}},
      {"output_dir", "D:/Accounts/Korvane reports"},
      {"days_before", 20},
      {"bills_on", true},
      {"clients",
       {{"acme", {{"name", "Acme Textiles"},
                  {"recent",
                   {rec(at_home("HDFC_Apr_2024.pdf"), "05-06-2024 10:12", 214, 96, "HDFC BANK ••1234",
                        "Acme Textiles Pvt Ltd"),
                    rec(at_home("ICICI current account May-2024 statement (final).xlsx"), "02-06-2024 17:40", 88, 88,
                        "ICICI BANK ••0912", "Acme Textiles Pvt Ltd")}}}},
        {"kaveri", {{"name", "Kaveri Agencies"}, {"recent", {rec(at_home("moved/Canara_Mar.pdf"), "28-05-2024 09:03",
                                                                  61, 0, "CANARA BANK", "Kaveri Agencies")}}}}}},
      {"recent", {rec(at_home("SBI_Jun.pdf"), "04-06-2024 11:30", 40, 0, "SBI ••5566", "")}}};
  write("app_settings.json", QByteArray::fromStdString(settings.dump(1)));
  // Among the rules are both directions, an inactive one, one with a group and one whose pattern,
  // '(ACME', has an unclosed bracket and so is no valid regular expression.
  write("learned_rules.yaml",
        "rules:\n"
        "- {match: KAVERI, keyword: KAVERI, ledger: Kaveri Agencies, direction: in}\n"
        "- {match: 'IMPS.*SHARMA', keyword: PRIYA SHARMA, ledger: Staff Advances, vch_type: Payment, group: Loans & "
        "Advances (Asset)}\n"
        "- {match: NEFT, keyword: NEFT, ledger: Sundry Debtors}\n"
        "- {match: SELF, keyword: SELF, ledger: Cash, vch_type: Bank Contra, active: false}\n"
        "- {match: '(ACME', keyword: '(ACME', ledger: Acme Textiles}\n"
        "- {match: ATM, keyword: ATM CASH, ledger: Cash, direction: out}\n");
}

std::shared_ptr<zel::pipeline::Session> statement() {
  using rows_fixtures::line;
  using rows_fixtures::row;
  std::vector<zel::models::Match> rows;
  const char* narrations[] = {"NEFT CR KAVERI AGENCIES", "IMPS/P2A/PRIYA SHARMA", "NEFT CR ACME", "ATM CASH WDL",
                              "NEFT CR SUNDRY", "SMS CHARGES", "RTGS KAVERI AGENCIES", "UPI/RAMESH"};
  int idx = 1;
  for (const char* n : narrations) {
    const bool in = QString(n).contains("CR") || QString(n).contains("RTGS");
    // idx is also the day of June, so more than 30 narrations would give invalid dates.
    rows.push_back(row(line(idx, QDate(2024, 6, idx), n, in ? "0" : "1500.00", in ? "25000.00" : "0"),
                       QStringLiteral("NEW_VOUCHER")));
    ++idx;
  }
  return rows_fixtures::session(std::move(rows));
}

std::unique_ptr<QWidget> page(int i, int height) {
  QCursor::setPos(4000, 4000);
  write_fixtures();
  auto window = std::make_unique<app::main::MainWindow>();
  app::tally_session::TallySession::Lists lists;
  lists.vtypes.set("Bank Payment", "Payment");
  lists.vtypes.set("Cash Payment", "Payment");
  lists.vtypes.set("Payment", "Payment");
  lists.vtypes.set("Bank Receipt", "Receipt");
  lists.vtypes.set("Receipt", "Receipt");
  lists.vtypes.set("Contra", "Contra");
  window->tally_session().set_lists(lists, std::nullopt);
  // Called by name, so a renamed load_vtypes still compiles but fails at run time, and the
  // returned false is dropped. The lists must be set before it.
  QMetaObject::invokeMethod(window->frame().page_settings, "load_vtypes");
  if (i == 1) {
    window->document().set_session(statement());
    window->line_table().model()->load(window->document().session());
  }
  window->nav(i);
  window->resize(window->width(), height);
  return window;
}

// The first argument is the page nav() opens. The height stands twice, for the window and for the
// picture, so change both together.
const gallery::Register history({.name = "page-history", .build = [] { return page(4, 860); },
                                 .widths = {1250, 1760}, .height = 860, .laptop = true});
const gallery::Register rules({.name = "page-rules", .build = [] { return page(1, 860); },
                               .widths = {1250, 1760}, .height = 860, .laptop = true});
const gallery::Register settings({.name = "page-settings", .build = [] { return page(2, 1900); },
                                  .widths = {1250}, .height = 1900});

}  // namespace
