// The statement view: header line, banner and notes, counts, balance and
// quality lines, the status pill, the steps bar and the jump to a line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextDocumentFragment>

#include "app/document/document.h"
#include "app/statement_page/balance_check.h"
#include "app/review/issues_dialog.h"
#include "app/services/job_gate.h"
#include "app/posting/posting.h"
#include "app/services/prompts.h"
#include "app/services/screen_room.h"
#include "app/statement_page/line_table.h"
#include "app/opening/opening.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "app/widgets/cards.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/steps_bar.h"
#include "app/widgets/toast.h"
#include "tests/app/statement_view_fixture.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"

namespace {

using namespace view_fixture;
using app::statement_page::BalanceCheck;
using rows_fixtures::gap;
using rows_fixtures::line;
using rows_fixtures::row;
using zel::models::Statement;

// Makes a bare statement from lines and an optional opening balance. When the opening is left out
// the field stays nullopt, which is how a test makes check_balance work the opening out for
// itself.
Statement statement_of(std::vector<std::shared_ptr<zel::models::StatementTxn>> lines,
                       std::optional<zel::Decimal> opening = std::nullopt) {
  Statement st;
  st.txns = std::move(lines);
  st.opening_balance = opening;
  return st;
}

// The result is empty in two cases: an opening of 100 with no lines, and lines given without the
// running balance that would be the last argument of line(). In both there is no closing figure to
// compare with, so an opening alone is not enough for a verdict.
TEST(BalanceCheckTest, NoneWithoutLinesOrRunningBalances) {
  EXPECT_FALSE(app::statement_page::check_balance(statement_of({}, dec("100"))));
  EXPECT_FALSE(app::statement_page::check_balance(
      statement_of({line(1, QDate(2024, 4, 1), "A", "0", "50.00"), line(2, QDate(2024, 4, 2), "B", "10.00", "0")},
                   dec("100"))));
}

TEST(BalanceCheckTest, OpeningWorkedBackFromTheFirstBalancedLine) {
  // The unbalanced first line counts in the derivation too.
  const auto r = app::statement_page::check_balance(statement_of({line(1, QDate(2024, 4, 1), "A", "0", "100.00"),
                                                        line(2, QDate(2024, 4, 2), "B", "0", "100.00", "1200.00"),
                                                        line(3, QDate(2024, 4, 3), "C", "200.00", "0", "1000.00"),
                                                        line(4, QDate(2024, 4, 4), "D", "5.00", "0")}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->opening, dec("1000.00"));
  // Tells an opening worked back from the lines apart from one the statement carried; the cases
  // below that pass an opening expect false here.
  EXPECT_TRUE(r->derived);
  EXPECT_EQ(r->in, dec("200.00"));
  EXPECT_EQ(r->out, dec("205.00"));
  EXPECT_EQ(r->closing, dec("1000.00"));  // the last line with a balance, not the last line
  EXPECT_EQ(r->diff, dec("5.00"));        // closing above calc: positive
  EXPECT_FALSE(r->ok);
}

// The calculated closing is 1000.00 + 100.00 = 1100.00. A closing of 1100.005 or 1099.995 is off
// by 0.005 and passes, while 1100.01 and 1099.99 are off by exactly 0.01 and fail. The limit is
// therefore exclusive and the same on both sides.
TEST(BalanceCheckTest, DifferenceMustBeBelowOneCent) {
  struct Case {
    const char* closing;
    bool ok;
  };
  for (const auto& c : {Case{"1100.005", true}, Case{"1099.995", true}, Case{"1100.01", false}, Case{"1099.99", false}}) {
    const auto r = app::statement_page::check_balance(
        statement_of({line(1, QDate(2024, 4, 1), "A", "0", "100.00", c.closing)}, dec("1000.00")));
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->derived);
    EXPECT_EQ(r->ok, c.ok) << c.closing;
  }
}

// Placeholders stand in the sums like lines that were read. From 1000.00 the run is +100 = 1100,
// -50 (placeholder) = 1050, +10 = 1060, +40 (placeholder) = 1100, +0 = 1100, which is the closing.
// Without the two placeholders the sum would be 1110 and the check would fail.
TEST(BalanceCheckTest, PlaceholdersCloseTheDifference) {
  const auto r = app::statement_page::check_balance(statement_of(
      {line(1, QDate(2024, 4, 1), "A", "0", "100.00", "1100.00"), gap(200002, QDate(2024, 4, 2), "50.00", "0"),
       line(2, QDate(2024, 4, 3), "B", "0", "10.00", "1060.00"), gap(200003, QDate(2024, 4, 4), "0", "40.00"),
       line(3, QDate(2024, 4, 5), "C", "0", "0.00", "1100.00")},
      dec("1000.00")));
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->ok);
  // The placeholders are also counted apart, so a caller can tell a balance that closes with their
  // help from one that closes on read lines alone.
  EXPECT_EQ(r->gaps, 2);
}

// Shared base of the view tests. It opens the window on first use and gives it a known company,
// because answers such as the one for empty books are kept per company and ledger.
class StatementViewTest : public WindowTest {
 protected:
  // Opens the window at the first call and returns the same one afterwards, so a test may call it
  // as often as it likes. The company is set just once, right after opening.
  app::main::MainWindow& w() {
    if (!window) {
      open_window();
      set_company(QStringLiteral("Acme Traders"));
    }
    return *window;
  }
  void set_company(const QString& name) {
    // The blocker lives to the end of the function and so covers the clear, the add and the index
    // change. Without it the combo box would emit its change signals and whatever is connected to
    // them would run in the middle of the setup.
    const QSignalBlocker block(window->tally_session().company_box());
    window->tally_session().company_box()->clear();
    window->tally_session().company_box()->addItem(name);
    window->tally_session().company_box()->setCurrentIndex(0);
  }
  // Reads the message label of the frame's toast, so a test must call this right after the action
  // whose message it wants; a later toast replaces the text.
  QString toast_text() { return w().frame().toast->msg->text(); }
};

TEST_F(StatementViewTest, HeaderLineNamesBankAccountPeriodSourceAndLedger) {
  auto s = session(month_rows());
  s->pdf = QStringLiteral("/data/april.pdf");
  // Builds the header straight from the session passed in, without making it the open document or
  // touching the rest of the page.
  w().statement_view()._header_meta(*s);
  const QString t = w().statement_view().meta()->text();
  // The account shows as four dots and its last four characters. The bank's name is in capitals
  // here, while the ledger at the end keeps its own spelling.
  EXPECT_TRUE(t.startsWith(QStringLiteral("<b style='color:") + app::theme::TEXT_2 + "'>HDFC BANK</b> &nbsp;a/c ••••4567"));
  EXPECT_TRUE(t.contains(QStringLiteral("02 Apr 2024 to 28 Apr 2024")));
  EXPECT_TRUE(t.contains(QStringLiteral(" &nbsp;&nbsp;|&nbsp;&nbsp; PDF · typed &nbsp;&nbsp;|&nbsp;&nbsp; posting to ")));
  // The ledger comes last and its colour is left open: the check starts at the end of the style
  // attribute.
  EXPECT_TRUE(t.endsWith(QStringLiteral("'>HDFC Bank</b>")));
}

