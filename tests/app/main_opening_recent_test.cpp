// The recent-activity rows and the announcement of an opened file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/document/document.h"
#include "app/opening/statement_file.h"
#include "app/opening/opening.h"
#include "app/services/clock.h"
#include "app/statement_page/statement_view.h"
#include "app/theme/theme.h"
#include "app/workspace/workspace.h"
#include "tests/app/main_opening_support.h"
#include "zel/pipeline/session.h"

namespace {

using Json = nlohmann::ordered_json;

// Builds one recent record as the settings hold it. The keys of `extra` are written last, so they
// add to the basic four or replace one of the same name.
Json entry(const QString& path, const QString& opened, int lines, int done, Json extra = Json::object()) {
  Json e = {{"path", path.toStdString()}, {"opened", opened.toStdString()}, {"lines", lines}, {"done", done}};
  for (const auto& [k, v] : extra.items()) e[k] = v;
  return e;
}

// What one recent row shows, read back from its labels so that the tests can compare plain text.
struct Row {
  QString name;  // the rich name label
  QString chip;
  QString chip_style;
  QString open;
};

// Reads the rows in the order the layout holds them. Items that are not buttons are skipped. The
// labels are taken by position (name, chip, open), so a row must hold them in that order, and a
// label put in between would shift what the tests read.
std::vector<Row> rows_of(app::main::MainWindow& w) {
  std::vector<Row> out;
  for (int i = 0; i < w.opening().recent_rows()->count(); ++i) {
    auto* row = qobject_cast<QPushButton*>(w.opening().recent_rows()->itemAt(i)->widget());
    if (!row) continue;
    const auto labels = row->findChildren<QLabel*>();
    out.push_back({labels[0]->text(), labels[1]->text(), labels[1]->styleSheet(), labels[2]->text()});
  }
  return out;
}

}  // namespace

TEST_F(OpeningTest, RecentRowsListTheNewestExistingFilesWithTheirProgress) {
  QStringList paths;
  for (const char* name : {"g.pdf", "f.pdf", "e.pdf", "d<b>.pdf", "c.pdf", "b.pdf", "a.pdf"}) {
    paths << write(name, QByteArray("statement ") + name);
  }
  // The three newest were moved away.
  for (int i = 0; i < 3; ++i) QFile::remove(paths[i]);
  // Record i is dated day 9 - i, so the list runs from newest to oldest. With the first three
  // files gone, row 0 is paths[3] (06-05-2024, 40 of 40 done), row 1 is paths[4] (12 of 40), and
  // the last two rows have nothing done.
  Json recent = Json::array();
  for (int i = 0; i < 7; ++i)
    recent.push_back(entry(paths[i], QStringLiteral("0%1-05-2024 10:00").arg(9 - i), 40, i == 3 ? 40 : i == 4 ? 12 : 0,
                           i == 3 ? Json{{"bank", "Sample <i>Bank</i> ••1234"}} : Json::object()));
  auto& w = tally_window({{"recent", recent}});

  const auto rows = rows_of(w);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_FALSE(w.opening().recent_box()->isHidden());
  const QString muted = app::theme::MUTED;
  // The label shows rich text, so the angle brackets in the file name and the bank must arrive
  // escaped; unescaped, they would be taken as markup and vanish from the text.
  EXPECT_EQ(rows[0].name, "<b>d&lt;b&gt;.pdf</b><br><span style='color:" + muted +
                              "'>Sample &lt;i&gt;Bank&lt;/i&gt; ••1234 · (no client) · 40 transactions · 06-05-2024 10:00</span>");
  // The Posted chip borrows the colours of the "matched" status, so a change to that status in the
  // theme changes the chip too.
  const auto* posted = app::theme::STATUS.find("matched");
  EXPECT_EQ(rows[0].chip, "Posted");
  EXPECT_EQ(rows[0].chip_style, "color:" + posted->fg + ";background:" + posted->bg +
                                    ";border-radius:9px;padding:2px 10px;font-weight:600;");
  EXPECT_EQ(rows[1].chip, QString::fromUtf8("Partial · 12 of 40 done"));
  EXPECT_EQ(rows[2].chip, "Not posted");
  EXPECT_EQ(rows[0].open, QString::fromUtf8("Open ›"));

  // A draft of the file's content shows; once the content changes it does not.
  const QString key = app::opening::file_key(paths[4]);
  QDir().mkpath(QDir(home).filePath("drafts"));
  // The draft is found by its file name, which is the key of the statement; an empty object is
  // enough for the row to offer it.
  write_home("drafts/" + key + ".json", "{}");
  w.opening()._fill_recent();
  EXPECT_EQ(rows_of(w)[1].open, QString::fromUtf8("Open draft ›"));
  {
    // The added bytes give the file another key, while the draft stays under the old one and so no
    // longer belongs to it.
    QFile f(paths[4]);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(" changed");
    f.close();
    f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  }
  w.opening()._fill_recent();
  EXPECT_EQ(rows_of(w)[1].open, QString::fromUtf8("Open ›"));

  // Nothing left on disk: the panel hides.
  for (const QString& p : paths) QFile::remove(p);
  w.opening()._fill_recent();
  EXPECT_TRUE(rows_of(w).empty());
  EXPECT_TRUE(w.opening().recent_box()->isHidden());
}

