/*
 * Exercises the source strip, the correction and add-line dialogs, the issues dialog and the
 * amount and previous-balance helpers behind them, through the texts and button states a user
 * would see. Most dialogs are built directly on a small hand-made line, given text or key presses,
 * and read back through their accessors. The functions that open a dialog and wait for its answer
 * run instead under ScriptedPrompts, whose handler receives the dialog and returns its result.
 * Tests that use the fixture start from the light theme and an empty settings folder, because
 * window sizes are remembered from one dialog to the next.
 */
#include <QApplication>
#include <QScrollArea>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/main/app_object.h"
#include "app/review/add_line_dialog.h"
#include "app/review/correct_dialog.h"
#include "app/review/issues_dialog.h"
#include "app/review/source_strip.h"
#include "app/services/screen_room.h"
#include "app/theme/theme.h"
#include "tests/app/rows_fixtures.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/scripted_prompts.h"

using namespace app::review;
using rows_fixtures::dec;
using Txn = std::shared_ptr<zel::models::StatementTxn>;

namespace {

// The typographic minus stands only between the terms of a balance sum. A negative number keeps
// the plain hyphen, as in "difference -0.02", so the two signs cannot be swapped in the expected
// texts.
const QString MINUS = QStringLiteral("\u2212");

// The narration holds markup on purpose: a box or label that took it for HTML would lose the tags,
// and the tests expect them back letter for letter. A line made without a balance opens the
// correction dialog with an empty balance box, which is not the same as a balance of zero.
Txn txn(const char* debit, const char* credit, const char* balance = nullptr) {
  auto t = rows_fixtures::line(7, QDate(2024, 4, 5), QStringLiteral("NEFT <b>ACME</b>"), debit, credit, balance);
  t->page = 0;  // no page to show: these dialogs run without the view
  return t;
}

// Each test keeps its window settings in its own folder.
class ReviewDialogs : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so as a member this folder lasts exactly
  // as long as one test and is then removed with its contents.
  QTemporaryDir settings;
  void SetUp() override {
    app::theme::use(QStringLiteral("light"));
    // The path must be set before a QSettings object is made, as Qt does not move objects that
    // already exist. The clear() below then acts on this folder and not on the user's own
    // settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings(QStringLiteral("Marrowfinch"), QStringLiteral("Korvane")).clear();
  }
};

// Gives a message's words without its colour markup. The add-line tests use it because they check
// wording only, while LiveBalanceCheck compares the raw text since the colour is part of what it
// tests.
QString plain(const QLabel* l) {
  QTextDocument d;
  d.setHtml(l->text());
  return d.toPlainText();
}

}  // namespace

// The strip.

TEST_F(ReviewDialogs, StripCaptionButtonAndPlaceholder) {
  SourceStrip strip;
  EXPECT_TRUE(strip.isHidden());
  struct Case {
    const char* name;
    QString source, origin;
    int page;
    const char* how;
    const char* button;
    const char* img;
  };
  const std::vector<Case> cases = {
      {"text", "text", "pdf", 3, "PDF text", "Correct this line\u2026",
       "(the printed row is not available for this line)"},
      {"sheet", "sheet", "pdf", 12, "sheet", "Correct this line\u2026",
       "Row 12 of the Excel / CSV file (values read exactly, no OCR)"},
      {"gap", "gap", "gap", 2, "not read - missing line", "Add missing line\u2026",
       "(the printed row is not available for this line)"},
      {"added", "added", "added", 0, "added by you", "Edit added line\u2026",
       "(the printed row is not available for this line)"},
  };
  for (const auto& c : cases) {
    auto t = txn("0", "100.00");
    t->source = c.source;
    t->origin = c.origin;
    t->page = c.page;
    // With an empty path and no picture there is nothing to draw, so the text placeholder must
    // show while the view and its tools stay hidden.
    strip.show_txn(t, QString(), std::nullopt);
    EXPECT_FALSE(strip.isHidden()) << c.name;
    // A spreadsheet's line has a row, not a page, and no reading confidence.
    EXPECT_EQ(strip.cap()->text(), c.source == u"sheet"
                                       ? QStringLiteral("<b>Source</b> &nbsp;row 12 of the Excel / CSV file")
                                       : QStringLiteral("<b>Source</b> &nbsp;page %1 &nbsp;\u00b7&nbsp; %2 &nbsp;\u00b7&nbsp; "
                                                        "line confidence 100% after the checks")
                                             .arg(c.page)
                                             .arg(QString::fromUtf8(c.how)))
        << c.name;
    EXPECT_EQ(strip.fix()->text(), QString::fromUtf8(c.button)) << c.name;
    EXPECT_EQ(strip.img()->text(), QString::fromUtf8(c.img)) << c.name;
    EXPECT_FALSE(strip.img()->isHidden()) << c.name;
    EXPECT_TRUE(strip.view()->isHidden()) << c.name;
    EXPECT_TRUE(strip.tools()->isHidden()) << c.name;
  }
  // A null line is how the strip is emptied: it hides and also lets go of the line it held, so
  // that nothing later acts on a line no longer selected.
  strip.show_txn(nullptr, QString(), std::nullopt);
  EXPECT_TRUE(strip.isHidden());
  EXPECT_FALSE(strip.txn());
}