// The account tail is taken after dropping everything but letters and digits: "XX-1234/56" becomes
// XX123456 and shows 3456, "A-1 2" becomes A12 and is shown whole, and " - -  " leaves nothing, so
// the whole account part goes away. The source kind comes from the file's extension in either case
// of letters.
TEST_F(StatementViewTest, HeaderAccountTailsAndSourceKinds) {
  struct Case {
    QString account;
    QString pdf;
    int ocr_pages;
    QString account_part;  // empty: none
    QString source;
  };
  // Up to three scanned pages are listed by number in these cases, while seven are given as a
  // count. A name with no extension reads as a PDF, and an unknown extension is shown in capitals
  // and escaped, since it comes from a file name.
  const std::vector<Case> cases = {
      {"XX-1234/56", "a.pdf", 0, " &nbsp;a/c ••••3456", "PDF · typed"},
      {" - -  ", "a.CSV", 0, "", "CSV · exact values"},
      {"A-1 2", "a.csv", 0, " &nbsp;a/c ••••A12", "CSV · exact values"},
      {"", "b.xlsm", 0, "", "Excel · exact values"},
      {"", "scan.pdf", 1, "", "PDF · scanned page 1 read by OCR"},
      {"", "scan.pdf", 3, "", "PDF · scanned pages 1, 2, 3 read by OCR"},
      {"", "scan.pdf", 7, "", "PDF · scanned, 7 pages read by OCR"},
      {"", "statement", 0, "", "PDF · typed"},
      {"", "x.<b>", 0, "", "&lt;B&gt; · exact values"},
  };
  for (const auto& c : cases) {
    // No rows and an empty ledger name remove the period and the "posting to" parts, which leaves
    // just the two parts each case describes.
    auto s = session({}, {});
    s->statement.account_no = c.account;
    s->pdf = c.pdf;
    // Cleared first so that the pages are exactly 1 to ocr_pages, whatever the fixture put there.
    s->statement.ocr_pages.clear();
    for (int p = 1; p <= c.ocr_pages; ++p) s->statement.ocr_pages.push_back(p);
    w().statement_view()._header_meta(*s);
    const QStringList parts = w().statement_view().meta()->text().split(QStringLiteral(" &nbsp;&nbsp;|&nbsp;&nbsp; "));
    ASSERT_EQ(parts.size(), 2) << c.pdf.toStdString();  // no lines: no period; no ledger
    EXPECT_TRUE(parts[0].endsWith("HDFC BANK</b>" + c.account_part)) << parts[0].toStdString();
    EXPECT_EQ(parts[1], c.source);
  }
}

// Bank, ledger and flag text are data that ends up in a rich-text label, so each has to be escaped
// before it is joined to the markup; otherwise a ledger name holding a tag would be drawn as one.
TEST_F(StatementViewTest, HeaderEscapesDataAndShowsTheFlagOnlyForItsFile) {
  auto s = session(month_rows(), QStringLiteral("<img src=x> Bank"));
  s->statement.bank = QStringLiteral("A&B <i>");
  s->pdf = QStringLiteral("/data/april.pdf");
  // The flag is a text and a colour. The header takes the colour from here but the words from
  // open_flag_head, so the count "0 of 9 done" stays out of the header.
  w().statement_view().open_flag() = {QStringLiteral("Opened <before> - 0 of 9 done"), QStringLiteral("#123456")};
  w().statement_view().open_flag_head() = QStringLiteral("Opened <before>");
  w().statement_view().flag_file() = QStringLiteral("/data/april.pdf");
  w().statement_view()._header_meta(*s);
  const QString t = w().statement_view().meta()->text();
  EXPECT_FALSE(t.contains(QStringLiteral("<img")));
  EXPECT_FALSE(t.contains(QStringLiteral("<i>")));
  EXPECT_TRUE(t.contains(QStringLiteral("&lt;img src=x&gt; Bank")));
  EXPECT_TRUE(t.endsWith(QStringLiteral("<b style='color:#123456'>Opened &lt;before&gt;</b>")));
  // Any path other than the session's own will do here: the flag belongs to the file it was raised
  // for and must not appear over another statement, even though its text is still set.
  w().statement_view().flag_file() = QStringLiteral("/data/other.document().pdf()");
  w().statement_view()._header_meta(*s);
  EXPECT_FALSE(w().statement_view().meta()->text().contains(QStringLiteral("Opened")));
}

TEST_F(StatementViewTest, BannerOffersTheOneActionThatHelps) {
  auto& win = w();
  // Not matched, with a problem: Retry.
  auto s = session(month_rows());
  // A session without a reconciliation counts as not matched. The problem has no full stop and
  // holds markup, so the banner has to both end the sentence and escape it.
  s->recon.reset();
  s->problems = {QStringLiteral("Tally is not running <b>now</b>")};
  win.document().set_session(s);
  win.statement_view().update_banner();
  EXPECT_FALSE(win.statement_view().banner()->isHidden());
  EXPECT_EQ(win.statement_view().banner_text()->text(), QStringLiteral("Tally is not running &lt;b&gt;now&lt;/b&gt;."))
      << "a sentence ends with its full stop";
  EXPECT_EQ(win.statement_view().banner_btn()->text(), QStringLiteral("Retry"));
  EXPECT_TRUE(win.statement_view().banner_action());

  // Blocked for empty books.
  s = session(month_rows());
  // Being blocked changes the wording as well as the button: the problem is set between a sentence
  // naming the ledger and one saying what the user may do, each with its own full stop.
  s->blocked = true;
  s->problems = {QStringLiteral("Tally returned 0 vouchers for April")};
  win.document().set_session(s);
  win.statement_view().update_banner();
  EXPECT_EQ(
      win.statement_view().banner_text()->text(),
      QStringLiteral("No existing entries for <b>HDFC Bank</b> were found in Tally. Tally returned 0 vouchers for "
                     "April. If the books are empty for this bank (fresh books), you can post every line as a new "
                     "voucher."));
  EXPECT_EQ(win.statement_view().banner_btn()->text(), QStringLiteral("Books are empty – continue"));

  // Tally's ledgers read, the bank ledger not among them.
  s = session(month_rows());
  // An empty name map is a value, not an absent one: it says the ledgers were read and the chosen
  // one is missing, so picking another ledger helps where a retry would not.
  s->ledgers = zel::tally::NameMap{};
  s->problems = {QStringLiteral("Ledger 'HDFC Bank' not found in Acme")};
  win.document().set_session(s);
  win.statement_view().update_banner();
  EXPECT_EQ(win.statement_view().banner_text()->text(), QStringLiteral("Ledger 'HDFC Bank' not found in Acme."));
  EXPECT_EQ(win.statement_view().banner_btn()->text(), QStringLiteral("Choose ledger"));

  // Nothing to act on: hidden, no action; the notes count each text once.
  s = session(month_rows());
  // Warnings come before problems in the notes, and "Same", present in both, is kept at its first
  // place. Four texts therefore give three notes.
  s->statement.warnings = {QStringLiteral("Page 2 was scanned"), QStringLiteral("Same")};
  s->problems = {QStringLiteral("Same"), QStringLiteral("Other")};
  win.document().set_session(s);
  win.statement_view().update_banner();
  EXPECT_TRUE(win.statement_view().banner()->isHidden());
  // The action must be dropped together with the banner; the earlier cases in this test left one
  // set.
  EXPECT_FALSE(win.statement_view().banner_action());
  EXPECT_EQ(win.statement_view().notes(), (QStringList{"Page 2 was scanned", "Same", "Other"}));
  EXPECT_EQ(win.statement_view().b_notes()->text(), QStringLiteral("Notes (3)"));
  EXPECT_FALSE(win.statement_view().b_notes()->isHidden());
}