TEST_F(OpeningTest, TheProgressNoteRecordsTheOpenStatementOnly) {
  auto& w = tally_window();
  // No session shown: nothing is written.
  w.opening()._note_progress();
  EXPECT_TRUE(app::workspace::history(w.preferences().settings).empty());

  const QString csv = plain_csv("april.csv");
  w.opening().load_pdf(csv);
  ASSERT_TRUE(w.document().session());
  const auto history = app::workspace::history(w.preferences().settings);
  // Opening the statement has already recorded it, with no call to _note_progress needed here.
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0]["path"], csv.toStdString());
  EXPECT_EQ(history[0]["lines"], static_cast<int>(w.document().statement()->txns.size()));
  EXPECT_FALSE(history[0].contains("bank"));  // an unknown bank without account number
  EXPECT_EQ(history[0]["company"], "Acme Traders");
}

// One announcement: `info` becomes the opening's open_info, `from_register` pairs a file name with
// the number of its lines already posted, and `colour_token` names a theme colour, not the colour
// itself.
struct AnnounceCase {
  const char* name;
  Json info;
  std::vector<std::pair<QString, int>> from_register;
  QString text;
  QString colour_token;
};

class Announce : public OpeningTest, public ::testing::WithParamInterface<AnnounceCase> {};

TEST_P(Announce, TellsWhetherTheFileIsNewOrWasOpenedBefore) {
  const AnnounceCase& c = GetParam();
  auto& w = tally_window();
  // Both inputs are set by hand and no statement is loaded, which is why the expected texts count
  // 0 of 0 done.
  w.opening().open_info() = c.info;
  w.statement_view().from_register() = c.from_register;
  w.statement_view()._announce_open();
  EXPECT_EQ(w.statement_view().open_flag().first, c.text);
  EXPECT_EQ(w.statement_view().open_flag().second, app::theme::token(c.colour_token));
  // The flag is set at once but the toast waits 500 ms: at 499 it must not show yet, and one more
  // millisecond brings it up.
  clock.advance(499);
  EXPECT_NE(toast_text(), c.text);
  clock.advance(1);
  EXPECT_EQ(toast_text(), c.text);
  // Over the register's last rows it stays only long enough to be read.
  auto* toast = window->frame().toast;
  EXPECT_FALSE(toast->isHidden());
  // Three seconds of reading time plus the fade; the toast is hidden only once the fade has run
  // out.
  clock.advance(3000 + app::widgets::Toast::FADE_MS);
  EXPECT_TRUE(toast->isHidden());
}

// Lines posted from other files change both the text and the colour of a new file. A missing "new"
// reads as opened before, and a missing "when" drops the date. The restored count decides whether
// restored work is mentioned, but the number itself is not shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, Announce,
    ::testing::Values(
        AnnounceCase{"New", {{"new", true}, {"when", ""}}, {}, "New statement - first time opened", "INFO"},
        AnnounceCase{"NewButPostedFromOthers",
                     {{"new", true}, {"when", ""}},
                     {{"may.pdf", 3}, {"june.xlsx", 1}},
                     "New file - 3 line(s) already posted from may.pdf, 1 line(s) already posted from june.xlsx",
                     "AMBER"},
        AnnounceCase{"OpenedBefore",
                     {{"new", false}, {"when", "01-06-2024 09:30"}, {"restored", 4}},
                     {},
                     "Opened before on 01-06-2024 09:30 - 0 of 0 done, your work is restored",
                     "CREDIT"},
        // Nothing put back (a draft of another company's work): nothing said restored.
        AnnounceCase{"OpenedBeforeWithoutATime", Json::object(), {}, "Opened before - 0 of 0 done", "CREDIT"}),
    [](const auto& info) { return std::string(info.param.name); });