// The caption rounds the OCR figure (71.6 becomes 72%), escapes the issue text ("<off>" becomes
// "&lt;off&gt;") and names just the first two issues, so "third" must not appear. The colour
// depends on the line's status and not on the issues, which are the same in both rounds.
TEST_F(ReviewDialogs, StripShowsTwoIssuesInTheStatusColour) {
  SourceStrip strip;
  auto t = txn("10.00", "0");
  t->source = QStringLiteral("ocr");
  t->ocr_conf = 71.6;
  t->confidence = 55;
  t->issues = {QStringLiteral("balance <off>"), QStringLiteral("OCR unsure"), QStringLiteral("third")};
  for (const char* status : {"review", "ok"}) {
    t->status = QString::fromLatin1(status);
    strip.show_txn(t, QString(), std::nullopt);
    const QString colour = t->status == "review" ? app::theme::DEBIT : app::theme::AMBER;
    EXPECT_EQ(strip.cap()->text(),
              QStringLiteral("<b>Source</b> &nbsp;page 0 &nbsp;\u00b7&nbsp; scanned - OCR read its words 72% sure "
                             "&nbsp;\u00b7&nbsp; line confidence 55% after the checks &nbsp;&nbsp; <span "
                             "style='color:%1'>balance &lt;off&gt; \u00b7 OCR unsure</span>")
                  .arg(colour));
  }
  // The signal must carry the very same shared line that was shown, not a copy, so that a
  // correction made by the receiver reaches the statement's own line.
  QSignalSpy spy(&strip, &SourceStrip::correct);
  strip.fix()->click();
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].value<Txn>(), t);
}

// Rupee sign and grouping commas are dropped and the decimals kept as written, so "₹1,23,456.50"
// gives 123456.50. Blank text and no text both count as zero, but anything else that is not a
// number throws and never turns silently into zero.
TEST(ReviewAmount, AmountTexts) {
  EXPECT_EQ(_amt(QStringLiteral("\u20b91,23,456.50")).to_string(), "123456.50");
  for (const char* empty : {"", "   "}) EXPECT_TRUE(_amt(QString::fromLatin1(empty)).is_zero());
  EXPECT_TRUE(_amt(std::nullopt).is_zero());
  EXPECT_THROW(_amt(QStringLiteral("12,3a")), zel::ValueError);
}

// The correction dialog's live check.

