/*
 * Checks how theme::use switches the global colour tokens, their aliases and the status table, and
 * how app::main carries the choice to the QApplication. theme::use rewrites values in place;
 * apply_theme then gives the application its stylesheet and palette, and make_app does both from
 * the saved setting. Since all of this is shared by the whole process, each test sets the mode it
 * starts from and the fixture goes back to light afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include "app/main/app_object.h"
#include "app/theme/stylesheet.h"
#include "app/theme/theme.h"

namespace theme = app::theme;

namespace {

// Resets the tokens only. The application keeps the stylesheet last applied, so a test that looks
// at widgets must call apply_theme itself.
struct ThemeTest : ::testing::Test {
  void TearDown() override { theme::use("light"); }
};

// SHEET is a token of its own, while BLUE and GREEN are aliases of LEDGER and CREDIT. Going to
// dark and back shows that both kinds are rewritten in each direction.
TEST_F(ThemeTest, SwitchRewritesTokensAliasesAndMode) {
  theme::use("dark");
  EXPECT_EQ(theme::SHEET, "#172230");
  EXPECT_EQ(theme::BLUE, "#19A391");
  EXPECT_EQ(theme::GREEN, "#4CC38A");
  EXPECT_EQ(theme::MODE, "dark");
  theme::use("light");
  EXPECT_EQ(theme::SHEET, "#FFFFFF");
  EXPECT_EQ(theme::BLUE, "#087F70");
  EXPECT_EQ(theme::GREEN, "#16845B");
  EXPECT_EQ(theme::MODE, "light");
}

TEST_F(ThemeTest, EveryTokenAndAliasFollowsTheActiveSet) {
  // Alias first, then the token whose value it must share. Several aliases may stand for one
  // token, as INK_2 and INK_LINE do for NAV_2.
  const std::vector<std::pair<const char*, const char*>> aliases = {
      {"INK", "NAV"},           {"INK_2", "NAV_2"},         {"INK_LINE", "NAV_2"},     {"INK_TEXT", "NAV_TEXT"},
      {"INK_MUTED", "NAV_MUTED"}, {"NAVY", "NAV"},          {"BG", "PAPER"},           {"CARD", "SHEET"},
      {"LINE", "RULE"},         {"LINE_SOFT", "RULE_SOFT"}, {"BLUE", "LEDGER"},        {"BLUE_DARK", "LEDGER_DARK"},
      {"BLUE_SOFT", "LEDGER_SOFT"}, {"GREEN", "CREDIT"},    {"RED", "DEBIT"},          {"ORANGE", "AMBER"},
  };
  for (const char* mode : {"dark", "light"}) {
    theme::use(mode);
    const theme::TokenSet& set = theme::MODE == "dark" ? theme::DARK : theme::LIGHT;
    // Checked in both modes, so a token added to one set and forgotten in the other stops the test
    // here.
    ASSERT_EQ(set.size(), 37u);
    for (const auto& [name, colour] : set) EXPECT_EQ(theme::token(name), colour) << mode << ' ' << name.toStdString();
    for (const auto& [alias, source] : aliases)
      EXPECT_EQ(theme::token(alias), theme::token(source)) << mode << ' ' << alias;
  }
  EXPECT_EQ(theme::token("NO_SUCH_TOKEN"), "");
}

TEST_F(ThemeTest, OnlyExactlyDarkSelectsDark) {
  // The match is exact: neither another case ("DARK") nor a leading space (" dark") is forgiven.
  for (const char* mode : {"Dark", "", "night", "DARK", " dark"}) {
    // Starting from dark each time shows that the other word really switches to light and does not
    // just leave the mode as it was.
    theme::use("dark");
    theme::use(mode);
    EXPECT_EQ(theme::MODE, "light") << '"' << mode << '"';
    EXPECT_EQ(theme::SHEET, "#FFFFFF");
  }
}

TEST_F(ThemeTest, StatusTableKeptByReferenceShowsTheNewColours) {
  // Bound once, before any switch. The table must be refilled in place, so that code holding such
  // a reference sees the new colours without fetching it again.
  const theme::StatusTable& status = theme::STATUS;
  const QStringList keys = {"matched", "probable", "reconciled", "ready",  "needs",
                            "review",  "missing",  "skipped",    "posted", "unconfirmed"};
  // Takes the keys in the table's own order, so the comparisons below check the order as well as
  // the content.
  auto current_keys = [&] {
    QStringList out;
    for (const auto& [key, look] : status) out << key;
    return out;
  };
  theme::use("light");
  EXPECT_EQ(current_keys(), keys);
  EXPECT_EQ(status.find("needs")->label, "Needs ledger");
  EXPECT_EQ(status.find("needs")->fg, "#B7791F");
  EXPECT_EQ(status.find("needs")->bg, "#FDF4E3");
  theme::use("dark");
  EXPECT_EQ(current_keys(), keys);
  EXPECT_EQ(status.find("needs")->fg, "#E0A642");
  EXPECT_EQ(status.find("needs")->bg, "#3A2F1A");
  EXPECT_EQ(status.find("posted")->label, QString::fromUtf8("Posted \u2713"));
  // An unknown key gives a null pointer, so a caller must test the result unless the key is
  // certain to exist.
  EXPECT_EQ(status.find("no-such-status"), nullptr);
}

TEST_F(ThemeTest, FontsDoNotFollowTheTheme) {
  for (const char* mode : {"light", "dark"}) {
    theme::use(mode);
    EXPECT_EQ(theme::UI_FONT, "Segoe UI");
    EXPECT_EQ(theme::TABLE_FONT, "Segoe UI");
  }
}

// A switch reaches widgets built before it as well as after it: the stylesheet
// and the palette are the application's, not copies held by each widget.
TEST_F(ThemeTest, ApplyingTheThemeRestylesWidgetsBuiltBeforeAndAfter) {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  theme::use("light");
  app::main::apply_theme(application);
  QLabel before("before");
  before.ensurePolished();
  EXPECT_EQ(before.palette().color(QPalette::Window), QColor("#EDF1F5"));
  // Kept to show below that the dark sheet is a different text.
  const QString light_sheet = application->styleSheet();

  theme::use("dark");
  app::main::apply_theme(application);
  // Widgets that exist hear of the new palette through the event loop.
  QCoreApplication::processEvents();
  QLabel after("after");
  after.ensurePolished();
  for (QLabel* label : {&before, &after}) {
    EXPECT_EQ(label->palette().color(QPalette::Window), QColor("#111A24")) << label->text().toStdString();
    EXPECT_EQ(label->palette().color(QPalette::Base), QColor("#172230"));
    EXPECT_EQ(label->palette().color(QPalette::Highlight), QColor("#173D3A"));
  }
  EXPECT_NE(application->styleSheet(), light_sheet);

  const QString dark_sheet = application->styleSheet();
  // Applying again without a switch must leave the text exactly as it was.
  app::main::apply_theme(application);
  EXPECT_EQ(application->styleSheet(), dark_sheet);
  // qss() still holds these words; apply_theme has to put the images' paths in their place, or Qt
  // would look for a file called CHECKMARK.
  for (const char* placeholder : {"CHECKMARK", "CHEVRON_DOWN", "CHEVRON_UP"})
    EXPECT_FALSE(dark_sheet.contains(placeholder)) << placeholder;
}

// In a stylesheet a backslash starts an escape, so a path holding one would not survive inside
// url(...).
TEST_F(ThemeTest, AssetPathsUseForwardSlashes) {
  const QString path = app::main::asset("check.svg");
  EXPECT_TRUE(path.endsWith("app/assets/check.svg")) << path.toStdString();
  EXPECT_FALSE(path.contains('\\'));
}

// The saved "theme" setting decides the start; only exactly "dark" is dark.
TEST_F(ThemeTest, MakeAppTakesTheSavedThemeAndKeepsTheExistingApplication) {
  QTemporaryDir home;
  // The variable belongs to the whole process. Left as it is set here, it would point later tests
  // at a folder that QTemporaryDir has deleted.
  const QByteArray before = qgetenv("KORVANE_HOME");
  qputenv("KORVANE_HOME", home.path().toLocal8Bit());
  auto write_settings = [&](const QByteArray& text) {
    QFile file(home.filePath("app_settings.json"));
    // A failed ASSERT_TRUE returns from this lambda only; the test itself goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  };
  // The wrong case, a number, text that is not JSON and a top-level array must all give the light
  // theme without failing.
  const struct {
    QByteArray settings;  // empty: no file
    const char* mode;
  } cases[] = {
      {"", "light"},
      {R"({"theme": "dark"})", "dark"},
      {R"({"theme": "Dark"})", "light"},
      {R"({"theme": 3})", "light"},
      {"not json", "light"},
      {R"(["dark"])", "light"},
  };
  for (const auto& c : cases) {
    // Removed first, so that no case reads the settings of the one before it.
    QFile::remove(home.filePath("app_settings.json"));
    if (!c.settings.isEmpty()) write_settings(c.settings);
    // Qt allows one application object at a time, so repeated calls must hand back the running
    // one.
    QApplication* application = app::main::make_app();
    EXPECT_EQ(application, QCoreApplication::instance());
    EXPECT_EQ(theme::MODE, c.mode) << c.settings.toStdString();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              QColor(std::string(c.mode) == "dark" ? "#111A24" : "#EDF1F5"));
  }
  EXPECT_EQ(QApplication::applicationName(), "Korvane");
  // 9.75 points are 13 pixels at 96 dots per inch: 9.75 × 96 / 72 = 13.
  EXPECT_EQ(QApplication::font().pointSizeF(), 9.75);
  // A variable that was not set reads as empty, so in that case it is removed again.
  if (before.isEmpty()) qunsetenv("KORVANE_HOME");
  else qputenv("KORVANE_HOME", before);
}

}  // namespace
