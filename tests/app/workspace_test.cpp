// Client workspaces and the recent statements: ids, the current client, the
// recent lists and the history built from them.
#include "app/workspace/workspace.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/support/manual_clock.h"
#include "tests/support/home_fixture.h"

namespace ws = app::workspace;
using Json = nlohmann::ordered_json;

namespace {

// Adds a hand-moved clock to the home fixture, so that the opening times written into records can
// be foretold.
class Workspace : public HomeTest {
 protected:
  // An existing statement file in the temporary folder.
  QString file(const QString& name) const {
    const QString path = tmp.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // Records hold paths with native separators, so the path is returned in that form and can be
    // compared directly.
    return QDir::toNativeSeparators(path);
  }
  ManualClock clock;
};

// A record without a path gives an empty string here, so that it shows up in a comparison and does
// not throw.
QStringList paths_of(const Json& list) {
  QStringList out;
  for (const Json& r : list) out << QString::fromStdString(r.value("path", std::string()));
  return out;
}

// "blue" has an empty name on purpose: it shows what stands in for a missing one.
Json two_clients() {
  return Json::parse(R"({"clients": {"acme": {"name": "Acme", "company": "Acme Ltd", "folder": "", "recent": []},
                                     "blue": {"name": "", "company": "", "folder": "", "recent": []}}})");
}

}  // namespace

TEST(WorkspaceIds, NewIdsFromNames) {
  struct Case {
    QString name;
    QStringList taken;
    QString id;
  };
  // Letters become lower case, each run of other characters becomes one hyphen, and hyphens at the
  // ends go; if nothing is left, the id is "client". The cut to 30 characters comes after that
  // trimming, so "northern-agro-industries-unit-2", 31 long, keeps a hyphen at its end.
  const std::vector<Case> cases = {
      {"New client", {}, "new-client"},
      {"New client", {"new-client"}, "new-client-2"},
      {"New client", {"new-client", "new-client-2"}, "new-client-3"},
      {"Blue Lotus Exports (Pvt.) Ltd", {}, "blue-lotus-exports-pvt-ltd"},
      {"2024/25 Audit", {}, "2024-25-audit"},
      {"Ä-Traders", {}, "traders"},
      {"(**)", {}, "client"},
      {"(**)", {"client"}, "client-2"},
      {"भारत ट्रेडर्स", {}, "client"},
      {"Northern Agro Industries Unit 2", {}, "northern-agro-industries-unit-"},
      {"Sunrise Cold Storage Warehouse B", {}, "sunrise-cold-storage-warehouse"},
  };
  for (const Case& c : cases) {
    const QString id = ws::new_id(c.name, c.taken);
    EXPECT_EQ(id, c.id) << c.name.toStdString();
    // Every id made has to pass the check as well, because rules_path() throws for one that does
    // not.
    EXPECT_TRUE(ws::valid_id(id));
  }
}

TEST(WorkspaceIds, OnlyIdsThisProgramMakesAreValid) {
  for (const char* id : {"new-client", "a", "client-12", "northern-agro-industries-unit--99"}) EXPECT_TRUE(ws::valid_id(id)) << id;
  // An id becomes a folder name, so separators, dots and capitals are refused. A length of 41 is
  // too long as well.
  for (const char* id : {"", "..", "../x", "a/b", "A", "a_b", "a.b", "c:", "x y"}) EXPECT_FALSE(ws::valid_id(id)) << id;
  EXPECT_FALSE(ws::valid_id(QString(41, u'a')));
}

TEST(WorkspaceFiles, SupportedSuffixes) {
  for (const char* yes : {"Statement.PDF", "june.xlsm", "export.TXT", "archive.2024.csv", "C:\\a.b\\x.xls", "/d/y.xlsx"})
    EXPECT_TRUE(ws::supported(yes)) << yes;
  // The suffix is read from the file name alone, so the dot in a folder's name does not count, and
  // a name that is nothing but a suffix has none.
  for (const char* no : {"scan.jpeg", ".csv", "noext", "C:\\a.pdf\\noext", ""}) EXPECT_FALSE(ws::supported(no)) << no;
}