// Each state of the banner that stops a posting: Post refuses in words that
// name the banner's own button, which the page shows with something to do.
TEST_F(StatementViewTest, EveryRefusalOfPostNamesTheBannersButtonShownOnThePage) {
  // One blocked state: make turns a fresh matched session into it, and button is the caption that
  // both the banner and the refusal must carry.
  struct Case {
    const char* name;
    std::function<void(zel::pipeline::Session&)> make;
    QString button;
  };
  const QString blind = QStringLiteral("Tally shows 'HDFC Bank' moving by 500.00 between 01-04-2024 and 30-04-2024, "
                                       "but Korvane could not read any of its vouchers. Run Settings \u2192 Diagnose "
                                       "Tally reading and send the result to Marrowfinch support.");
  const std::vector<Case> cases = {
      {"no bank ledger",
       [](auto& s) {
         s.cfg["tally"]["bank_ledger"] = "";
         s.preview_only = true;
         s.problems = {QStringLiteral("Choose the bank ledger at the top to match these lines with Tally.")};
       },
       QStringLiteral("Choose ledger")},
      {"another bank's ledger",
       [](auto& s) {
         // The ledger in use is still the fixture's HDFC one, so the statement now belongs to a
         // different bank. The session is also blocked, which shows the order: the wrong ledger is
         // named first, as calling the wrong ledger's books empty would open the way to posting
         // there.
         s.statement.bank = QStringLiteral("Axis Bank");
         s.statement.account_no = QStringLiteral("912010041231234");
         s.blocked = true;  // and empty books behind it
       },
       QStringLiteral("Choose ledger")},
      {"not matched", [](auto& s) {
         s.preview_only = true;
         s.problems = {QStringLiteral("Tally is not running")};
       }, QStringLiteral("Retry")},
      {"not matched, no reason given", [](auto& s) { s.preview_only = true; }, QStringLiteral("Retry")},
      {"vouchers not readable", [&](auto& s) {
         s.blocked = true;
         // Blocked as for empty books, but read_blind says there are vouchers that could not be
         // read. The button must then differ, because declaring the books empty here would lead to
         // entering those vouchers again.
         s.meta.read_blind = true;
         s.problems = {blind};
       }, QStringLiteral("Diagnose Tally reading")},
      {"empty books", [](auto& s) { s.blocked = true; }, QStringLiteral("Books are empty – continue")},
      {"ledger not in Tally", [](auto& s) { s.ledgers = zel::tally::NameMap{}; }, QStringLiteral("Choose ledger")},
  };
  auto& win = w();
  // Puts the ledger names the window offers in place before the loop, so the cases all run against
  // the same lists.
  change_lists([](auto& l) { l.bank = QStringList{QStringLiteral("HDFC Bank"), QStringLiteral("ICICI Current")}; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = session(month_rows());
    c.make(*s);
    show(win, s);
    // The prompt log runs through the whole test, so the count before the call is what shows that
    // this case raised exactly one message.
    const std::size_t before = prompts.seen().size();
    // The answer is queued before do_post, because the message is answered while that call is
    // still running.
    prompts.then(QMessageBox::Ok);
    win.posting().do_post();
    // Must stop the test when no prompt came: back() would otherwise return the text of the case
    // before, or read an empty list.
    ASSERT_EQ(prompts.seen().size(), before + 1);
    const QString refusal = prompts.seen().back().text;
    EXPECT_FALSE(win.statement_view().banner()->isHidden());
    EXPECT_FALSE(win.statement_view().banner_btn()->isHidden());
    EXPECT_EQ(win.statement_view().banner_btn()->text(), c.button);
    EXPECT_TRUE(refusal.contains(c.button)) << refusal.toStdString();
    EXPECT_TRUE(win.statement_view().banner_action());
    // A refused posting must leave the gate free, or the next job, and the next case of this loop,
    // would find it taken.
    EXPECT_FALSE(win.job_gate().gate_busy());
  }
}

TEST_F(StatementViewTest, EmptyBooksAskFirstAndHoldOnlyForThatCompanyAndLedger) {
  auto& win = w();
  auto s = session(month_rows());
  s->blocked = true;
  win.document().set_session(s);
  // The refusal is tried first, while nothing has been allowed yet, so the checks after it can
  // show that No changes neither the document nor the session.
  prompts.then(QMessageBox::No);
  win.statement_view().allow_empty_books();
  // It asks about the books, not about posting: nothing is posted by the answer.
  EXPECT_EQ(prompts.seen().back().title, QStringLiteral("Books are empty"));
  EXPECT_TRUE(prompts.seen().back().text.startsWith("Treat the books of ")) << prompts.seen().back().text.toStdString();
  EXPECT_TRUE(prompts.seen().back().text.contains(" as empty for HDFC Bank? "));
  EXPECT_TRUE(prompts.seen().back().text.endsWith("Nothing is posted until you post it."));
  EXPECT_FALSE(win.document().allow_empty());
  EXPECT_TRUE(s->blocked);

  // Yes unblocks the same session object in place and writes the permission into its matching
  // settings. It is also remembered under company and ledger together: another ledger of the same
  // company, or the same ledger name in another company, still has to ask.
  prompts.then(QMessageBox::Yes);
  win.statement_view().allow_empty_books();
  EXPECT_FALSE(s->blocked);
  EXPECT_TRUE(s->cfg["matching"]["allow_empty_books"].get<bool>());
  EXPECT_EQ(toast_text(), QStringLiteral("OK - every bank line can now be posted as a new voucher."));
  EXPECT_TRUE(win.statement_view().empty_books_allowed(QStringLiteral("Acme Traders"), QStringLiteral("HDFC Bank")));
  EXPECT_FALSE(win.statement_view().empty_books_allowed(QStringLiteral("Acme Traders"), QStringLiteral("ICICI Bank")));
  EXPECT_FALSE(win.statement_view().empty_books_allowed(QStringLiteral("Other Co"), QStringLiteral("HDFC Bank")));
}

// The six lines of the month split into 1 already in Tally, 2 ready, 1 new voucher without a
// ledger and 2 to look at (one amount, one probable match). Many tests below count from these
// numbers, so a change to the fixture's month moves them too.
TEST_F(StatementViewTest, CountsFillFiguresPostButtonAndFooter) {
  auto& win = w();
  show(win, session(month_rows()));
  auto* total = win.statement_view().c_total();
  auto* ready = win.statement_view().c_ready();
  auto* needs = win.statement_view().c_needs();
  auto* matched = win.statement_view().c_matched();
  EXPECT_EQ(total->v->text(), QStringLiteral("6"));
  EXPECT_EQ(total->s->text(), QStringLiteral("Running balance checks out on every line"));
  EXPECT_EQ(matched->s->text(), QStringLiteral("1 bank date(s) to set"));
  EXPECT_EQ(ready->v->text(), QStringLiteral("2"));
  EXPECT_EQ(ready->s->text(), QStringLiteral("new vouchers worth ₹23,000.00, 1 more need a ledger"));
  EXPECT_EQ(needs->s->text(), QStringLiteral("1 amount(s) to check, 1 probable match(es)"));
  // The button counts just the lines that can go now. The one without a ledger is told in the
  // tooltip instead, so the number agrees with the ready figure.
  EXPECT_EQ(win.statement_view().b_post()->text(), QStringLiteral("Post to Tally (2)"));
  EXPECT_TRUE(win.statement_view().b_post()->isEnabled());
  EXPECT_EQ(win.statement_view().b_post()->toolTip(), QStringLiteral("2 line(s) ready to post\n1 still need a ledger"));
  EXPECT_TRUE(win.line_table().foot()->text().startsWith(QStringLiteral("Total <b>6</b> &nbsp;|&nbsp; Visible <b>6</b>")));
  // Asked relative to the page, because isVisibleTo gives what would show once that page is shown,
  // whether or not the window is on screen.
  EXPECT_FALSE(win.line_table().chip_btns().at(QStringLiteral("needs"))->isVisibleTo(win.frame().page_statement));
  EXPECT_FALSE(win.line_table().chip_btns().at(QStringLiteral("skipped"))->isVisibleTo(win.frame().page_statement));
  EXPECT_EQ(win.line_table().chip_btns().at(QStringLiteral("all"))->text(), QStringLiteral("All  6"));
}

// A line the user added is one of the statement's lines but was never read:
// the figure becomes "Lines", counts it with the lines read, as the chips do,
// and says how many of each.
TEST_F(StatementViewTest, TheLinesFigureCountsTheAddedLinesAndNamesThem) {
  // Three counts have to be kept apart. The figure is 6 read + 1 added = 7; the placeholder of a
  // missing line is left out of it and named in the line beneath; the "all" chip counts the rows
  // of the table, placeholder included, and gives 8.
  auto& win = w();
  auto rows = month_rows();
  auto added = line(300001, QDate(2024, 4, 10), QStringLiteral("UPI TEA STALL"), "0", "0");
  // The origin is what marks a line as the user's own; without it the figure would count the line
  // among those read.
  added->origin = QStringLiteral("added");
  added->balance_ok = true;
  rows.insert(rows.begin() + 3, row(added, rc::NEW_VOUCHER));
  rows.insert(rows.begin() + 5, row(gap(200005, QDate(2024, 4, 15), "400.00", "0"), rc::NEW_VOUCHER));
  show(win, session(rows));
  EXPECT_EQ(win.statement_view().c_total()->l->text(), QStringLiteral("Lines"));
  EXPECT_EQ(win.statement_view().c_total()->v->text(), QStringLiteral("7"));
  EXPECT_EQ(win.statement_view().c_total()->s->text(),
            QStringLiteral("6 read · 1 added by you · 1 more line(s) missing from the PDF reading - add them"));
  EXPECT_EQ(win.line_table().chip_btns().at(QStringLiteral("all"))->text(), QStringLiteral("All  8"));
}

// Each figure is the count of the chip with its name, also in the start view
// that shows only the work left, and a press on that chip lists exactly the
// lines counted. Deleted lines count nowhere.
TEST_F(StatementViewTest, FiguresAndChipsCountTheSameLines) {
  // Adds to the plain month one placeholder, one reconciled line and one line that is then
  // deleted, so that each figure has something to get wrong.
  auto& win = w();
  auto rows = month_rows();
  rows.insert(rows.begin() + 2, row(gap(200003, QDate(2024, 4, 8), "1500.00", "0"), rc::NEW_VOUCHER));
  auto posted = row(line(7, QDate(2024, 4, 29), QStringLiteral("NEFT MEHTA"), "0", "700.00", "10700.00"),
                    rc::ALREADY_RECONCILED, QStringLiteral("Mehta"),
                    rows_fixtures::entry(QDate(2024, 4, 29), QStringLiteral("Receipt"), QStringLiteral("30"),
                                         QStringLiteral("Mehta"), QStringLiteral("[ZEL:AAAAAAAAAA]")));
  rows.push_back(posted);
  rows.push_back(row(line(8, QDate(2024, 4, 30), QStringLiteral("UPI/ZOMATO"), "200.00", "0", "10500.00"),
                     rc::NEW_VOUCHER));
  show(win, session(rows));
  // The deleted set holds line numbers, the first argument of line(), so 8 is the last row added.
  // It is filled after the page was shown, as a deletion by the user would be.
  win.line_table().model()->deleted.insert(8);
  win.line_table().set_progress_filter(QStringLiteral("notdone"));

  // A chip's text is its caption and its count, as in "All  6". Cutting after the last space gets
  // the number however many words or spaces come before it.
  const auto chip_count = [&](const char* key) {
    return win.line_table().chip_btns().at(QLatin1String(key))->text().section(u' ', -1).toInt();
  };
  const struct {
    const char* chip;
    app::widgets::Fig* figure;
  } pairs[] = {
      {"intally", win.statement_view().c_matched()},
      {"ready", win.statement_view().c_ready()},
      {"attention", win.statement_view().c_needs()},
  };
  // Compares three things for each pair: the number on the chip, the number in the figure, and the
  // rows left in the table after the press. The lines in Tally are hidden by the "notdone" view,
  // so the press on "intally" also has to lift that filter to list them.
  for (const auto& [chip, figure] : pairs) {
    const int shown = figure->v->text().toInt();
    EXPECT_EQ(chip_count(chip), shown) << chip;
    win.line_table().chip_btns().at(QLatin1String(chip))->click();
    EXPECT_EQ(win.line_table().proxy()->rowCount(), shown) << chip;
    // Returns to the start view before the next pair, so that each chip is read and pressed from
    // the same state and not from the filter the last one left.
    win.line_table().chip_btns().at(QStringLiteral("all"))->click();
    win.line_table().set_progress_filter(QStringLiteral("notdone"));
  }
  EXPECT_EQ(win.statement_view().c_matched()->v->text(), QStringLiteral("2"));
  EXPECT_EQ(win.statement_view().c_matched()->s->text(),
            QStringLiteral("1 already reconciled, 1 bank date(s) to set"));
  // The month's two lines to look at and the placeholder, which is work for the user too.
  EXPECT_EQ(win.statement_view().c_needs()->v->text(), QStringLiteral("3"));
  EXPECT_EQ(win.statement_view().c_needs()->s->text(),
            QStringLiteral("1 amount(s) to check, 1 probable match(es), 1 missing line(s) to add"));
  EXPECT_EQ(win.statement_view().c_ready()->s->text(),
            QStringLiteral("new vouchers worth ₹23,000.00, 1 more need a ledger"));
}

// Pages left unread are work the reading's confidence does not speak of.
TEST_F(StatementViewTest, ConfidenceIsOfTheLinesReadWhilePagesWereNotRead) {
  auto& win = w();
  auto s = session(month_rows());
  // With no issue in the list, 100% stands unqualified. The text gains "of the lines read" once a
  // page is known to be missing, since the confidence says nothing about lines that were not
  // taken.
  s->statement.quality = {{"lines", 6}, {"review", 0}, {"confidence", 100}};
  show(win, s);
  EXPECT_TRUE(win.statement_view().qline()->text().contains(QStringLiteral("confidence 100%")));
  EXPECT_FALSE(win.statement_view().qline()->text().contains(QStringLiteral("lines read")));

  // The "page" kind marks this as a page that gave no line; the last number is the page. Elsewhere
  // in these tests issues without that kind are counted as validation notes.
  s->statement.issues.push_back({QStringLiteral("page"), QStringLiteral("warning"),
                                 QStringLiteral("page 2 prints text but gave no line"), 0, 2});
  // The statement was changed in place, so the line has to be built again; calling its builder
  // directly leaves the rest of the page alone.
  win.statement_view()._quality_line(s->statement);
  const QString text = win.statement_view().qline()->text();
  EXPECT_TRUE(text.contains(QStringLiteral("1 page not read"))) << text;
  EXPECT_TRUE(text.contains(QStringLiteral("confidence 100% of the lines read"))) << text;
  // "0 to review" may still be there, but not in the green that would read as a clean result.
  EXPECT_FALSE(text.contains(QStringLiteral("color:") + app::theme::CREDIT + QStringLiteral("'>0 to review"))) << text;

  // The dialog builds its own heading from the same statement and has to qualify the confidence in
  // the same words as the page. Its error and warning counts come from the quality figures, which
  // hold neither, so the pushed page warning still leaves "0 warnings".
  app::review::IssuesDialog dialog(s->statement);
  const auto labels = dialog.findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  EXPECT_EQ(labels.front()->text(), QStringLiteral("6 lines \u00b7 0 to review \u00b7 confidence 100% of the lines read "
                                                   "\u00b7 1 page not read \u00b7 0 errors, 0 warnings"));
}

TEST_F(StatementViewTest, DeletedLinesAreNotOfferedForPosting) {
  auto& win = w();
  auto s = session(month_rows());
  show(win, s);
  win.line_table().model()->deleted.insert(4);  // the ready rent line
  // The model's set was changed directly, so the figures, the button and the footer hold the old
  // counts until this call.
  win.statement_view().update_counts();
  EXPECT_EQ(win.statement_view().c_ready()->v->text(), QStringLiteral("1"));
  EXPECT_EQ(win.statement_view().b_post()->text(), QStringLiteral("Post to Tally (1)"));
  EXPECT_TRUE(win.line_table().foot()->text().contains(QStringLiteral("Deleted 1")));
}

// The difference is the books' balance less the expected one, so 750.00 against 1000.00 shows as
// -₹250.00. The verdict uses the exact value and not the rounded one: 1000.009 and 1000.01 both
// display ₹0.01, but 0.009 is below a cent and tallied, while 0.01 is not.
TEST_F(StatementViewTest, BooksDifferenceIsTalliedOnlyBelowOneCent) {
  auto& win = w();
  struct Case {
    const char* before;
    QString value;
    QString sub;
  };
  for (const auto& c : {Case{"1000.01", "₹0.01", "Not tallied - see Review"}, Case{"1000.009", "₹0.01", "✓ Tallied"},
                        Case{"1000.00", "₹0.00", "✓ Tallied"}, Case{"750.00", "-₹250.00", "Not tallied - see Review"}}) {
    auto s = session(month_rows());
    s->recon->book_balance_expected = dec("1000.00");
    s->meta.book_balance_before = dec(c.before);
    // Shown afresh for each case because the balances sit in the session, which is new each time
    // round.
    show(win, s);
    auto* diff = win.statement_view().c_diff();
    EXPECT_EQ(diff->v->text(), c.value) << c.before;
    EXPECT_EQ(diff->s->text(), c.sub) << c.before;
  }
}

// The compact figure says what it stands for where it is shown.
TEST_F(StatementViewTest, TheDifferenceFigureSaysWhatItIs) {
  auto& win = w();
  auto s = session(month_rows());
  show(win, s);
  // The tooltip dates the comparison at the last line of the statement, so the expected text is
  // taken from the fixture's rows instead of being fixed here.
  const QString end = s->statement.txns.back()->date.toString(QStringLiteral("dd-MM-yyyy"));
  auto* diff = win.statement_view().c_diff();
  EXPECT_TRUE(diff->toolTip().startsWith("How far Tally's books are from the statement at the statement's end - "
                                         "shown after matching with Tally."))
      << diff->toolTip().toStdString();
  // The books show 58,120.00 where 58,650.00 is expected. The tooltip gives the gap as a plain
  // 530.00, as the two balances beside it already tell which one is lower.
  s->recon->book_balance_expected = dec("58650.00");
  s->meta.book_balance_before = dec("58120.00");
  show(win, s);
  EXPECT_EQ(diff->toolTip(), "Tally's books and the statement differ by ₹530.00 at the statement's end (" + end +
                                 "): the books show ₹58,120.00, and by the statement, with the lines still to post "
                                 "and the entries the bank has not shown yet, they should show ₹58,650.00. The whole "
                                 "bank reconciliation shows in a taller window and in the statement's details.");
  // With equal balances the wording changes to agreement, which an amount of zero in the first
  // sentence would not say clearly.
  s->meta.book_balance_before = dec("58650.00");
  show(win, s);
  EXPECT_TRUE(
      diff->toolTip().startsWith("Tally's books and the statement agree at the statement's end (" + end + ")."));
}

// The banner over books that hold nothing tells what to check, not where the raw reply was saved.
TEST_F(StatementViewTest, TheEmptyBooksBannerLeavesTheReplyFileToTheNotes) {
  auto& win = w();
  auto s = session(month_rows());
  s->blocked = true;
  const QString problem = QStringLiteral("Tally returned no vouchers for 01-04-2024 to 30-04-2024. Check that the "
                                         "company is open and has entries in this period (raw reply saved as "
                                         "tally_raw_*.xml in the output folder).");
  // The remark in brackets is cut from the banner along with the space before it, so "in this
  // period." runs on cleanly into the next sentence. The notes keep the text whole, which leaves
  // the file name where support can still find it.
  s->problems = {problem};
  show(win, s);
  const QString banner = win.statement_view().banner_text()->text();
  EXPECT_TRUE(banner.contains("Check that the company is open and has entries in this period. If the books"))
      << banner.toStdString();
  EXPECT_FALSE(banner.contains("tally_raw")) << banner.toStdString();
  EXPECT_TRUE(win.statement_view().notes().contains(problem));
}

// Where the lines would be, a statement of which no line was read says why.
TEST_F(StatementViewTest, AStatementWithNoLinesSaysWhyWhereItsLinesWouldBe) {
  auto& win = w();
  auto s = session({});
  // Two warnings, of which just the second explains why there are no lines. The first, about OCR
  // confidence, must not appear in the box.
  s->statement.warnings = {QStringLiteral("Page 2: OCR confidence 61%"),
                           QStringLiteral("Found the transactions table header, but no line under it starts with a "
                                          "date Korvane can read, so no transactions were taken.")};
  show(win, s);
  ASSERT_FALSE(win.line_table().no_rows()->isHidden());
  EXPECT_EQ(win.line_table().no_rows_text()->text(),
            "No lines were read from this statement.\nFound the transactions table header, but no line under it starts "
            "with a date Korvane can read, so no transactions were taken.");
  // The same box also serves filters that hide every line; its button clears them and would do
  // nothing on a statement that has no lines.
  EXPECT_TRUE(win.line_table().no_rows()->findChild<QPushButton*>()->isHidden()) << "no filter to clear";
  // A statement with lines shows them, and the box only when filters hide them all.
  show(win, session(month_rows()));
  EXPECT_TRUE(win.line_table().no_rows()->isHidden());
}

TEST_F(StatementViewTest, EverythingInTallyReadsAllPosted) {
  auto& win = w();
  auto rows = month_rows();
  auto s = session({rows[0]});
  // Changed on the session's own match, so the one line is fully dealt with and leaves nothing to
  // post or to look at.
  s->recon->matches[0].status = rc::ALREADY_RECONCILED;
  show(win, s);
  EXPECT_EQ(win.statement_view().b_post()->text(), QStringLiteral("All posted ✓"));
  // With nothing to post the button turns into a statement of the result, so it must not react to
  // a press.
  EXPECT_FALSE(win.statement_view().b_post()->isEnabled());
  QStringList states;
  for (const auto& st : win.statement_view().steps()->state) states << st;
  EXPECT_EQ(states, (QStringList{"done", "done", "done", "done"}));
}

// Walks one session through better and worse states. The changes add up from step to step, and
// after each one just the builders named are called, so their order matters to what the pill
// shows.
TEST_F(StatementViewTest, BalanceAndQualityLines) {
  auto& win = w();
  auto s = session(month_rows());
  s->statement.opening_balance = dec("10000.00");
  // A printed closing is what allows the words "matches closing balance" and the green pill; a
  // calculated one that agrees is worded differently.
  s->statement.printed.closing = dec("10000.00");
  s->statement.quality = {{"confidence", 97}};
  show(win, s);
  const QString b = win.statement_view().bline()->text();
  EXPECT_TRUE(b.startsWith(QStringLiteral("Opening <b>₹10,000.00</b> &nbsp;+&nbsp; In <b")));
  EXPECT_TRUE(b.contains(QStringLiteral(" &nbsp;−&nbsp; Out <b")));
  EXPECT_TRUE(b.endsWith(QStringLiteral("'>✓ matches closing balance ₹10,000.00</b>")));
  EXPECT_EQ(win.statement_view().qline()->text(),
            QStringLiteral("Read by <b style='color:") + app::theme::TEXT_2 +
                "'>PDF text</b> &nbsp;·&nbsp; 6 lines &nbsp;·&nbsp; <span style='color:" + app::theme::CREDIT +
                "'>0 to review</span> &nbsp;·&nbsp; confidence 97% &nbsp;·&nbsp; <span style='color:" +
                app::theme::CREDIT + "'>all checks passed</span>");
  EXPECT_EQ(win.statement_view().status_pill()->text(),
            QStringLiteral("✓  Closing balance ₹10,000.00 matched   ·  Details"));

  // Lines the reading left to review: counted from the lines, and nothing
  // says every check passed while they wait.
  s->statement.txns[1]->status = QStringLiteral("review");
  s->statement.txns[3]->status = QStringLiteral("review");
  win.statement_view()._quality_line(s->statement);
  EXPECT_EQ(win.statement_view().qline()->text(),
            QStringLiteral("Read by <b style='color:") + app::theme::TEXT_2 +
                "'>PDF text</b> &nbsp;·&nbsp; 6 lines &nbsp;·&nbsp; <span style='color:" + app::theme::AMBER +
                "'>2 to review</span> &nbsp;·&nbsp; confidence 97%");

  // A line whose running balance did not check: named as the "Lines read"
  // figure names it.
  s->statement.txns[2]->balance_ok = false;
  win.statement_view()._status_pill(s->statement);
  EXPECT_EQ(win.statement_view().status_pill()->text(),
            QStringLiteral("⚠  Balance check failed on 1 line(s)   ·  Details"));

  // A closing that differs, in the short pill.
  s->statement.printed.closing.reset();
  s->statement.txns.back()->balance = dec("9750.00");
  // The "short" property is set by hand to get the narrow form. The pill then keeps just its mark
  // and "Details", and the full sentence has to be found in the tooltip.
  win.statement_view().status_pill()->setProperty("short", true);
  win.statement_view()._quality_line(s->statement);
  win.statement_view()._status_pill(s->statement);
  EXPECT_TRUE(win.statement_view().bline()->text().endsWith(
      QStringLiteral(";font-weight:700'>✗ closing in statement ₹9,750.00 - differs by "
                     "-₹250.00</a>")));
  EXPECT_EQ(win.statement_view().status_pill()->text(), QStringLiteral("✗  Details"));
  EXPECT_EQ(win.statement_view().status_pill()->toolTip(),
            QStringLiteral("Closing balance differs by -₹250.00 - check - click for details"));
  EXPECT_TRUE(win.statement_view().status_pill()->styleSheet().startsWith(
      QStringLiteral("QPushButton#StatusPill { color: ") + app::theme::DEBIT));
}

// Only a figure the statement prints can back a green verdict: lines that
// add up to their own last balance may still miss lines after it.
TEST_F(StatementViewTest, BalancePillIsGreenOnlyOnAPrintedFigure) {
  // The fixture prints no closing and no totals, so the lines agree merely with their own last
  // balance. The cases that follow change one printed figure at a time.
  auto& win = w();
  auto s = session(month_rows());
  s->statement.opening_balance = dec("10000.00");
  show(win, s);
  EXPECT_TRUE(win.statement_view().bline()->text().endsWith(
      QStringLiteral("'>adds up to the last line's balance ₹10,000.00 - no closing "
                     "balance printed, check the totals against the PDF</span>")));
  // The opening is the statement's own: only the closing is not printed.
  EXPECT_EQ(win.statement_view().status_pill()->text(),
            QStringLiteral("⚠  Closing balance not printed - check totals   ·  Details"));

  // Printed totals that agree back it as a printed closing does.
  s->statement.printed.debits = s->statement.total_debit();
  s->statement.printed.credits = s->statement.total_credit();
  win.statement_view()._quality_line(s->statement);
  win.statement_view()._status_pill(s->statement);
  EXPECT_EQ(win.statement_view().status_pill()->text(),
            QStringLiteral("✓  Closing balance ₹10,000.00 matched   ·  Details"));
  // A credit total off by 1.00 is enough to lose the backing. The pill falls back to the words for
  // a closing that is not printed.
  s->statement.printed.credits = s->statement.total_credit() + dec("1.00");
  win.statement_view()._quality_line(s->statement);
  win.statement_view()._status_pill(s->statement);
  EXPECT_EQ(win.statement_view().status_pill()->text(),
            QStringLiteral("⚠  Closing balance not printed - check totals   ·  Details"));
  // Worked back from the first line, the opening is no more printed than the closing.
  s->statement.opening_balance.reset();
  s->statement.printed.credits.reset();
  win.statement_view()._quality_line(s->statement);
  win.statement_view()._status_pill(s->statement);
  EXPECT_EQ(win.statement_view().status_pill()->text(),
            QStringLiteral("⚠  Opening / closing not printed - check totals   ·  Details"));
  s->statement.opening_balance = dec("10000.00");

  // A page named as giving no line holds the pill back too.
  s->statement.printed.closing = dec("10000.00");
  s->statement.issues.push_back({"page", "warning", "page 3: no lines read (check this page)", 0, 3});
  win.statement_view()._quality_line(s->statement);
  win.statement_view()._status_pill(s->statement);
  EXPECT_EQ(win.statement_view().status_pill()->text(), QStringLiteral("⚠  1 page not read - check   ·  Details"));
  EXPECT_TRUE(win.statement_view().qline()->text().contains(QStringLiteral(";font-weight:600'>1 page not read</a>")));
}

// A spreadsheet prints no page: its balances are not in the file, and the
// totals are checked against the bank's statement.
TEST_F(StatementViewTest, ASpreadsheetsMissingBalancesAreNotInTheFile) {
  auto& win = w();
  auto s = session(month_rows());
  // The wording follows the statement's own file name. The header's source kind is set through the
  // session's pdf in the tests above, so the two fields have to be set separately.
  s->statement.file = QStringLiteral("/data/april.csv");
  s->statement.opening_balance = dec("10000.00");
  show(win, s);
  EXPECT_TRUE(win.statement_view().bline()->text().endsWith(
      QStringLiteral("'>adds up to the last line's balance ₹10,000.00 - no closing balance in the file, check the "
                     "totals against the bank's statement</span>")));
  // The sheet's opening balance row is in the file; its closing is not.
  EXPECT_EQ(win.statement_view().status_pill()->text(),
            QStringLiteral("⚠  Closing balance not in the file - check totals   ·  Details"));
  // Without the opening row neither balance is in the file, and the pill must name both, as it
  // does for a PDF.
  s->statement.opening_balance.reset();
  show(win, s);
  EXPECT_EQ(win.statement_view().status_pill()->text(),
            QStringLiteral("⚠  Opening / closing not in the file - check totals   ·  Details"));
}

// "UNKNOWN" is the reader's own word for a bank it could not name.
TEST_F(StatementViewTest, AnUnnamedBankShowsTheAccountAlone) {
  // "UNKNOWN" and an empty name have to give the same header. With no account either, the first
  // part disappears altogether, and no empty part or stray separator may stay in front of the
  // period.
  const struct {
    QString bank;
    QString account;
    QString first_part;  // empty: the header starts with the period
  } cases[] = {{"UNKNOWN", "XX-5678", "a/c ••••5678"}, {"", "5678", "a/c ••••5678"}, {"UNKNOWN", "", ""}};
  for (const auto& c : cases) {
    auto s = session(month_rows());
    s->statement.bank = c.bank;
    s->statement.account_no = c.account;
    w().statement_view()._header_meta(*s);
    const QString first = w().statement_view().meta()->text().split(QStringLiteral(" &nbsp;&nbsp;|&nbsp;&nbsp; ")).front();
    EXPECT_FALSE(first.contains("UNKNOWN")) << first.toStdString();
    EXPECT_EQ(first, c.first_part.isEmpty() ? QStringLiteral("02 Apr 2024 to 28 Apr 2024") : c.first_part)
        << c.bank.toStdString();
  }
}

TEST_F(StatementViewTest, QualityLineLinksMissingLinesAndNotes) {
  auto& win = w();
  auto rows = month_rows();
  // A placeholder with a debit of 1,500.00 in a month that already adds up without it. It serves
  // both the link for missing lines and the differing closing checked further down.
  rows.insert(rows.begin() + 2, row(gap(200003, QDate(2024, 4, 8), "1500.00", "0"), rc::NEW_VOUCHER));
  auto s = session(rows);
  // Blank issues have no "page" kind, so they are counted as validation notes and do not turn the
  // pill into one about unread pages.
  s->statement.issues.resize(3);
  // The name of the reader is taken from the lines, so marking the first as "sheet" is enough to
  // change both "Read by" and the words about missing lines.
  s->statement.txns.front()->source = QStringLiteral("sheet");
  show(win, s);
  const QStringList pieces = win.statement_view().qline()->text().split(QStringLiteral(" &nbsp;·&nbsp; "));
  // The checks below index into the pieces, so a wrong number of them has to stop the test before
  // it reads past the end.
  ASSERT_EQ(pieces.size(), 6);
  EXPECT_TRUE(pieces[0].contains(QStringLiteral("Excel / CSV (exact)")));
  // The placeholder of the missing line is no line read: the figure's count.
  EXPECT_EQ(pieces[1], QStringLiteral("6 lines"));
  EXPECT_EQ(win.statement_view().c_total()->v->text(), QStringLiteral("6"));
  EXPECT_EQ(pieces[2], QStringLiteral("<a href='missing' style='color:") + app::theme::DEBIT +
                           ";font-weight:600'>1 missing line (₹1,500.00) - add them</a>");
  EXPECT_TRUE(pieces[5].endsWith(QStringLiteral("'>3 validation notes</a>")));
  // The placeholder takes another 1,500.00 out, so the calculated closing falls below the last
  // balance by that amount and the difference is positive.
  EXPECT_EQ(win.statement_view().status_pill()->text(),
            QStringLiteral("✗  Closing balance differs by ₹1,500.00 - check   ·  Details"));
  // A spreadsheet's lines are not called PDF lines.
  EXPECT_EQ(win.statement_view().c_total()->s->text(),
            QStringLiteral("1 more line(s) missing from the file - add them"));
}

// With no lines there is nothing to add up or to rate, so both text lines are empty instead of
// showing zeros, and the pill says so in words. The button is disabled at a count of 0.
TEST_F(StatementViewTest, EmptyStatementLines) {
  auto& win = w();
  show(win, session({}));
  EXPECT_TRUE(win.statement_view().bline()->text().isEmpty());
  EXPECT_TRUE(win.statement_view().qline()->text().isEmpty());
  EXPECT_EQ(win.statement_view().status_pill()->text(), QStringLiteral("No lines read   ·  Details"));
  EXPECT_EQ(win.statement_view().b_post()->text(), QStringLiteral("Post to Tally (0)"));
  EXPECT_FALSE(win.statement_view().b_post()->isEnabled());
}

TEST_F(StatementViewTest, StepsFollowTheWork) {
  auto& win = w();
  // Called before a session exists: the bar has to cope with having no statement and point at the
  // first step.
  win.statement_view()._update_steps();
  EXPECT_EQ(win.statement_view().steps()->state, (QStringList{"now", "todo", "todo", "todo"}));

  auto s = session(month_rows());
  // Preview only means that the lines were read but not matched with Tally, so the second step is
  // the current one and says what is needed to go on.
  s->preview_only = true;
  show(win, s);
  EXPECT_EQ(win.statement_view().steps()->state, (QStringList{"done", "now", "todo", "todo"}));
  EXPECT_TRUE(win.statement_view().steps()->items[1]->text().contains(QStringLiteral("choose the bank ledger")));

  s = session(month_rows());
  show(win, s);
  // The third step is current while its 2 lines wait for a look, yet the fourth already tells that
  // 2 are ready: its count does not depend on the steps before it being done.
  EXPECT_EQ(win.statement_view().steps()->state, (QStringList{"done", "done", "now", "todo"}));
  EXPECT_TRUE(win.statement_view().steps()->items[2]->text().contains(QStringLiteral("2 left")));
  EXPECT_TRUE(win.statement_view().steps()->items[3]->text().contains(QStringLiteral("2 ready")));
  // Deletes one of the two ready lines; update_counts has to refresh the steps bar as well as the
  // figures.
  win.line_table().model()->deleted.insert(4);
  win.statement_view().update_counts();
  EXPECT_TRUE(win.statement_view().steps()->items[3]->text().contains(QStringLiteral("1 ready")));
}

// A statement of one line counts it in the singular wherever the count shows:
// the reading line, the first step and the validation's heading.
TEST_F(StatementViewTest, OneLineIsCountedInTheSingular) {
  auto& win = w();
  // The first row alone. The error count set next gives the dialog's heading a second noun to
  // check, with 0 warnings beside it to show that zero takes the plural.
  auto s = session({month_rows().front()});
  s->statement.quality["errors"] = 1;
  show(win, s);
  const QStringList pieces = win.statement_view().qline()->text().split(QStringLiteral(" &nbsp;·&nbsp; "));
  ASSERT_GE(pieces.size(), 2);
  EXPECT_EQ(pieces[1], QStringLiteral("1 line"));
  const QString step = win.statement_view().steps()->items[0]->text();
  // The word boundaries are needed: a plain search for "1 line" would also be found in "1 lines"
  // and in "11 line".
  EXPECT_TRUE(step.contains(QRegularExpression(QStringLiteral("\\b1 line\\b")))) << step;
  app::review::IssuesDialog dialog(s->statement);
  EXPECT_TRUE(dialog.findChildren<QLabel*>().front()->text().startsWith(QStringLiteral("1 line \u00b7 ")));
  EXPECT_TRUE(dialog.findChildren<QLabel*>().front()->text().endsWith(QStringLiteral("1 error, 0 warnings")));
}

TEST_F(StatementViewTest, FiltersThatHideEverythingAreNamedAsTyped) {
  auto& win = w();
  show(win, session(month_rows()));
  // Sets three filters that have no line in common, so the box appears and its text has to name
  // them all, joined by plus signs.
  win.line_table().chip_btns().at(QStringLiteral("attention"))->click();
  win.line_table().set_dir_filter(QStringLiteral("out"));
  win.line_table().search()->setText(QStringLiteral("<img src=x>"));
  EXPECT_FALSE(win.line_table().no_rows()->isHidden());
  // The search text is repeated just as typed. As plain text the label shows the tag as
  // characters; with its format left to guess, Qt could take it for markup.
  EXPECT_EQ(win.line_table().no_rows_text()->textFormat(), Qt::PlainText);
  // The chip's "base" property is its caption without the count, which is why the expected text is
  // built from it and not from the button's text.
  EXPECT_EQ(win.line_table().no_rows_text()->text(),
            QStringLiteral("No lines match '") + win.line_table().chip_btns().at(QStringLiteral("attention"))->property("base").toString() +
                "' + money out only + search '<img src=x>'.");

  // Clearing goes back to the view a statement opens with, so the progress filter returns to
  // "notdone" and not to "any".
  win.line_table().clear_filters();
  EXPECT_EQ(win.line_table().proxy()->status, QStringLiteral("all"));
  EXPECT_EQ(win.line_table().proxy()->dir, QStringLiteral("all"));
  EXPECT_TRUE(win.line_table().proxy()->text.isEmpty());
  EXPECT_EQ(win.line_table().proxy()->prog, QStringLiteral("notdone"));
}

TEST_F(StatementViewTest, GoingToALineShowsItOrSaysWhyNot) {
  auto& win = w();
  show(win, session(month_rows()));
  win.statement_view().goto_line(4);
  const auto picked = win.line_table().table()->selectionModel()->selectedRows();
  ASSERT_EQ(picked.size(), 1);
  EXPECT_EQ(win.line_table().proxy()->mapToSource(picked[0]).row(), 3);

  // A line already in Tally, hidden by the start view, is shown all the same.
  win.statement_view().goto_line(1);
  // The filter was widened just as far as needed to reach the line; selecting it behind the filter
  // would have shown nothing.
  EXPECT_EQ(win.line_table().proxy()->prog, QStringLiteral("any"));
  const auto done = win.line_table().table()->selectionModel()->selectedRows();
  ASSERT_EQ(done.size(), 1);
  EXPECT_EQ(win.line_table().proxy()->mapToSource(done[0]).row(), 0);

  win.statement_view().goto_line(99);
  EXPECT_EQ(toast_text(), QStringLiteral("That line is not in the register."));
  win.line_table().model()->deleted.insert(2);
  win.statement_view().goto_line(2);
  EXPECT_EQ(toast_text(), QStringLiteral("That line was deleted from the list - show the deleted lines to see it."));
}

TEST_F(StatementViewTest, DetailsRepeatTheHeaderLinesAndForwardTheirLinks) {
  auto& win = w();
  auto rows = month_rows();
  rows.insert(rows.begin() + 2, row(gap(200003, QDate(2024, 4, 8), "1500.00", "0"), rc::NEW_VOUCHER));
  show(win, session(rows));
  QString clicked;
  // Listens on the page's own label. A link pressed in the dialog has to come out here, so the one
  // handler on the page serves both places.
  QObject::connect(win.statement_view().qline(), &QLabel::linkActivated, [&](const QString& link) { clicked = link; });
  // The function is queued and then run with the dialog while show_details is still inside its
  // call; the value it returns stands in for the user's answer.
  prompts.then([](QDialog* d) {
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Statement details"));
    const auto labels = d->findChildren<QLabel*>();
    // Finds the dialog's copy of the quality line by its link and emits the signal a click would
    // emit, so no mouse position is needed.
    for (QLabel* l : labels)
      if (l->text().contains(QStringLiteral("href='missing'")) && l->text().contains(QStringLiteral("add them")))
        emit l->linkActivated(QStringLiteral("missing"));
    return d->result();
  });
  win.statement_view().show_details();
  EXPECT_EQ(clicked, QStringLiteral("missing"));
}

// The details give one count of the lines done, the progress line's as it is
// now: the note that the statement was opened before keeps the count it had
// on opening out of the header.
TEST_F(StatementViewTest, DetailsGiveOneCountOfTheLinesDone) {
  auto& win = w();
  show(win, session(month_rows()));
  // Makes the statement look as if it had been opened before, so that _announce_open writes a flag
  // with a date and the count of lines done at that moment.
  win.opening().open_info() = {{"new", false}, {"when", "01-06-2024 09:30"}};
  win.statement_view()._announce_open();
  const app::rows::Done before = win.line_table().model()->done();
  // Makes sure that the old count really is in the flag; without it the check at the end would
  // pass for want of anything to leave out.
  ASSERT_TRUE(win.statement_view().open_flag().first.contains(
      QStringLiteral("%1 of %2 done").arg(before.done).arg(before.lines)));

  // Work done since: one more line is posted.
  const auto keys = zel::models::line_keys(win.document().session()->statement);
  // Marks the first line still to be posted, with or without a ledger, as posted by entering its
  // key and a time. The break keeps it to a single line, so the new count is the old one plus 1.
  for (const auto& m : win.line_table().model()->matches())
    if (win.line_table().model()->progress(m) == u"unmapped" || win.line_table().model()->progress(m) == u"mapped") {
      win.line_table().model()->posted_keys.insert(keys.value(m.txn.get()), QStringLiteral("01-06-2024 10:00"));
      break;
    }
  win.statement_view().update_counts();
  const app::rows::Done now = win.line_table().model()->done();
  // If no line had qualified in the loop, both counts would be the same and the dialog could show
  // the old one unnoticed.
  ASSERT_EQ(now.done, before.done + 1);

  QStringList counts;
  prompts.then([&](QDialog* d) {
    static const QRegularExpression done(QStringLiteral("\\d+ of \\d+ done"));
    for (QLabel* l : d->findChildren<QLabel*>()) {
      // Turned into plain text first, as tags inside the label could split a count and hide it
      // from the pattern.
      const QString text = QTextDocumentFragment::fromHtml(l->text()).toPlainText();
      for (auto it = done.globalMatch(text); it.hasNext();) counts << it.next().captured(0);
    }
    return d->result();
  });
  win.statement_view().show_details();
  // Comparing the whole list checks two things at once: the count is the current one, and it
  // appears a single time over all the labels of the dialog.
  EXPECT_EQ(counts, QStringList{QStringLiteral("%1 of %2 done").arg(now.done).arg(now.lines)});
  EXPECT_TRUE(win.statement_view().meta()->text().contains(QStringLiteral("Opened before on 01-06-2024 09:30")));
}

// The details hold the bank reconciliation with its difference, which a short
// window shows only as a figure.
TEST_F(StatementViewTest, DetailsShowTheReconciliationWithItsDifference) {
  auto& win = w();
  auto s = session(month_rows());
  s->statement.closing_balance = dec("58650.00");
  // The expected balance equals the closing here, so the difference is the books' 58,120.00 less
  // 58,650.00 = -530.00. It keeps its sign in the details, while the tooltip of the figure gives
  // it without one.
  s->recon->book_balance_expected = dec("58650.00");
  s->meta.book_balance_before = dec("58120.00");
  show(win, s);
  QString shown;
  prompts.then([&](QDialog* d) {
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->text().contains(QStringLiteral("Bank reconciliation"))) shown = QTextDocumentFragment::fromHtml(l->text()).toPlainText();
    return d->result();
  });
  win.statement_view().show_details();
  // The text is simplified first, so line breaks and runs of spaces from the markup do not matter
  // to the search for each part.
  for (const char* part : {"bank closing balance ₹58,650.00", "books should show ₹58,650.00",
                           "books show in Tally ₹58,120.00", "difference -₹530.00 (not tallied)"})
    EXPECT_TRUE(shown.simplified().contains(QString::fromUtf8(part))) << shown.toStdString();
}

