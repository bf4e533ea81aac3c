// The clients dialog, worked through the prompts seam: every change lands in
// the settings map at once, whatever the dialog's end.
#include "app/dialogs/clients_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include "app/workspace/workspace.h"
#include "tests/support/scripted_prompts.h"

using app::dialogs::ClientsDialog;
using Json = nlohmann::ordered_json;

namespace {

// Points the program's home at a temporary folder, so that the rules folders made for clients land
// there, and answers the dialog's message boxes and file pickers from a script. The answers have
// to be queued before the call that asks for them.
class ClientsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    saved_home = qgetenv("KORVANE_HOME");
    // qgetenv returns an empty value both for an unset variable and for an empty one, so whether
    // it was set is remembered apart.
    had_home = qEnvironmentVariableIsSet("KORVANE_HOME");
    qputenv("KORVANE_HOME", tmp.filePath("data").toUtf8());
  }
  // The environment belongs to the process: without this, later tests would work in a folder that
  // has been deleted.
  void TearDown() override {
    if (had_home) qputenv("KORVANE_HOME", saved_home);
    else qunsetenv("KORVANE_HOME");
  }
  // Makes an empty file and returns its path with native separators, the form in which the dialog
  // reports paths. The file is closed when f goes out of scope, so nothing holds it open.
  QString existing(const QString& name) const {
    QFile f(tmp.filePath(name));
    f.open(QIODevice::WriteOnly);
    return QDir::toNativeSeparators(tmp.filePath(name));
  }
  QStringList rows(const QListWidget* list) const {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
  }
  QTemporaryDir tmp;
  QByteArray saved_home;
  bool had_home = false;
  ScriptedPrompts prompts;
};

// The three differ on purpose: "a" has a member the dialog has no field for, "b" is the current
// client with empty fields, and "c" lacks a name and a recent list. The ordered JSON keeps them in
// this order, which the list rows rely on.
Json three_clients() {
  return Json::parse(R"({"client": "b", "clients": {
      "a": {"name": "Alpha", "company": "Alpha Ltd", "folder": "D:/alpha", "recent": [], "bank_ledger": "HDFC"},
      "b": {"name": "Bravo", "company": "", "folder": "", "recent": []},
      "c": {"company": ""}}})");
}

}  // namespace

TEST_F(ClientsDialogTest, WithoutClientsSaveAndWorkOnAddANewClient) {
  Json settings = Json::object();
  ClientsDialog d(settings, {});
  // Opening the dialog is enough to create the "clients" object in the caller's settings.
  EXPECT_TRUE(settings["clients"].is_object());
  EXPECT_EQ(d.list->count(), 0);
  EXPECT_EQ(d.name->text(), "");
  EXPECT_EQ(d.company->count(), 1);  // the empty first item only
  // With no client to save into, saving first adds one under the default name. The same holds for
  // _use() below, which also makes the new client the current one.
  d._save();
  EXPECT_EQ(settings["clients"], Json::parse(R"({"new-client": {"name": "New client", "company": "", "folder": "",
                                                                 "recent": []}})"));
  EXPECT_EQ(d.name->text(), "New client");

  Json other = Json::object();
  ClientsDialog use(other, {});
  use._use();
  EXPECT_EQ(use.result(), QDialog::Accepted);
  EXPECT_EQ(other["client"], "new-client");
}

// With no client yet, what the user typed is the new client, not "New client".
TEST_F(ClientsDialogTest, WithoutClientsSaveKeepsTheTypedFields) {
  Json settings = Json::object();
  ClientsDialog d(settings, {});
  // The blanks around the name are cut before it is stored, and the id is made from it: the blank,
  // ampersand and blank between the two words become one hyphen.
  d.name->setText("  Sharma & Sons ");
  d.company->setEditText("Sharma Traders (2025-26)");
  d.folder->setText("/statements/sharma");
  d._save();
  EXPECT_EQ(settings["clients"], Json::parse(R"json({"sharma-sons": {"name": "Sharma & Sons",
      "company": "Sharma Traders (2025-26)", "folder": "/statements/sharma", "recent": []}})json"));
  EXPECT_EQ(d.list->count(), 1);
  EXPECT_EQ(d.name->text(), "Sharma & Sons");
}