TEST_F(Workspace, CurrentClientNeedsAValidKnownId) {
  Json settings = Json::object();
  EXPECT_FALSE(ws::current(settings));
  EXPECT_TRUE(settings["clients"].is_object());

  settings = two_clients();
  // Null, empty, unknown, path-like and numeric values all mean no current client; none of them
  // may throw.
  for (const Json& client : {Json(), Json(""), Json("nobody"), Json("../acme"), Json(5)}) {
    settings["client"] = client;
    EXPECT_FALSE(ws::current(settings)) << client.dump();
    EXPECT_EQ(ws::current_entry(settings), nullptr);
  }
  settings.erase("client");
  EXPECT_FALSE(ws::current(settings));

  settings["client"] = "acme";
  const auto acme = ws::current(settings);
  ASSERT_TRUE(acme);
  EXPECT_EQ(acme->id, "acme");
  EXPECT_EQ(acme->name, "Acme");
  EXPECT_EQ(acme->company, "Acme Ltd");
  (*ws::current_entry(settings))["bank_ledger"] = "HDFC";
  // current_entry() points into the settings themselves, so a write through it changes the stored
  // client. The pointer is null when there is no current client.
  EXPECT_EQ(settings["clients"]["acme"]["bank_ledger"], "HDFC");
  settings["client"] = "blue";
  EXPECT_EQ(ws::current(settings)->name, "");
}

TEST_F(Workspace, RulesFolderPerClientAndRemovedClientsKeepTheirId) {
  const QString path = ws::rules_path("acme");
  EXPECT_EQ(path, QDir(home).filePath("clients/acme/learned_rules.yaml"));
  EXPECT_EQ(ws::rules_path("acme"), path);
  // rules_path() has made the folder as a side effect, and calling it a second time for the same
  // client does no harm.
  EXPECT_TRUE(QDir(home).exists("clients/acme"));
  EXPECT_THROW(ws::rules_path("../x"), std::exception);

  // A removed client's rules folder stays; a newcomer never inherits it.
  Json settings = Json::object();
  // Called for the folder it creates. taken_ids() counts such folders besides the clients in the
  // settings, so the free-looking id is passed over.
  ws::rules_path("new-client");
  EXPECT_EQ(ws::new_id("new client", ws::taken_ids(settings)), "new-client-2");
}