// The details as the screen shows them: each line as tall as its wrapped
// words and the dialog as tall as its lines, no blank bands between them.
TEST_F(StatementViewTest, TheDetailsHoldTheirLinesWithoutBlankBands) {
  auto& win = w();
  auto rows = month_rows();
  // The placeholder brings in the link for missing lines and the balances below bring in the
  // reconciliation, which gives the dialog long lines to wrap.
  rows.insert(rows.begin() + 2, row(gap(200003, QDate(2024, 4, 8), "1500.00", "0"), rc::NEW_VOUCHER));
  auto s = session(rows);
  s->statement.closing_balance = dec("58650.00");
  s->recon->book_balance_expected = dec("58650.00");
  s->meta.book_balance_before = dec("58120.00");
  show(win, s);
  prompts.then([](QDialog* d) {
    // Sizes are real only after the dialog has been fitted, shown and laid out; processEvents lets
    // that happen before anything is measured.
    app::services::fit_to_screen(d);
    d->show();
    QApplication::processEvents();
    // The extra pixel allows for rounding. More height than the layout needs at this width would
    // be spread between the lines as blank bands.
    EXPECT_LE(d->height(), d->heightForWidth(d->width()) + 1);
    for (const QLabel* label : d->findChildren<QLabel*>()) {
      // A label that wraps needs a height that depends on its present width; one that does not
      // wrap has no such value and is measured by its size hint.
      const int needed = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
      EXPECT_LE(label->height(), needed + 1) << label->text().left(60).toStdString();
    }
    // Ends the queued step with a definite result, and the explicit int is the return type for the
    // dialog's code.
    return int(QDialog::Accepted);
  });
  win.statement_view().show_details();
}

}  // namespace
