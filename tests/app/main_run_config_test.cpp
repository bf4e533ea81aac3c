/*
 * Checks how build_run_config turns the user's settings and the configuration file at a given path
 * into one nested map. The tests pass settings built as JSON and a default reports folder, then
 * read single entries back; one looks at the settings themselves, which the call can change.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "app/services/run_config.h"
#include "app/installation/paths.h"
#include "tests/support/window_fixture.h"

using app::services::build_run_config;
using app::services::Settings;

namespace {

struct RunConfig : WindowTest {
  QString cfg_path;
  void SetUp() override { cfg_path = app::paths::config_path(); }
  // Takes the settings by value, so what build_run_config adds stays in this copy; a test that
  // inspects them afterwards calls it directly.
  zel::config::Map build(Settings settings) { return build_run_config(settings, cfg_path, "/out/default"); }
};

}  // namespace

TEST_F(RunConfig, SettingsReachTheConfiguration) {
  const auto cfg = build(Settings::parse(R"({
    "company": "Acme Ltd", "ledger_by_company": {"Other": "HDFC"},
    "ocr": "", "dpi": 400, "days_before": 0, "days_after": "7",
    "vtypes_by_company": {"Acme Ltd": {"receipt": "", "journal": "Jrnl"}},
    "output_dir": ""})"));
  EXPECT_EQ(cfg["tally"]["company"], "Acme Ltd");
  EXPECT_EQ(cfg["tally"]["bank_ledger"], "");  // only another company has one
  EXPECT_EQ(cfg["pdf"]["ocr"], "auto");        // empty text keeps the files' value
  EXPECT_EQ(cfg["pdf"]["dpi"], 400);
  // Zero counts as a value, not as missing; the text "7" below must arrive as a number, since JSON
  // text never equals 7.
  EXPECT_EQ(cfg["matching"]["days_before"], 0);
  EXPECT_EQ(cfg["matching"]["days_after"], 7);
  EXPECT_EQ(cfg["voucher_types"]["receipt"], "Receipt");
  EXPECT_EQ(cfg["voucher_types"]["journal"], "Jrnl");
  EXPECT_EQ(cfg["bills"], nlohmann::ordered_json({{"enabled", false}}));
  EXPECT_EQ(cfg["output_dir"], "/out/default");
}

TEST_F(RunConfig, NoCompanyMeansEmptyTextsAndJournalIsAdded) {
  const auto cfg = build(Settings::object());
  EXPECT_EQ(cfg["tally"]["company"], "");
  EXPECT_EQ(cfg["voucher_types"]["journal"], "Journal");
  EXPECT_EQ(QFileInfo(QString::fromStdString(cfg["_learned_path"].get<std::string>())).dir(),
            QFileInfo(cfg_path).dir());
}

TEST_F(RunConfig, ACurrentClientHasItsOwnRulesAndReportsFolder) {
  Settings settings = Settings::parse(
      R"({"client": "acme", "clients": {"acme": {"name": "Acme", "folder": "/stmts/acme"}}, "output_dir": "/x"})");
  const auto cfg = build_run_config(settings, cfg_path, "/out/default");
  const QString rules = QString::fromStdString(cfg["_learned_path"].get<std::string>());
  EXPECT_EQ(rules, QDir(home).filePath("clients/acme/learned_rules.yaml"));
  EXPECT_TRUE(QFileInfo(rules).dir().exists());
  // The client's own folder wins over the output_dir "/x".
  EXPECT_EQ(cfg["output_dir"], "/stmts/acme/Korvane reports");
}

TEST_F(RunConfig, AClientIdThatIsNoFolderNameIsNoClient) {
  // The id is listed under clients too, so only its shape can rule it out.
  Settings settings = Settings::parse(R"({"client": "../../etc", "clients": {"../../etc": {"name": "X"}}})");
  const auto cfg = build_run_config(settings, cfg_path, "/out/default");
  EXPECT_EQ(QFileInfo(QString::fromStdString(cfg["_learned_path"].get<std::string>())).dir(), QFileInfo(cfg_path).dir());
  EXPECT_FALSE(QDir(home).exists("etc"));
}

TEST_F(RunConfig, ReadingTheClientsAddsAnEmptyMap) {
  Settings settings = Settings::object();
  build_run_config(settings, cfg_path, "/out/default");
  // Indexing a missing key would insert null, which differs from an empty object, so this holds
  // only if the call added the map.
  EXPECT_EQ(settings["clients"], Settings::object());
}