TEST_F(ReviewDialogs, LiveBalanceCheck) {
  // An empty `prev` stands for a line with no earlier balance to start from, and `ok` tells
  // whether Save is enabled. The two are separate: a balance that differs is only a warning, while
  // missing, double or negative amounts block saving.
  struct Case {
    const char* name;
    std::optional<const char*> prev;
    const char *debit, *credit, *balance;
    QString colour;
    QString text;
    bool ok;
  };
  using app::theme::AMBER, app::theme::CREDIT, app::theme::DEBIT, app::theme::MUTED;
  // The sum is previous balance plus deposit minus withdrawal, here 1000 + 0 - 100 = 900. A typed
  // balance of 900.01 is 0.01 off and still agrees; 900.02 and 899.98 are 0.02 off and do not. An
  // empty balance box means there is nothing to check, yet a lone rupee sign is read as zero, so 5
  // - 5 = 0 agrees.
  const std::vector<Case> cases = {
      {"agrees", "1000.00", "100.00", "", "900.01", CREDIT,
       "\u2713 Balance agrees: 1,000.00 + 0.00 " + MINUS + " 100.00 = 900.00", true},
      {"0.02 over", "1000.00", "100.00", "", "900.02", AMBER,
       "Balance still differs: 1,000.00 + 0.00 " + MINUS +
           " 100.00 = 900.00, balance shown 900.02 (difference 0.02). You can still save; the line stays in Review.",
       true},
      {"0.02 under", "1000.00", "100.00", "", "899.98", AMBER,
       "Balance still differs: 1,000.00 + 0.00 " + MINUS +
           " 100.00 = 900.00, balance shown 899.98 (difference -0.02). You can still save; the line stays in Review.",
       true},
      // In groups of three digits, negative amounts with a leading minus.
      {"overdrawn", "-1500000.00", "250", "", "-1500250", CREDIT,
       "\u2713 Balance agrees: -1,500,000.00 + 0.00 " + MINUS + " 250.00 = -1,500,250.00", true},
      {"crores", "93438272.31", "", "1000", "93439272.31", CREDIT,
       "\u2713 Balance agrees: 93,438,272.31 + 1,000.00 " + MINUS + " 0.00 = 93,439,272.31", true},
      {"no amounts", "1000.00", "", "", "", DEBIT, "enter either a withdrawal or a deposit", false},
      {"both amounts", "1000.00", "5", "5", "", DEBIT, "enter either a withdrawal or a deposit", false},
      {"negative", "1000.00", "-5", "", "", DEBIT, "amounts cannot be negative", false},
      {"no balance typed", "1000.00", "5", "", "", MUTED, "No previous balance to check against.", true},
      {"no previous", std::nullopt, "5", "", "995", MUTED, "No previous balance to check against.", true},
      {"rupee sign balance", "5.00", "5", "", "\u20b9", CREDIT,
       "\u2713 Balance agrees: 5.00 + 0.00 " + MINUS + " 5.00 = 0.00", true},
  };
  for (const auto& c : cases) {
    std::optional<zel::Decimal> prev;
    if (c.prev) prev = dec(*c.prev);
    CorrectDialog d(txn("1.00", "0"), prev, QString(), std::nullopt, nullptr);
    // The line starts with a withdrawal of 1.00, so all three boxes are overwritten, with empty
    // text too. Otherwise the deposit case would fail as having both amounts.
    d.debit()->setText(QString::fromUtf8(c.debit));
    d.credit()->setText(QString::fromUtf8(c.credit));
    d.bal()->setText(QString::fromUtf8(c.balance));
    EXPECT_EQ(d.msg()->text(), QStringLiteral("<span style='color:%1'>%2</span>").arg(c.colour, c.text)) << c.name;
    EXPECT_EQ(d.ok()->isEnabled(), c.ok) << c.name;
  }
}

// Day and month may be a single digit, but the year needs four and the month must be a number.
// values() throws for a bad date and Save is disabled as well, so neither path can return a line
// without a real date.
TEST_F(ReviewDialogs, DateMustBeARealDate) {
  CorrectDialog d(txn("1.00", "0"), std::nullopt, QString(), std::nullopt, nullptr);
  d.date()->setText(QStringLiteral("5-4-2024"));
  EXPECT_EQ(d.values().date, QDate(2024, 4, 5));
  for (const char* bad : {"31-02-2024", "01-Apr-2024", "05-04-24", ""}) {
    d.date()->setText(QString::fromLatin1(bad));
    EXPECT_THROW(d.values(), zel::ValueError) << bad;
    EXPECT_FALSE(d.ok()->isEnabled()) << bad;
  }
}

TEST_F(ReviewDialogs, PrefillAndValuesAsRead) {
  // A zero amount is shown as an empty box because it means the other side was used, while a zero
  // balance is a real figure and is shown as 0.00. The boxes take the line's parsed values; `raw`
  // feeds only the "As read" label.
  auto t = txn("0", "2500", "0");
  // The reader's confidence in the narration was never printed.
  t->raw = nlohmann::ordered_json{
      {"date", "05/04/2024"}, {"narration", "NEFT"}, {"debit", ""}, {"credit", "2,500.00"}, {"narr_conf", 100.0}};
  CorrectDialog d(t, std::nullopt, QString(), std::nullopt, nullptr);
  EXPECT_EQ(d.windowTitle(), "Correct line of 05-04-2024 · ₹2,500.00");
  EXPECT_EQ(d.date()->text(), "05-04-2024");
  EXPECT_EQ(d.debit()->text(), "");
  EXPECT_EQ(d.credit()->text(), "2500.00");
  EXPECT_EQ(d.bal()->text(), "0.00");
  EXPECT_EQ(d.narr()->text(), "NEFT <b>ACME</b>");
  EXPECT_FALSE(d.has_view());
  EXPECT_TRUE(d.view()->isHidden());
  // The labels are searched by text, as this one has no accessor. Of the raw values only the date
  // and the credit appear: the empty debit and the narration are left out along with the
  // confidence. With nothing read at all the label ends in a dash.
  QStringList texts;
  for (auto* l : d.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("As read from the PDF: date: 05/04/2024 \u00b7 credit: 2,500.00"));

  auto bare = txn("1", "0");
  CorrectDialog e(bare, std::nullopt, QString(), std::nullopt, nullptr);
  texts.clear();
  for (auto* l : e.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("As read from the PDF: -"));
  EXPECT_EQ(e.bal()->text(), "");
}