// A hand-edited or half-written settings file: recent records of the wrong
// shape are passed over, the sound ones listed, and noting a statement keeps
// the sound ones.
TEST_F(OpeningTest, RecentRecordsOfTheWrongShapeArePassedOverAndTheSoundOnesKept) {
  const QString a = write("a.pdf", "statement a");
  const QString b = write("b.pdf", "statement b");
  // The first seven records have no usable path and must be dropped. The last has a good path but
  // a wrong date, counts and bank, so it is still listed, without those details.
  Json recent = Json::array({42, "b.pdf", nullptr, Json::array({a.toStdString()}),
                             Json{{"path", 5}, {"opened", "01-05-2024 10:00"}},
                             Json{{"path", ""}, {"opened", "01-05-2024 10:00"}},
                             Json{{"opened", "no path"}},
                             entry(a, QStringLiteral("02-05-2024 10:00"), 40, 12),
                             Json{{"path", b.toStdString()}, {"opened", "yesterday"}, {"lines", "40"}, {"done", 3.5},
                                  {"bank", 7}}});
  // The clients are malformed too: one has a recent list that is a string, the other is a string
  // itself. Neither may stop the window from starting.
  Json clients = {{"acme", {{"name", "Acme"}, {"recent", "not a list"}}}, {"beta", "not a client"}};
  auto& w = tally_window({{"recent", recent}, {"clients", clients}});

  const auto rows = rows_of(w);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].name.startsWith("<b>a.pdf</b>")) << rows[0].name.toStdString();
  EXPECT_EQ(rows[0].chip, QString::fromUtf8("Partial · 12 of 40 done"));
  EXPECT_TRUE(rows[1].name.startsWith("<b>b.pdf</b>")) << rows[1].name.toStdString();
  EXPECT_EQ(rows[1].chip, "Not posted") << "counts that are not whole numbers count as none";

  // b is already in the list, so noting it again must replace its record and move it to the front:
  // two records remain, not three.
  app::workspace::note_recent(w.preferences().settings, b, app::services::app_clock().now(), 10, 0);
  const auto kept = app::workspace::history(w.preferences().settings);
  ASSERT_EQ(kept.size(), 2u);
  // Paths are compared with the platform's own separators; where that is the forward slash, the
  // conversion changes nothing.
  EXPECT_EQ(QString::fromStdString(kept[0]["path"].get<std::string>()), QDir::toNativeSeparators(b));
  EXPECT_EQ(QString::fromStdString(kept[1]["path"].get<std::string>()), QDir::toNativeSeparators(a));
  EXPECT_EQ(w.preferences().settings["clients"]["acme"]["name"], "Acme") << "the clients survive";
}

// A push button answers Space by itself, but outside a dialog Enter needs handling of its own.
// Return and the keypad's Enter are different key codes, so both are tried.
TEST_F(OpeningTest, RecentRowOpensOnEnterAsOnSpace) {
  const QString pdf = text_pdf("june.pdf");
  auto& w = tally_window({{"recent", Json::array({entry(pdf, "05-06-2024 10:00", 24, 0)})}});
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    // Each opening lists the rows anew.
    ASSERT_EQ(w.opening().recent_rows()->count(), 1);
    // Fetched again on each pass, because the button of the pass before may be gone once the rows
    // are rebuilt.
    auto* row = qobject_cast<QPushButton*>(w.opening().recent_rows()->itemAt(0)->widget());
    ASSERT_TRUE(row);
    // Clears the path left by the pass before; otherwise the second key would pass the check
    // without opening anything.
    w.document().set_pdf(std::nullopt);
    QTest::keyClick(row, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(w.document().pdf().value_or(""), pdf) << QKeySequence(key).toString().toStdString();
  }
}