TEST_F(Workspace, NoteRecentKeepsOneRecordPerFileNewestFirst) {
  Json settings = Json::object();
  const QString a = file("a.pdf");
  const QString b = file("b.pdf");
  ws::note_recent(settings, a, clock.now(), 10, 2, {{"bank", "HDFC"}, {"company", ""}, {"ledger", Json()}});
  clock.advance(60000);
  ws::note_recent(settings, b, clock.now(), 5, 0, {});
  clock.advance(60000);
  // The same file noted again: its record moves to the front with the new counts, and the list
  // still has two entries.
  ws::note_recent(settings, a, clock.now(), 12, 4, {{"company", "Acme"}});
  const Json& list = settings["recent"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(paths_of(list), QStringList({a, b}));
  EXPECT_EQ(list[0]["opened"], "17-12-2026 10:02");
  EXPECT_EQ(list[0]["lines"], 12);
  EXPECT_EQ(list[0]["done"], 4);
  EXPECT_FALSE(list[0].contains("bank"));  // a new note replaces the record whole
  EXPECT_EQ(list[0]["company"], "Acme");
  std::vector<std::string> members;
  for (const auto& [k, v] : list[1].items()) members.push_back(k);
  // The ordered JSON keeps members as they were written, so their order is checked too. Without
  // extras a record has just these four.
  EXPECT_EQ(members, (std::vector<std::string>{"path", "opened", "lines", "done"}));

  // 31 finished files push out the oldest of them, f0, as 30 finished ones are kept by default.
  // Neither a.pdf, at 4 of 12, nor b.pdf, at 0 of 5, is finished, so both stay on top of that
  // number.
  for (int i = 0; i < 31; ++i) ws::note_recent(settings, file(QStringLiteral("f%1.pdf").arg(i)), clock.now(), 1, 1);
  EXPECT_EQ(settings["recent"].size(), 32u) << "30 finished and the two still being posted";
  EXPECT_EQ(settings["recent"][0]["path"], file("f30.pdf").toStdString());
}

// However many statements are finished after it, one still being posted stays
// remembered; the finished ones are kept up to the setting.
TEST_F(Workspace, OnlyFinishedStatementsGiveWayToNewerOnes) {
  Json settings = {{"finished_kept", 3}};
  ws::note_recent(settings, file("partly.pdf"), clock.now(), 17, 12);
  ws::note_recent(settings, file("unposted.pdf"), clock.now(), 17, 0);
  // 12 lines are posted, but all 17 are settled, which makes this one finished like the five that
  // follow. Of these six the newest three are kept, so it drops out, while the two older
  // unfinished statements stay.
  ws::note_recent(settings, file("skipped.pdf"), clock.now(), 17, 12, {{"settled", 17}});
  for (int i = 0; i < 5; ++i) {
    clock.advance(60000);
    ws::note_recent(settings, file(QStringLiteral("done%1.pdf").arg(i)), clock.now(), 4, 4);
  }
  const auto names = [&](const Json& list) {
    QStringList out;
    for (const QString& path : paths_of(list)) out << QFileInfo(path).fileName();
    return out;
  };
  EXPECT_EQ(names(settings["recent"]), (QStringList{"done4.pdf", "done3.pdf", "done2.pdf", "unposted.pdf", "partly.pdf"}))
      << "a statement whose every line is in Tally or skipped is finished";

  // A lower setting takes effect on every list at once, a client's too.
  settings["clients"] = {{"acme", {{"name", "Acme"}, {"recent", settings["recent"]}}}};
  settings["finished_kept"] = 1;
  // A changed setting does not shorten the lists by itself; this call applies it to the shared
  // list and to the clients' lists.
  ws::keep_finished(settings);
  EXPECT_EQ(names(settings["recent"]), (QStringList{"done4.pdf", "unposted.pdf", "partly.pdf"}));
  EXPECT_EQ(names(settings["clients"]["acme"]["recent"]), names(settings["recent"]));

  // A value that is not a whole number falls back to 30.
  for (const Json& kept : {Json(), Json("many"), Json(2.5)})
    EXPECT_EQ(ws::finished_kept({{"finished_kept", kept}}), 30) << kept.dump();
}

TEST_F(Workspace, PathsAreNormalisedAndComparedWithoutCase) {
  const QString sep = QDir::separator();
  struct Case {
    QString in;
    QString out;
  };
  // Dots are resolved in the text alone, without a look at the disk. In "a/../../x.pdf" the first
  // ".." cancels "a" and the second remains, whereas at a root it is dropped. The double slash of
  // a network share is kept, and so is the case of the letters.
  const std::vector<Case> cases = {
      {"D:/a//b/./x.pdf", "D:/a/b/x.pdf"}, {"D:\\a\\..\\x.pdf", "D:/x.pdf"},  {"a/../../x.pdf", "../x.pdf"},
      {"/a/../../x.pdf", "/x.pdf"},        {"d:\\A\\X.PDF", "d:/A/X.PDF"},     {"//srv/share/x/../y.pdf", "//srv/share/y.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(ws::normalise_path(c.in), QDir::toNativeSeparators(c.out)) << c.in.toStdString();

  // The comparison key ignores case and the kind of slash, though the normalised path keeps its
  // capitals.
  EXPECT_EQ(ws::same_file("D:/a/x.pdf"), ws::same_file("d:\\A\\X.PDF"));
  EXPECT_NE(ws::same_file("D:/a/x.pdf"), ws::same_file("D:/a/y.pdf"));
  // An empty path resolves to the current folder.
  EXPECT_EQ(ws::same_file(QString()), ws::same_file(QDir::currentPath()));

  Json settings = Json::object();
  ws::note_recent(settings, "D:/a/x.pdf", clock.now());
  ws::note_recent(settings, "d:\\A\\X.PDF", clock.now());
  ASSERT_EQ(settings["recent"].size(), 1u);
  // The second note replaces the first, so the path is kept as it was spelled last.
  EXPECT_EQ(settings["recent"][0]["path"], QDir::toNativeSeparators("d:/A/X.PDF").toStdString());
}

TEST_F(Workspace, ClientNoteMovesTheFileOutOfTheSharedList) {
  Json settings = two_clients();
  const QString a = file("a.pdf");
  ws::note_recent(settings, a, clock.now(), 3, 1);
  settings["client"] = "acme";
  ws::note_recent(settings, a, clock.now(), 3, 2);
  // Noting a file for a client takes it off the shared list, or it would appear in both places.
  EXPECT_TRUE(settings["recent"].empty());
  ASSERT_EQ(settings["clients"]["acme"]["recent"].size(), 1u);
  EXPECT_EQ(settings["clients"]["acme"]["recent"][0]["done"], 2);
}

TEST_F(Workspace, HistoryShowsEachFileOnceNewestFirst) {
  Json settings = two_clients();
  const QString x = file("x.pdf");
  const QString shared = file("shared.pdf");
  settings["client"] = "acme";
  ws::note_recent(settings, x, clock.now(), 10, 1);
  clock.advance(60000);
  settings["client"] = "blue";
  // The same file is now recorded for two clients. The history is expected to show the newer
  // record, with 7 lines done.
  ws::note_recent(settings, x, clock.now(), 10, 7);
  settings["client"] = "";
  ws::note_recent(settings, shared, clock.now());  // same minute as blue's record
  // Put in by hand without an opening time, which sorts it behind the dated records.
  settings["recent"].push_back(Json{{"path", file("old.pdf").toStdString()}, {"lines", 1}, {"done", 0}});

  auto h = ws::history(settings);
  ASSERT_EQ(h.size(), 3u);
  // The shared record and blue's have the same minute, and on such a tie the shared list comes
  // first.
  EXPECT_EQ(h[0]["path"], shared.toStdString());
  EXPECT_EQ(h[0]["client"], "(no client)");
  EXPECT_EQ(h[0]["cid"], "");
  EXPECT_EQ(h[1]["path"], x.toStdString());
  EXPECT_EQ(h[1]["client"], "blue");  // no name: the id
  EXPECT_EQ(h[1]["done"], 7);
  EXPECT_EQ(h[2]["path"], file("old.pdf").toStdString());

  ws::forget(settings, "blue", x);
  EXPECT_TRUE(settings["clients"]["blue"]["recent"].empty());
  h = ws::history(settings);
  ASSERT_EQ(h.size(), 3u);
  // With blue's record gone, the older one of the other client comes to light: the history hides
  // repeats but does not delete them.
  EXPECT_EQ(h[1]["client"], "Acme");
  EXPECT_EQ(h[1]["done"], 1);

  const Json before = settings;
  ws::forget(settings, "gone", x);
  // An unknown client id changes nothing and does not touch the shared list instead.
  EXPECT_EQ(settings, before);
  ws::forget(settings, "", shared);
  // The empty id stands for the shared list: one record goes, old.pdf stays, and the clients'
  // lists are left alone.
  EXPECT_EQ(settings["recent"].size(), 1u);
  EXPECT_EQ(settings["clients"], before["clients"]);

  Json empty = Json::object();
  EXPECT_TRUE(ws::history(empty).empty());
  EXPECT_TRUE(empty["clients"].is_object());
}

TEST_F(Workspace, StatusOfARememberedStatement) {
  const QString there = file("s.pdf");
  struct Case {
    QString path;
    Json lines, done;
    QString label, colour;
    Json settled = nullptr;  // lines in Tally or kept out of posting; none: a record kept before they were counted
  };
  // A missing file is reported before any count is looked at. More lines done than there are still
  // means posted, and counts that are not numbers are treated as none. With "settled" present,
  // reaching the line count gives "Done"; below that the label still quotes "done", so 3 settled
  // and 0 posted read "0 of 10 done".
  const std::vector<Case> cases = {
      {tmp.filePath("gone.pdf"), 10, 10, "File moved", "review"},
      {there, 10, 10, "Posted", "matched"},
      {there, 10, 12, "Posted", "matched"},
      {there, 10, 3, "Partial \u00B7 3 of 10 done", "needs"},
      {there, 10, 0, "Not posted", "skipped"},
      {there, 0, 0, "Not posted", "skipped"},
      {there, "ten", "3", "Not posted", "skipped"},
      // Lines kept out of posting finish a statement as the batch counts them.
      {there, 10, 0, "Done", "matched", 10},
      {there, 10, 4, "Done", "matched", 10},
      {there, 10, 2, "Partial \u00B7 2 of 10 done", "needs", 5},
      {there, 10, 0, "Partial \u00B7 0 of 10 done", "needs", 3},
  };
  for (const Case& c : cases) {
    Json record{{"path", c.path.toStdString()}, {"lines", c.lines}, {"done", c.done}};
    // The member is written just for the cases that name it, so the others check records that lack
    // it.
    if (!c.settled.is_null()) record["settled"] = c.settled;
    const auto [label, colour] = ws::state(record);
    EXPECT_EQ(label, c.label) << c.lines.dump() << " " << c.done.dump();
    EXPECT_EQ(colour, c.colour);
  }
}

TEST(WorkspaceDedupe, FirstRecordPerFileAndOnlyWithAPath) {
  // Record 3 is the same file as record 1 in other spelling, and record 2 and the unnumbered one
  // have no usable path, which leaves 1 and 4.
  const Json records = Json::parse(R"([{"path": "D:/a.pdf", "n": 1}, {"n": 2}, {"path": ""},
                                       {"path": "d:\\A.PDF", "n": 3}, {"path": "D:/b.pdf", "n": 4}])");
  const Json kept = ws::_dedupe(records);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0]["n"], 1);
  EXPECT_EQ(kept[1]["n"], 4);
  // Null in place of a list gives an empty list.
  EXPECT_TRUE(ws::_dedupe(Json()).empty());
}