TEST_F(ReviewDialogs, PickedWordsGoToTheLastFieldInFocus) {
  CorrectDialog d(txn("1.00", "0"), std::nullopt, QString(), std::nullopt, nullptr);
  d.show();
  d.activateWindow();
  // Until another field has had the focus, picked words go to the narration. They are added after
  // a space, or replace the text if it is selected.
  EXPECT_EQ(d.target(), d.narr());
  d._picked(QStringLiteral("MORE"));
  EXPECT_EQ(d.narr()->text(), "NEFT <b>ACME</b> MORE");
  d.narr()->selectAll();
  d._picked(QStringLiteral("ONLY"));
  EXPECT_EQ(d.narr()->text(), "ONLY");

  d.debit()->clear();  // a deposit line, so saving stays possible and the button keeps the focus
  d.credit()->setFocus();
  // The target changes when the focus does, so pending events are handled before it is read.
  QApplication::processEvents();
  ASSERT_EQ(d.target(), d.credit());
  d.ok()->setFocus();  // a push button does not change where words go
  QApplication::processEvents();
  // In an amount box a pick replaces the whole text and is cleaned first: sign, commas and the
  // trailing "Cr" go. A pick with no number in it, like the bare "Cr" that follows, must leave the
  // amount already there untouched.
  d._picked(QStringLiteral("\u20b91,23,456.78 Cr"));
  EXPECT_EQ(d.credit()->text(), "123456.78");
  d._picked(QStringLiteral("Cr"));
  EXPECT_EQ(d.credit()->text(), "123456.78");
  QApplication::processEvents();
  // The button had the focus before the picks, so the pick itself has to bring it back to the
  // field it filled, ready for typing.
  EXPECT_TRUE(d.credit()->hasFocus()) << QApplication::focusWidget()->metaObject()->className();

  d.date()->setFocus();
  QApplication::processEvents();
  d._picked(QStringLiteral("01/04/2024"));
  EXPECT_EQ(d.date()->text(), "01-04-2024");
  // A numeric date is rewritten with dashes, but one that cannot be read is put in as it stands.
  // The user sees what was picked and Save stays off until it is mended.
  d._picked(QStringLiteral("01-Apr-2024"));
  EXPECT_EQ(d.date()->text(), "01-Apr-2024");
  EXPECT_FALSE(d.ok()->isEnabled());
  d.done(QDialog::Rejected);
}

