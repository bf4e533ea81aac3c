// The window's writers on a disk that fills: the draft, the posting register,
// the settings, the sign-in store, the batch, the diagnostics and the
// self-test report keep what they had and say so (the diagnostics log skips
// the record), for small files and large.
#include <gtest/gtest.h>

#include <QDir>

#include "app/diag/diag.h"
#include "app/drafts/draft_file.h"
#include "app/login/users.h"
#include "app/opening/batch_file.h"
#include "app/posted_register/posted_register.h"
#include "app/selftest/selftest.h"
#include "app/services/settings_file.h"
#include "tests/support/small_disk.h"
#include "zel/pycompat/pyjson.h"
#include "zel/system/diagcrypto.h"

namespace {

using json = nlohmann::ordered_json;
using test_support::DiskWriter;
using test_support::SmallDisk;

std::string pad(qsizetype size, int round) { return std::string(std::size_t(size), char('a' + round)); }

// Everything that finds the data folder finds the small disk.
void data_folder_on(SmallDisk& disk) {
  qputenv("KORVANE_HOME", disk.folder().toUtf8());
  qputenv("KORVANE_MIRROR_DIR", disk.path("mirror").toUtf8());
}

void draft(SmallDisk& disk, qsizetype size, int round) {
  app::drafts::write(disk.path("drafts.json"),
                     QByteArray::fromStdString(json{{"round", round}, {"notes", pad(size, round)}}.dump()));
}

void posting_register(SmallDisk& disk, qsizetype size, int round) {
  data_folder_on(disk);
  std::vector<zel::models::StatementTxn> lines;
  QStringList keys;
  for (int i = 0; i < std::max<qsizetype>(1, size / 150); ++i) {
    zel::models::StatementTxn t;
    t.idx = i + 1;
    t.date = QDate(2024, 4, 5);
    t.narration = QStringLiteral("NEFT %1").arg(i);
    t.credit = zel::Decimal(100 + i);
    lines.push_back(t);
    keys << QStringLiteral("2024-04-05|%1|%2").arg(round).arg(i);
  }
  app::posted_register::add("Acme Traders", "HDFC Bank", lines, keys, "statement.pdf");
}

void settings(SmallDisk& disk, qsizetype size, int round) {
  app::services::save_settings_file(disk.path("app_settings.json"), json{{"recent", pad(size, round)}});
}

// A store of many accounts, so that each wrong attempt saves all of them.
void sign_in_store(SmallDisk& disk, qsizetype size, int round) {
  data_folder_on(disk);
  if (round == 0) {
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    json users = json::object();
    for (int i = 0; i < std::max<qsizetype>(1, size / 180); ++i)
      users[i == 0 ? "admin" : "user" + std::to_string(i)] = {{"salt", salt.toHex().toStdString()},
                                                              {"hash", app::login::hash("right pw 1", salt, 1000).toStdString()},
                                                              {"iter", 1000},
                                                              {"must_change", false}};
    QFile file(disk.path("users.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(zel::pyjson::dumps(json{{"users", users}, {"fails", 0}, {"locked_until", 0}})));
  }
  app::login::Users store(disk.folder());
  const app::login::Result wrong = store.login("admin", "wrong pw 1");
  EXPECT_FALSE(wrong.ok);
  // The count not kept is what the sign-in reports of a failed save.
  if (!wrong.not_kept.isEmpty()) throw app::login::StoreWriteError(wrong.not_kept);
}

void batch(SmallDisk& disk, qsizetype size, int round) {
  app::opening::SavedBatch saved;
  for (int i = 0; i < std::max<qsizetype>(2, size / 60); ++i) {
    saved.files << QStringLiteral("/home/accounts/statements/round%1/statement-%2.pdf").arg(round).arg(i);
    saved.states[saved.files.back()] = QStringLiteral("waiting");
  }
  app::opening::keep(app::opening::batch_path(disk.folder()), saved);
}

std::shared_ptr<app::diag::Diag> diagnostics(SmallDisk& disk) {
  static const QString pub = zel::diagcrypto::new_keypair().second;
  app::diag::Options options;
  options.folder = disk.path("diag").toStdString();
  options.public_key_hex = pub;
  options.rotate_bytes = qint64(1) << 30;
  return app::diag::Diag::create(options);
}

void diagnostics_log(SmallDisk& disk, qsizetype size, int round) {
  const auto d = diagnostics(disk);
  d->event("note", {{"text", pad(size / 2, round)}});
  d->flush();
  d->close();
}

// Each round rotates the record that the round before left in the log.
void diagnostics_state(SmallDisk& disk, qsizetype size, int round) {
  const auto d = diagnostics(disk);
  if (round == 0) {
    d->event("note");
    d->flush();
  }
  d->set_state({{"_kept", {{"text", pad(size, round)}}}});
  try {
    d->rotate();
  } catch (...) {
    d->close();
    throw;
  }
  d->event("note");
  d->flush();
  d->close();
}

void selftest_report(SmallDisk& disk, qsizetype size, int round) {
  app::selftest::Runner runner(disk.path("selftest.txt"));
  runner.check("Version", [&] { return QString::fromStdString(pad(size, round)); });
}

// Rotation moves the log into the outbox before it saves the state; only the
// state file must stay as it was.
bool not_the_log(const QString& file) { return file != "diag/current.log" && !file.startsWith("diag/outbox/"); }

const std::vector<DiskWriter> WRITERS = {
    {"draft", draft},
    {"posting_register", posting_register},
    {"settings", settings},
    {"sign_in_store", sign_in_store},
    {"batch", batch},
    {"diagnostics_log", diagnostics_log, false},
    {"diagnostics_state", diagnostics_state, true, not_the_log},
    {"selftest_report", selftest_report},
};

class WindowWriters : public ::testing::TestWithParam<test_support::FullDiskCase> {
 protected:
  void TearDown() override {
    qunsetenv("KORVANE_HOME");
    qunsetenv("KORVANE_MIRROR_DIR");
  }
};

TEST_P(WindowWriters, AFullDiskKeepsWhatWasSaved) {
  const auto& [writer, fill] = GetParam();
  if (const auto why_not = test_support::expect_full_disk_keeps_files(writer, fill.size, fill.room))
    GTEST_SKIP() << why_not->toStdString();
}

INSTANTIATE_TEST_SUITE_P(FullDisk, WindowWriters, test_support::full_disk_cases(WRITERS),
                         test_support::full_disk_case_name);

}  // namespace