TEST_F(ClientsDialogTest, AddTwiceRenameAndTheIdsStay) {
  Json settings = Json::object();
  ClientsDialog d(settings, {"Acme Traders", "Beta & Sons"});
  // Both clients get the same name, so the second id takes a number to stay unique, and the newest
  // client is the one selected.
  d._add();
  d._add();
  EXPECT_EQ(d._ids(), QStringList({"new-client", "new-client-2"}));
  EXPECT_EQ(d._cid(), "new-client-2");
  // The default name comes up selected, so that typing replaces it.
  EXPECT_TRUE(d.name->hasSelectedText());
  d.name->setText("  Zen Traders ");
  d.company->setEditText(" Typed Co ");
  d.folder->setText(" D:/zen ");
  d._save();
  // The client is renamed but keeps the id "new-client-2". The id also names the folder of its
  // learned rules, so a new id would cut the client off from them.
  EXPECT_EQ(settings["clients"]["new-client-2"], Json::parse(R"({"name": "Zen Traders", "company": "Typed Co",
                                                                  "folder": "D:/zen", "recent": []})"));
  EXPECT_EQ(rows(d.list), QStringList({"New client", "Zen Traders"}));
  QStringList offered;
  for (int i = 0; i < d.company->count(); ++i) offered << d.company->itemText(i);
  // A company typed by hand is stored with the client but does not join the offered ones, which
  // remain the empty item and the names passed in.
  EXPECT_EQ(offered, QStringList({"", "Acme Traders", "Beta & Sons"}));
}

TEST_F(ClientsDialogTest, OpensOnTheCurrentClientOrTheFirst) {
  // An empty or unknown current client opens the first one, "a". Client "c" has no name and is
  // listed under its id.
  for (const char* client : {"b", "", "zzz"}) {
    Json settings = three_clients();
    settings["client"] = client;
    ClientsDialog d(settings, {});
    EXPECT_EQ(rows(d.list), QStringList({"Alpha", "Bravo", "c"}));
    EXPECT_EQ(d._cid(), std::string(client) == "b" ? "b" : "a") << client;
  }
  Json settings = three_clients();
  settings["client"] = "a";
  ClientsDialog d(settings, {});
  EXPECT_EQ(d.name->text(), "Alpha");
  EXPECT_EQ(d.company->currentText(), "Alpha Ltd");  // shown though not offered
  EXPECT_EQ(d.folder->text(), "D:/alpha");
}

TEST_F(ClientsDialogTest, SavingKeepsOtherMembersAndAnEmptyNameIsRefused) {
  Json settings = three_clients();
  settings["client"] = "a";
  ClientsDialog d(settings, {});
  d.name->setText("Alpha Two");
  d._save();
  // Saving writes just the members the form has fields for. Replacing the whole record would lose
  // the bank ledger set elsewhere.
  EXPECT_EQ(settings["clients"]["a"]["bank_ledger"], "HDFC");
  EXPECT_EQ(settings["clients"]["a"]["name"], "Alpha Two");

  // Unsaved edits go when another client is shown.
  d.name->setText("lost");
  // Moving to another row and back fills the fields from the settings again, which drops the text
  // typed above.
  d.list->setCurrentRow(1);
  d.list->setCurrentRow(0);
  EXPECT_EQ(d.name->text(), "Alpha Two");

  // An empty name: a warning, nothing stored, yet Work on this client accepts.
  d.name->setText("   ");
  prompts.then(QMessageBox::Ok);
  d._use();
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(prompts.seen()[0].title, "Clients");
  EXPECT_EQ(prompts.seen()[0].text, "Enter the client's name.");
  EXPECT_EQ(settings["clients"]["a"]["name"], "Alpha Two");
  // The refused name does not stop the dialog from closing: the client is made current under the
  // name it already had.
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(settings["client"], "a");
}

TEST_F(ClientsDialogTest, RemoveAsksAndLeavesFilesAlone) {
  Json settings = three_clients();
  ClientsDialog d(settings, {});
  ASSERT_EQ(d._cid(), "b");
  // Answering No leaves all three clients in place.
  prompts.then(QMessageBox::No);
  d._remove();
  EXPECT_EQ(d._ids().size(), 3);
  EXPECT_EQ(prompts.seen().back().title, "Remove client");

  prompts.then(QMessageBox::Yes);
  d._remove();
  EXPECT_EQ(d._ids(), QStringList({"a", "c"}));
  // Removing the current client empties the "client" setting. The dialog then selects the first
  // remaining row, but that does not make it the current client.
  EXPECT_EQ(settings["client"], "");
  EXPECT_EQ(d._cid(), "a");

  settings["client"] = "c";
  // The setting was changed behind the dialog's back, so the list is filled again. Row 0 is then
  // "a", which is not the current client, and removing it must leave "c" current.
  d._fill();
  d.list->setCurrentRow(0);
  prompts.then(QMessageBox::Yes);
  d._remove();
  EXPECT_EQ(d._cid(), "c");
  EXPECT_EQ(settings["client"], "c");
}