// The size is kept for the next dialog, however it closes. Without a page to
// show, the dialog is only as tall as its fields: no empty bands between them.
TEST_F(ReviewDialogs, GeometryIsSharedAndSavedHoweverItCloses) {
  int fields_high = 0;
  {
    CorrectDialog d(txn("1.00", "0"), std::nullopt, QString(), std::nullopt, nullptr);
    fields_high = d.height();
    EXPECT_EQ(d.width(), 900);
    EXPECT_GE(fields_high, d.minimumSizeHint().height());
    EXPECT_LT(fields_high, 640);
    // The dialog is both closed and finished with done(), which must leave the size just set as
    // the one remembered. The enclosing block destroys it before the next dialog opens and reads
    // that size.
    d.resize(1000, 700);
    d.close();
    d.done(QDialog::Rejected);
  }
  ScriptedPrompts prompts;
  // The second dialog is opened for adding a line, which shows that the size is shared between the
  // kinds. Only the width of 1000 carries over; the height stays below the saved 700 because no
  // page fills the space. The rejected result makes ask_added_line return nothing.
  prompts.then([&](QDialog* d) {
    EXPECT_EQ(d->width(), 1000);
    EXPECT_LT(d->height(), 700);
    EXPECT_GE(d->height(), d->minimumSizeHint().height());
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(ask_added_line(txn("1", "0"), std::nullopt, QString(), std::nullopt, nullptr, "Add a line"));
}

// On a laptop at 125 and 150 % the page gives up height to the fields: every
// field shows in the dialog's body without scrolling it.
TEST_F(ReviewDialogs, TheFieldsShowUnderThePageOnALaptop) {
  app::main::apply_theme(qApp);
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("statement.pdf"));
  fixtures::write_statement_pdf(pdf, 1, 30, true);
  const auto printed = fixtures::statement_rows(0, 30)[8];
  auto t = txn("6345.00", "0", "4912873.00");
  t->page = 1;
  // The box encloses the ninth printed row, from the date column to x = 560 and from 8 above its
  // baseline to 2 below, so the view has a real place on the page to show.
  t->bbox = zel::models::Box{fixtures::COL_DATE, printed.baseline - 8, 560, printed.baseline + 2};
  for (const double scale : {1.25, 1.5}) {
    SCOPED_TRACE(scale);
    CorrectDialog d(t, dec("4919218.00"), pdf, std::nullopt, nullptr);
    ASSERT_TRUE(d.has_view());
    // The room shrinks as the scale grows. At 1.25 the screen counts as 1092 by 582 and leaves
    // 1076 by 542; at 1.5 it counts as 910 by 485 and leaves 894 by 445.
    app::services::fit_into(&d, QSize(static_cast<int>(1366 / scale), static_cast<int>(728 / scale)) - QSize(16, 40));
    d.show();
    QApplication::processEvents();
    auto* body = d.findChild<QScrollArea*>();
    ASSERT_TRUE(body);
    for (QLineEdit* field : {d.date(), d.debit(), d.credit(), d.bal(), d.narr()}) {
      // The field's rectangle is moved into the viewport's coordinates, where lying wholly inside
      // means it can be seen without scrolling.
      const QRect at(field->mapTo(body->viewport(), QPoint(0, 0)), field->size());
      EXPECT_TRUE(body->viewport()->rect().contains(at))
          << at.y() << "+" << at.height() << " in " << body->viewport()->height();
    }
    d.done(QDialog::Rejected);
  }
}

// A line is named as the user finds it: the file's row of a spreadsheet, the
// serial number the bank printed, else its date and amount, never the
// reading's own count of the lines.
TEST_F(ReviewDialogs, TheLineIsNamedAsTheStatementNumbersIt) {
  struct Case {
    const char* name;
    QString source;
    nlohmann::ordered_json raw;
    QString title;
    QString heading;
  };
  const Case cases[] = {
      {"the bank's serial", "text", {{"serial", "12."}, {"date", "05/04/2024"}}, "Correct line 12", "Line 12 · page 0"},
      {"no serial", "text", {{"date", "05/04/2024"}}, "Correct line of 05-04-2024 · ₹1.00",
       "Line of 05-04-2024 · ₹1.00 · page 0"},
      {"a serial that is no number", "ocr", {{"serial", "l2"}}, "Correct line of 05-04-2024 · ₹1.00",
       "Line of 05-04-2024 · ₹1.00 · page 0"},
      {"a spreadsheet's row", "sheet", {{"row", 14}, {"debit", "1.00"}}, "Correct row 14", "Row 14 of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = txn("1.00", "0");
    t->source = c.source;
    t->raw = c.raw;
    const QString file = c.source == u"sheet" ? QStringLiteral("april.csv") : QString();
    CorrectDialog d(t, std::nullopt, file, std::nullopt, nullptr);
    EXPECT_EQ(d.windowTitle(), c.title);
    QStringList headings;
    for (auto* l : d.findChildren<QLabel*>())
      if (l->objectName() == u"H2") headings << l->text();
    EXPECT_EQ(headings, QStringList{c.heading});
  }
}

TEST_F(ReviewDialogs, CorrectionRunsThroughPrompts) {
  ScriptedPrompts prompts;
  prompts.then([](QDialog* d) {
    auto* c = static_cast<CorrectDialog*>(d);
    c->debit()->setText(QStringLiteral("250"));
    // Clicking the button closes the dialog through its own path, so d->result() reports what that
    // path decided. Returning Accepted directly would pass even if Save refused the line.
    c->ok()->click();
    return d->result();
  });
  const auto v = ask_correction(txn("1", "0"), dec("1000"), QString(), std::nullopt, nullptr);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->debit.to_string(), "250");
  EXPECT_EQ(v->narration, "NEFT <b>ACME</b>");
}

// The add-line dialog.

TEST_F(ReviewDialogs, GapPlaceholderDialog) {
  // The placeholder knows the amount, from the jump in the balance, but not the words. So the
  // withdrawal is filled in as 1234.50 and the narration starts empty, and that alone keeps Save
  // off.
  auto gap = rows_fixtures::gap(200001, QDate(2024, 4, 6), "1234.5", "0");
  gap->page = 0;
  AddLineDialog d(gap, dec("10000.00"), QString(), std::nullopt, nullptr);
  EXPECT_EQ(d.windowTitle(), "Add missing line");
  QStringList texts;
  for (auto* l : d.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Add missing line"));
  EXPECT_TRUE(texts.contains("The running balance shows a withdrawal of \u20b91,234.50 here that was not read. Type "
                             "its date and narration from the PDF. If two lines are missing, enter the first one - "
                             "the rest stays as a missing line."));
  EXPECT_EQ(d.debit()->text(), "1234.50");
  EXPECT_EQ(d.narr()->text(), "");
  EXPECT_EQ(d.narr()->placeholderText(), "Narration as printed");
  EXPECT_EQ(d.ref()->text(), "");
  EXPECT_EQ(d.ok()->text(), "Save line");
  // Nothing typed yet is nothing wrong yet: Save waits, without a word.
  EXPECT_EQ(plain(d.msg()), "");
  EXPECT_FALSE(d.ok()->isEnabled());
  // Key presses are used here and not setText(), because QLineEdit reports textEdited only for the
  // user's own edits. The dialog treats typing differently from text set by the program.
  QTest::keyClicks(d.narr(), "CHQ 1234");
  EXPECT_TRUE(d.ok()->isEnabled());
  d.narr()->selectAll();
  QTest::keyClick(d.narr(), Qt::Key_Backspace);
  EXPECT_EQ(plain(d.msg()), "type the narration as printed");
  EXPECT_FALSE(d.ok()->isEnabled());
}

TEST_F(ReviewDialogs, NewLineWorksItsBalanceOutUntilTheUserTypesOne) {
  auto fresh = std::make_shared<zel::models::StatementTxn>();
  fresh->date = QDate(2024, 4, 7);
  fresh->page = 3;
  fresh->origin = fresh->source = QStringLiteral("added");
  AddLineDialog d(fresh, dec("10000.00"), QString(), std::nullopt, nullptr, QStringLiteral("Add a line"));
  QStringList texts;
  for (auto* l : d.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Add a line \u00b7 page 3"));
  EXPECT_TRUE(texts.contains("Enter the line exactly as printed on the statement."));
  EXPECT_EQ(plain(d.msg()), "");

  // The balance is worked out from the previous one: 10000 - 250 = 9750. It is filled in before
  // the narration exists, so the two checks do not wait for each other.
  QTest::keyClicks(d.debit(), "250");
  EXPECT_EQ(d.bal()->text(), "9750.00");
  EXPECT_EQ(plain(d.msg()), "type the narration as printed");
  d.narr()->setText(QStringLiteral("UPI SHOP"));
  EXPECT_EQ(plain(d.msg()), "\u2713 Balance agrees: 10,000.00 + 0.00 " + MINUS + " 250.00 = 9,750.00");

  // An amount that is not a number leaves the balance alone.
  QTest::keyClicks(d.debit(), "a");
  EXPECT_EQ(d.bal()->text(), "9750.00");
  d.debit()->selectAll();
  QTest::keyClick(d.debit(), Qt::Key_Backspace);  // both amounts emptied by the user
  // With both boxes empty the sum is the previous balance itself, 10000 + 0 - 0.
  EXPECT_EQ(d.bal()->text(), "10000.00");

  // A picked amount is the program's text: no automatic balance.
  d.credit()->setFocus();
  QApplication::processEvents();
  d._picked(QStringLiteral("75"));
  EXPECT_EQ(d.bal()->text(), "10000.00");

  // One key in the balance box makes the figure the user's and ends the automatic sum for good.
  // The "1" lands after 10000.00, giving 10000.001, and the deposit typed next no longer changes
  // it.
  QTest::keyClicks(d.bal(), "1");
  EXPECT_FALSE(d.bal_auto());
  QTest::keyClicks(d.credit(), "0");
  EXPECT_EQ(d.bal()->text(), "10000.001");
  d.done(QDialog::Rejected);
}

// What Korvane put into the add-line dialog (the date of the line beside it,
// the balance it works out) is replaced by what is typed after a click in it.
TEST_F(ReviewDialogs, AClickInABoxKorvaneFilledSelectsItsText) {
  auto fresh = std::make_shared<zel::models::StatementTxn>();
  fresh->date = QDate(2024, 4, 7);
  fresh->origin = fresh->source = QStringLiteral("added");
  AddLineDialog d(fresh, dec("10000.00"), QString(), std::nullopt, nullptr, QStringLiteral("Add a line"));
  d.show();
  QTest::mouseClick(d.date(), Qt::LeftButton);
  QTest::keyClicks(d.date(), "08-04-2024");
  EXPECT_EQ(d.date()->text(), "08-04-2024");
  QTest::keyClicks(d.debit(), "250");
  ASSERT_EQ(d.bal()->text(), "9750.00");
  // Without the selection the keys would go into the middle or the end of 9750.00, and the test
  // would read a mixture of the two figures.
  QTest::mouseClick(d.bal(), Qt::LeftButton);
  QTest::keyClicks(d.bal(), "9700");
  EXPECT_EQ(d.bal()->text(), "9700");
  d.done(QDialog::Rejected);
}

// The check that appears once typing starts takes its own room: the fields
// of a dialog without the page stay in sight, none scrolled under the buttons.
TEST_F(ReviewDialogs, TheCheckNeverHidesTheFieldsOfANewLine) {
  app::main::apply_theme(qApp);
  auto fresh = std::make_shared<zel::models::StatementTxn>();
  fresh->date = QDate(2024, 4, 7);
  fresh->origin = fresh->source = QStringLiteral("added");
  AddLineDialog d(fresh, dec("10000.00"), QString(), std::nullopt, nullptr, QStringLiteral("Add a line"));
  d.show();
  QApplication::processEvents();
  auto* body = d.findChild<QScrollArea*>();
  ASSERT_TRUE(body);
  // The three rounds give the check different things to say: nothing entered, a good amount and
  // one that is no number. Typing an empty text presses no key, so in the first round it is Return
  // that brings the message out. The narration stays empty, so Return cannot save and close the
  // dialog.
  for (const char* typed : {"", "250", "250a"}) {
    SCOPED_TRACE(typed);
    d.debit()->selectAll();
    QTest::keyClicks(d.debit(), typed);
    QTest::keyClick(d.debit(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_FALSE(plain(d.msg()).isEmpty());
    for (QLineEdit* field : {d.date(), d.debit(), d.credit(), d.bal(), d.narr(), d.ref()}) {
      const QRect at(field->mapTo(body->viewport(), QPoint(0, 0)), field->size());
      EXPECT_TRUE(body->viewport()->rect().contains(at)) << at.y() << "+" << at.height() << " in "
                                                        << body->viewport()->height();
    }
  }
  d.done(QDialog::Rejected);
}

TEST_F(ReviewDialogs, EditingAnAddedLine) {
  auto added = txn("0", "500.00", "1500.00");
  added->origin = added->source = QStringLiteral("added");
  added->ref = QStringLiteral("CHQ 77");
  AddLineDialog d(added, std::nullopt, QString(), std::nullopt, nullptr, QStringLiteral("Edit added line"));
  EXPECT_EQ(d.ref()->text(), "CHQ 77");
  EXPECT_EQ(d.narr()->text(), "NEFT <b>ACME</b>");
  EXPECT_EQ(plain(d.msg()), "No previous balance to check against.");
  // The key turns the deposit into 500.000, an edit that would start the automatic sum if there
  // were a previous balance. Here the balance read from the line has to survive.
  QTest::keyClicks(d.credit(), "0");
  EXPECT_EQ(d.bal()->text(), "1500.00") << "no previous balance: never worked out";
}

// balance_before gives the last balance printed above a line, or the opening balance: for C it
// passes over B, which has none, and returns 1000. running_balance_before starts from the printed
// opening and counts the amounts in between: 1100 - 100 - 50 = 950 for C. A null line means the
// end of the statement, 950 + 20 = 970. With neither opening known, the first line has no previous
// balance under either rule.
TEST(ReviewBalances, TheTwoPreviousBalanceRules) {
  zel::models::Statement st;
  st.opening_balance = dec("1000");
  st.printed_opening = dec("1100");
  st.txns = {rows_fixtures::line(1, QDate(2024, 4, 1), "A", "100", "0", "1000"),
             rows_fixtures::line(2, QDate(2024, 4, 2), "B", "50", "0"),
             rows_fixtures::line(3, QDate(2024, 4, 3), "C", "0", "20")};
  EXPECT_EQ(balance_before(st, st.txns[0].get()), dec("1000"));
  EXPECT_EQ(balance_before(st, st.txns[2].get()), dec("1000"));
  EXPECT_EQ(running_balance_before(st, st.txns[0].get()), dec("1100"));
  EXPECT_EQ(running_balance_before(st, st.txns[2].get()), dec("950"));
  EXPECT_EQ(running_balance_before(st, nullptr), dec("970"));
  st.opening_balance.reset();
  st.printed_opening.reset();
  EXPECT_FALSE(balance_before(st, st.txns[0].get()));
  EXPECT_FALSE(running_balance_before(st, st.txns[0].get()));
}

// The issues dialog.

TEST(ReviewIssues, OrderedByKindLineAndPage) {
  zel::models::Statement st;
  // These figures disagree with the lines and issues below on purpose. The heading counts lines
  // and reviews from the lines themselves (2 and 1, not 120 and 3), but takes the confidence and
  // the error and warning totals from here, a missing total being 0.
  st.quality = {{"lines", 120}, {"review", 3}, {"confidence", 96}, {"errors", 1}};
  // The heading counts the lines as the statement page does: a missing
  // line's placeholder is no line read.
  st.txns = {rows_fixtures::line(1, QDate(2024, 4, 1), "A", "10", "0"),
             rows_fixtures::line(2, QDate(2024, 4, 2), "B", "0", "20"),
             rows_fixtures::gap(200003, QDate(2024, 4, 3), "5.00", "0")};
  st.txns[1]->status = QStringLiteral("review");
  // The last two numbers of an issue are its line and its page, 0 meaning none. Errors come first,
  // then warnings, then information; inside a kind the order is by line and then page, and the two
  // equal entries keep the order they were given in. An issue is placed by its line if it has one,
  // else by its page, else as the whole statement.
  st.issues = {{"balance", "warning", "late", 5, 1},  {"gap", "error", "gap", 40, 2},
               {"x", "info", "fyi", 0, 0},             {"page", "warning", "page <i>", 0, 3},
               {"a", "warning", "p2", 5, 2},           {"b", "warning", "p2 again", 5, 2},
               {"s", "error", "whole", 0, 0}};
  IssuesDialog d(st);
  EXPECT_EQ(d.windowTitle(), "Validation");
  QStringList heading;
  for (auto* l : d.findChildren<QLabel*>()) heading << l->text();
  // Page 3 gave no line: the confidence is of the lines read.
  EXPECT_TRUE(heading.contains("2 lines \u00b7 1 to review \u00b7 confidence 96% of the lines read \u00b7 1 page not "
                               "read \u00b7 1 error, 0 warnings"))
      << heading.join(u'|').toStdString();
  QStringList items;
  for (int i = 0; i < d.list()->count(); ++i) items << d.list()->item(i)->text();
  EXPECT_EQ(items, QStringList({"\u25cf  Statement: whole", "\u25cf  Line 40: gap", "\u25b2  Page 3: page <i>",
                                "\u25b2  Line 5: late", "\u25b2  Line 5: p2", "\u25b2  Line 5: p2 again",
                                "\u00b7  Statement: fyi"}));
  EXPECT_EQ(d.list()->item(6)->foreground().color(), QColor(Qt::gray));
  EXPECT_EQ(d.list()->item(1)->foreground().color(), QColor(Qt::darkRed));

  QSignalSpy spy(&d, &IssuesDialog::goto_line);
  // The list's signal is emitted directly, which stands in for a double click without needing
  // mouse positions.
  emit d.list()->itemDoubleClicked(d.list()->item(2));  // a page issue: nothing
  EXPECT_EQ(spy.count(), 0);
  d.show();
  // An issue with a line sends that line's number, 40, and closes the dialog as accepted, so the
  // user lands on the line with the dialog out of the way.
  emit d.list()->itemDoubleClicked(d.list()->item(1));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy[0][0].toInt(), 40);
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(ReviewIssues, ASpreadsheetsPlacesAreRows) {
  zel::models::Statement st;
  // The file's name is what makes this statement a spreadsheet, since it has no lines to tell by.
  // The issue's page value 2 is then called a row.
  st.file = QStringLiteral("april.csv");
  st.issues = {{"x", "warning", "cell not read", 0, 2}};
  IssuesDialog d(st);
  ASSERT_EQ(d.list()->count(), 1);
  EXPECT_EQ(d.list()->item(0)->text(), "\u25b2  Row 2: cell not read");
}

TEST(ReviewIssues, NoProblems) {
  zel::models::Statement st;
  ScriptedPrompts prompts;
  int went = 0;
  prompts.then([](QDialog* d) {
    auto* list = d->findChild<QListWidget*>();
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "No problems found.");
    // The "No problems found." entry is an ordinary list item and can be double-clicked like the
    // others, but it has no line behind it, so the callback must not run and `went` stays 0.
    emit list->itemDoubleClicked(list->item(0));
    EXPECT_EQ(d->findChild<QLabel*>()->text(), "0 lines \u00b7 0 to review \u00b7 confidence 0% \u00b7 0 errors, 0 warnings");
    return 0;
  });
  show_issues(st, nullptr, [&](int) { ++went; });
  EXPECT_EQ(went, 0);
}