// A removed client's learned rules stay on disk, and a client added later
// never works with them.
TEST_F(ClientsDialogTest, ANewClientNeverInheritsARemovedClientsRules) {
  Json settings = Json::object();
  ClientsDialog d(settings, {});
  d._add();
  // Asking for the path also creates the client's folder, so the file can be opened for writing on
  // the next line.
  const QString rules = app::workspace::rules_path("new-client");
  QFile(rules).open(QIODevice::WriteOnly);
  prompts.then(QMessageBox::Yes);
  d._remove();
  EXPECT_TRUE(QFile::exists(rules));
  d._add();
  // "new-client" is free in the settings again, but its folder is still on disk, and that keeps
  // the id taken.
  EXPECT_EQ(d._ids(), QStringList({"new-client-2"}));
}

TEST_F(ClientsDialogTest, RecentStatementsOncePerFileWithTheirProgress) {
  const QString may = existing("May 2024.pdf");
  const QString gone = QDir::toNativeSeparators(tmp.filePath("gone.pdf"));
  Json settings = Json::object();
  settings["client"] = "a";
  // Four records leave two rows: the second is the first file again in capitals, and the last has
  // no path. The record of the missing file has no "done", which is shown as 0.
  settings["clients"]["a"] = {{"name", "A"}, {"company", ""}, {"folder", ""},
                              {"recent", Json::array({{{"path", may.toStdString()}, {"opened", "03-06-2024 14:05"},
                                                       {"lines", 57}, {"done", 41}},
                                                      {{"path", may.toUpper().toStdString()}, {"opened", "x"}},
                                                      {{"path", gone.toStdString()}, {"opened", "01-06-2024 09:00"},
                                                       {"lines", 57}},
                                                      {{"opened", "no path"}}})}};
  ClientsDialog d(settings, {});
  EXPECT_EQ(rows(d.recent),
            QStringList({"May 2024.pdf   \u00B7  03-06-2024 14:05  \u00B7  41 of 57 done",
                         "gone.pdf   \u00B7  01-06-2024 09:00  \u00B7  0 of 57 done   \u00B7  file moved / deleted"}));
  // The shortened list is also written back to the settings, not just shown.
  EXPECT_EQ(settings["clients"]["a"]["recent"].size(), 2u);
  EXPECT_EQ(d.recent->item(0)->toolTip(), may);

  // A statement that is gone: the box, then Close keeps it, Remove from list drops it.
  prompts.then(QMessageBox::Close).then(QMessageBox::Discard);
  // The first answer, Close, leaves the row where it is, so the next call asks about the same row
  // again and gets Discard.
  d._open(d.recent->item(1));
  EXPECT_EQ(d.recent->count(), 2);
  d._open(d.recent->item(1));
  ASSERT_EQ(prompts.seen().size(), 2u);
  EXPECT_EQ(prompts.seen()[0].title, "Statement not found");
  EXPECT_TRUE(prompts.seen()[0].text.startsWith("This statement is no longer at:\n" + gone + "\n\nIt was moved"));
  EXPECT_EQ(d.recent->count(), 1);
  EXPECT_EQ(settings["clients"]["a"]["recent"].size(), 1u);
  // Neither answer ends the dialog or chooses a statement: the result is still 0 and open_path is
  // empty.
  EXPECT_EQ(d.result(), 0);
  EXPECT_FALSE(d.open_path);

  // One that is there: saved, made current, accepted.
  d.name->setText("A renamed");
  d._open(d.recent->item(0));
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.open_path, may);
  // The name typed just before was saved on the way, although _save() was not called here.
  EXPECT_EQ(settings["clients"]["a"]["name"], "A renamed");
}

TEST_F(ClientsDialogTest, BrowsePicksTheStatementsFolder) {
  Json settings = three_clients();
  ClientsDialog d(settings, {});
  // The first picker is cancelled, which leaves the field as it was; the second returns a folder.
  prompts.then(ScriptedPrompts::Cancel{}).then(QString("/data/bravo"));
  d._pick();
  EXPECT_EQ(d.folder->text(), "");
  EXPECT_EQ(prompts.seen()[0].title, "Statements folder");
  // This client has no folder yet, so the picker starts in the user's home directory.
  EXPECT_EQ(prompts.seen()[0].text, QDir::homePath());
  d._pick();
  EXPECT_EQ(d.folder->text(), QDir::toNativeSeparators("/data/bravo"));
  EXPECT_EQ(settings["clients"]["b"]["folder"], "");  // stored only by Save
}
