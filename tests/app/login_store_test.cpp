// The sign-in store: first start, damaged and lost files, the growing wait,
// hand-edited records, password rules and a store that cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <ctime>
#include <functional>

#include "app/login/users.h"
#include "tests/support/frozen_folder.h"
#include "tests/support/small_disk.h"
#include "tests/support/qt_print.h"
#include "zel/pycompat/pyjson.h"

namespace app::login {
namespace {

using json = nlohmann::ordered_json;

// A low iteration count keeps hand-made records fast to check.
constexpr int FAST = 1000;

// Every test works in its own temporary directory, with the data folder and the mirror directory
// side by side in it, so no store or marker passes from one test to the next. Tests build `Users`
// themselves, because what its constructor does with the files it finds is what they check.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable belongs to the whole process, so it is set before a test builds its first
    // `Users` and cleared again in TearDown.
    qputenv("KORVANE_MIRROR_DIR", (dir.path() + "/mirror").toUtf8());
    folder = dir.path() + "/data";
    QDir().mkpath(folder);
  }
  void TearDown() override { qunsetenv("KORVANE_MIRROR_DIR"); }

  QString path() const { return folder + "/users.json"; }
  // A failed ASSERT returns from this helper alone and the test runs on. It also needs a function
  // returning void, which is why `read` below uses EXPECT.
  void write(const QByteArray& bytes) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Goes through the same writer that the expected bytes of the unwritable-store test come from,
  // with Python's separators.
  void write(const json& store) { write(QByteArray::fromStdString(zel::pyjson::dumps(store))); }
  // Reads the file anew at each call, so an expectation sees what was saved and not what a `Users`
  // holds in memory. A missing file gives empty text, on which the parse throws.
  json read() const {
    QFile f(path());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return json::parse(f.readAll().toStdString());
  }
  // The salt is fixed, so one password gives one hash. `hash` takes the salt as raw bytes while
  // the record holds it in hex, and "iter" must be the count the hash was made with, or the right
  // password would no longer match.
  static json record(const QString& pw, bool must_change = false) {
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    return {{"salt", salt.toHex().toStdString()}, {"hash", hash(pw, salt, FAST).toStdString()}, {"iter", FAST},
            {"must_change", must_change}};
  }
  // A store whose "admin" signs in with "right pw 1".
  void own_password_store(json extra = json::object()) {
    json store{{"users", {{"admin", record("right pw 1")}}}, {"fails", 0}, {"locked_until", 0}};
    // Members of `extra` come after the defaults and replace them: {"fails", 3} turns the 0 above
    // into 3, and a new name such as "locked" is added.
    for (auto& [k, v] : extra.items()) store[k] = v;
    write(store);
    // An account with its own password goes with a marked folder, the state a loaded store of this
    // kind ends in.
    set_marker(folder);
  }
  QStringList set_aside_files() const {
    return QDir(folder).entryList({"users.json.unreadable-*"}, QDir::Files);
  }

  QTemporaryDir dir;
  QString folder;
  const QString temp = nonce() + "-" + nonce();  // a first-start password made for this run
};

TEST_F(Store, FirstStartWritesTheFirstAccountWithTheFirstStartPassword) {
  Users users(folder, {}, {}, {}, {}, temp);
  QFile f(path());
  // The file is read before any sign-in, so it shows what the constructor alone wrote into an
  // empty folder.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_FALSE(text.contains('\n'));
  const json store = json::parse(text.toStdString());
  EXPECT_EQ(store.size(), 3u);
  // `ordered_json` keeps the order of the file, so `begin()` is the member written first.
  EXPECT_EQ(store.begin().key(), "users");
  EXPECT_EQ(store["fails"], 0);
  const json& admin = store["users"]["admin"];
  EXPECT_EQ(admin["iter"], ITER);
  // The salt is stored as hex, two digits a byte: 32 digits are 16 bytes.
  EXPECT_EQ(admin["salt"].get<std::string>().size(), 32u);
  EXPECT_EQ(admin["must_change"], true);
  EXPECT_TRUE(text.contains(R"({"salt": ")")) << "the record's members in their order, Python's separators";

  EXPECT_FALSE(users.chooses_first_password());
  EXPECT_EQ(users.login(" Admin ", temp, 1000).ok, true);
  EXPECT_TRUE(users.must_change("admin"));
  // Signing in with the first-start password does not mark the folder. The marker stands for a
  // password the user chose, and it is what makes a lost store come back locked.
  EXPECT_FALSE(marker(folder));
  EXPECT_EQ(users.set_password("admin", temp).message, "Choose a password different from the temporary one.");
}

TEST_F(Store, WithoutAFirstStartPasswordNoPasswordOpensTheFirstAccountUntilOneIsChosen) {
  // A null first-start password still creates the account, but one that has no password to sign in
  // with.
  Users users(folder, {}, {}, {}, {}, QString());
  EXPECT_TRUE(users.chooses_first_password());
  // Typing nothing must not match an account that has no password yet.
  EXPECT_FALSE(users.login("admin", "", 1000).ok);
  EXPECT_TRUE(users.must_change("admin"));
  EXPECT_TRUE(users.set_password("admin", "chosen pw 1").ok);
  EXPECT_FALSE(users.chooses_first_password());
  // A second `Users` on the same folder knows only what is in the file, so this shows that the
  // chosen password was saved.
  EXPECT_TRUE(Users(folder, {}, {}, {}, {}, QString()).login("admin", "chosen pw 1", 2000).ok);
}

TEST_F(Store, NamesAreTrimmedAndLowerCasedWhilePasswordsAreExact) {
  own_password_store();
  Users users(folder);
  EXPECT_TRUE(users.login("  Admin\t", "right pw 1", 1000).ok);
  for (const char* wrong : {"Right pw 1", "right pw 1 ", " right pw 1"})
    EXPECT_EQ(users.login("admin", wrong, 1000).message, "User name or password is not correct.") << wrong;
  EXPECT_EQ(users.login("nobody", "right pw 1", 1000).message, "User name or password is not correct.");
  // Three wrong spellings and one unknown name make 4: unknown names count in the same counter.
  // The total stays below the five at which the wait starts, so each answer above is the plain
  // one.
  EXPECT_EQ(read()["fails"], 4);
}

TEST_F(Store, DamagedFilesAreSetAsideAndReplacedByTheFirstStartOrTheLockedStore) {
  // Well-formed by itself; it is used below behind a byte-order mark, so that the mark is what the
  // case is about.
  const QByteArray valid = R"({"users": {"admin": {"salt": "00", "hash": "00", "iter": 1, "must_change": true}}})";
  // Several of these are good JSON and are refused for what they hold: no "users", a list, an
  // account that is a number, and no accounts without a true "locked". The others are broken
  // syntax, a leading byte-order mark and bytes that are not UTF-8.
  const QList<QByteArray> damaged = {"{}", "[]", "{broken", "\xEF\xBB\xBF" + valid, R"({"users": {"admin": 5}})",
                                     R"({"users": {}, "locked": false})", "\xFF\xFE"};
  for (const bool with_marker : {false, true}) {
    for (const QByteArray& bytes : damaged) {
      // Both folders are emptied for each round. A set-aside file left from the round before would
      // make the count below 2, and a leftover marker would turn a first start into a locked
      // store.
      QDir(folder).removeRecursively();
      QDir(dir.path() + "/mirror").removeRecursively();
      QDir().mkpath(folder);
      if (with_marker) set_marker(folder);
      write(bytes);
      Users users(folder, {}, {}, {}, {}, temp);
      // The marker decides what replaces the damaged file: with it a locked store, without it a
      // first start whose account must change its password.
      EXPECT_EQ(users.locked(), with_marker) << bytes.toStdString();
      EXPECT_EQ(users.must_change("admin"), !with_marker) << bytes.toStdString();
      const QStringList aside = set_aside_files();
      ASSERT_EQ(aside.size(), 1) << bytes.toStdString();
      QFile kept(folder + "/" + aside[0]);
      ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
      EXPECT_EQ(kept.readAll(), bytes) << "the damaged file is kept as it was";
    }
  }
}

TEST_F(Store, ALostStoreAfterAPasswordWasChosenComesBackLocked) {
  {
    // The inner block ends this `Users` before the file is removed, so the one built afterwards
    // has only the folder and the marker to go by.
    Users users(folder, {}, {}, {}, {}, temp);
    ASSERT_TRUE(users.set_password("admin", "chosen pw 1").ok);
  }
  EXPECT_TRUE(marker(folder));
  QFile::remove(path());
  Users users(folder, {}, {}, {}, {}, temp);
  EXPECT_TRUE(users.locked());
  EXPECT_FALSE(users.must_change("admin"));
  // The locked store is written at once, with no account in it. The comparison of `ordered_json`
  // values covers the order of the members too.
  EXPECT_EQ(read(), json::parse(R"({"users": {}, "locked": true, "fails": 0, "locked_until": 0})"));
  EXPECT_FALSE(users.login("admin", temp, 1000).ok);
  EXPECT_FALSE(users.login("admin", "chosen pw 1", 1000).ok);
  // Neither the first-start password nor the chosen one opens a locked store, yet both attempts
  // are counted, which gives 2.
  EXPECT_EQ(read()["fails"], 2);

  // The file itself carries the lock: removing the marker does not open it.
  QFile::remove(marker_file());
  EXPECT_TRUE(Users(folder, {}, {}, {}, {}, temp).locked());
}

TEST_F(Store, ANewDataFolderStartsAsAFirstStartWhereAnotherFolderHadItsPasswordChosen) {
  {
    Users users(folder, {}, {}, {}, {}, temp);
    ASSERT_TRUE(users.set_password("admin", "chosen pw 1").ok);
  }
  // This folder is new while the marker file, one for both folders, already names the first
  // folder. The marker has to be matched by folder, or this start would come up locked.
  const QString fresh = dir.path() + "/another data folder";
  QDir().mkpath(fresh);
  Users other(fresh, {}, {}, {}, {}, temp);
  EXPECT_FALSE(other.locked());
  EXPECT_TRUE(other.login("admin", temp, 1000).ok);
  EXPECT_TRUE(other.must_change("admin"));

  // Both folders are marked once each has its own password; each one lost comes back locked.
  ASSERT_TRUE(other.set_password("admin", "other pw 2").ok);
  // Marking the second folder must keep the first one's entry.
  EXPECT_TRUE(marker(folder) && marker(fresh));
  QFile::remove(fresh + "/users.json");
  EXPECT_TRUE(Users(fresh, {}, {}, {}, {}, temp).locked());
  EXPECT_FALSE(Users(folder, {}, {}, {}, {}, temp).locked());
}

TEST_F(Store, AMarkerThatNamesNoFolderLocksNoFolder) {
  // What a version that did not name folders left behind.
  QDir().mkpath(QFileInfo(marker_file()).absolutePath());
  QFile old(marker_file());
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("1");
  // Closing writes the byte out before `Users` looks at the file.
  old.close();
  Users users(folder, {}, {}, {}, {}, temp);
  EXPECT_FALSE(users.locked());
  EXPECT_TRUE(users.must_change("admin"));
  ASSERT_TRUE(users.set_password("admin", "chosen pw 1").ok);
  // Choosing a password marks the folder even where the marker file held content that names none.
  EXPECT_TRUE(marker(folder));
}

TEST_F(Store, LoadingWritesTheMarkerOnlyForAnAccountWithItsOwnPassword) {
  // `must_change` is true, so the only password here is still a temporary one and loading leaves
  // the folder unmarked.
  write(json{{"users", {{"admin", record("first pw 1", true)}}}, {"fails", 0}, {"locked_until", 0}});
  Users first(folder);
  EXPECT_FALSE(marker(folder));
  // One account with its own password is enough, even beside one that still has to change. The
  // store also loads without a "locked_until".
  write(json{{"users", {{"admin", record("first pw 1", true)}, {"ravi", record("own pw 1")}}}, {"fails", 0}});
  Users second(folder);
  EXPECT_TRUE(marker(folder));
}

TEST_F(Store, TheWaitStartsAtTheFifthWrongAttemptAndDoubles) {
  own_password_store();
  Users users(folder);
  // The time is handed to each call, so the test walks through the waits without sleeping.
  double now = 1000;
  // From the fifth attempt the wait is 30 seconds times 2 for each further one: the sixth gives 60
  // and the eleventh 30 * 64 = 1920. The twelfth would give 3840 but stays at 1920, the longest
  // wait.
  const std::vector<std::pair<int, int>> waits = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 30}, {6, 60}, {7, 120},
                                                  {8, 240}, {9, 480}, {10, 960}, {11, 1920}, {12, 1920}};
  for (const auto& [fails, wait] : waits) {
    EXPECT_EQ(users.login("admin", "wrong", now).message, "User name or password is not correct.");
    EXPECT_EQ(read()["fails"], fails);
    EXPECT_EQ(users.wait_seconds(now), wait) << fails;
    // During a wait the right password is refused as well. After 29.6 of 30 seconds 0.4 remain,
    // which are rounded up to 1, so the message never offers zero seconds and uses the singular.
    if (wait == 30) {
      EXPECT_EQ(users.login("admin", "right pw 1", now).message, "Too many wrong attempts. Try again in 30 seconds.");
      EXPECT_EQ(users.login("admin", "right pw 1", now + 29.6).message,
                "Too many wrong attempts. Try again in 1 second.");
      EXPECT_EQ(read()["fails"], 5) << "a refused attempt during the wait is not counted";
    }
    // Moves to the exact end of the wait, where the next attempt must be taken again. For the
    // first four the wait is 0 and the time stands still.
    now += wait;
  }
  EXPECT_TRUE(users.login("admin", "right pw 1", now).ok);
  EXPECT_EQ(read()["fails"], 0);
  EXPECT_EQ(read()["locked_until"], 0);
  EXPECT_EQ(users.wait_seconds(now), 0);
}

// Processor time of this thread, which other work on the computer does not stretch.
double thread_seconds(const std::function<void()>& work) {
  timespec start{}, end{};
  // This clock counts the calling thread only, so `work` has to do its hashing in this thread;
  // work handed to another thread would not be measured.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  work();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
  // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s is 1 + (-0.8) = 0.2
  // s.
  return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
}

TEST_F(Store, AnUnknownNameCostsTheHashingAKnownOneDoes) {
  const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
  // Hashed with the default count and not with FAST. A cheap record would make `known` so small
  // that the comparisons below would hold without showing much.
  const json admin{{"salt", salt.toHex().toStdString()}, {"hash", hash("right pw 1", salt).toStdString()},
                   {"iter", ITER}, {"must_change", false}};
  write(json{{"users", {{"admin", admin}}}, {"fails", 0}, {"locked_until", 0}});
  Users users(folder);
  const double known = thread_seconds([&] { EXPECT_FALSE(users.login("admin", "wrong pw 1").ok); });
  const double unknown = thread_seconds([&] { EXPECT_FALSE(users.login("nobody", "wrong pw 1").ok); });
  // Half the time leaves room for uneven measurements, while a refusal that skipped the hashing
  // would fall far below it.
  EXPECT_GT(unknown, known / 2) << "known " << known << " s, unknown " << unknown << " s";

  // A locked store has no account at all, and its refusal must still take the time of a hash.
  write(json{{"users", json::object()}, {"locked", true}, {"fails", 0}, {"locked_until", 0}});
  Users locked(folder);
  const double none = thread_seconds([&] { EXPECT_FALSE(locked.login("admin", "wrong pw 1").ok); });
  EXPECT_GT(none, known / 2) << "known " << known << " s, in a locked store " << none << " s";
}

TEST_F(Store, HandEditedRecordsAreWrongPasswordsAndBadNumbersCountAsZero) {
  const json good = record("right pw 1");
  std::vector<std::pair<const char*, json>> broken;
  // Each entry spoils one member of a record that would otherwise accept the password. "abc" has
  // an odd number of hex digits, "00" is hex but too short for a hash, and a count of
  // 1'000'000'000'000 has to be refused before hashing starts, or the sign-in would not return in
  // reasonable time.
  for (const auto& [key, value] : std::vector<std::pair<const char*, json>>{
           {"salt", "not hex!"}, {"salt", "abc"}, {"salt", 12}, {"hash", "xyz"}, {"hash", "00"},
           {"iter", 0}, {"iter", -5}, {"iter", 1'000'000'000'000LL}, {"iter", "600000"}, {"iter", 1.5}}) {
    json r = good;
    r[key] = value;
    broken.emplace_back(key, r);
  }
  json no_hash = good;
  no_hash.erase("hash");
  broken.emplace_back("no hash", no_hash);
  broken.emplace_back("empty", json::object());
  for (const auto& [what, r] : broken) {
    // The counter and the end of the wait are text here and are read as 0: there is no wait, and
    // the one wrong attempt is saved as 1.
    write(json{{"users", {{"admin", r}}}, {"fails", "many"}, {"locked_until", "later"}});
    Users users(folder);
    EXPECT_EQ(users.wait_seconds(1000), 0) << what;
    EXPECT_EQ(users.login("admin", "right pw 1", 1000).message, "User name or password is not correct.")
        << what << " " << r.dump();
    EXPECT_EQ(read()["fails"], 1) << what;
  }
  // A "users" that is no object next to a true "locked": refused, never a crash.
  write(json{{"users", "none"}, {"locked", true}, {"fails", 2.5}});
  Users odd(folder);
  EXPECT_TRUE(odd.locked());
  EXPECT_FALSE(odd.login("admin", "x", 1000).ok);
  EXPECT_FALSE(odd.must_change("admin"));
  // Choosing a password replaces the unusable "users" and takes the lock away.
  EXPECT_TRUE(odd.set_password("admin", "chosen pw 1").ok);
  EXPECT_FALSE(odd.locked());
}

TEST_F(Store, NewPasswordsNeedEightCharactersWithLettersAndNumbers) {
  // Starts from a locked store with a reset nonce and a running count, to see which members a
  // password change removes and which it leaves.
  own_password_store({{"locked", true}, {"reset_nonce", "ABCDEFGH"}, {"fails", 3}, {"locked_until", 5.5}});
  Users users(folder, {}, {}, {}, {}, temp);
  const QString rule = "Use at least 8 characters with letters and numbers.";
  // A password needs eight characters that are neither all letters nor all digits, so a symbol or
  // a space beside them is enough. The last one is 8 characters but 7 * 2 + 1 = 15 QChar units, as
  // its letters are surrogate pairs.
  const std::vector<std::pair<QString, bool>> cases = {
      {"abc1234", false},  {"12345678", false}, {"abcdefgh", false}, {QString::fromUtf8("äöüßéèçñ"), false},
      {"abcdefg1", true},  {"abcdefg!", true},  {"1234567 ", true},  {QString::fromUtf8("𝒜𝒜𝒜𝒜𝒜𝒜𝒜1"), true}};
  // "ravi" is not in the store at first: setting a password creates the account, and later
  // accepted ones replace it.
  for (const auto& [pw, accepted] : cases)
    EXPECT_EQ(users.set_password("ravi", pw).message, accepted ? "Password changed." : rule) << pw.toStdString();
  const json store = read();
  EXPECT_FALSE(store.contains("locked"));
  EXPECT_FALSE(store.contains("reset_nonce"));
  // Changing a password does not clear the wrong attempts or the wait, and 5.5 keeps its fraction.
  EXPECT_EQ(store["fails"], 3);
  EXPECT_EQ(store["locked_until"], 5.5);
  EXPECT_EQ(store["users"]["ravi"]["must_change"], false);
  EXPECT_EQ(store["users"]["ravi"]["iter"], ITER);
}

TEST_F(Store, AStoreThatCannotBeWrittenIsATypedError) {
  // Root can write anywhere, so the folder is made impossible: a path below a file.
  QFile blocker(dir.path() + "/plain-file");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // The constructor has to write the first-start store, so it throws where it cannot.
  EXPECT_THROW(Users(dir.path() + "/plain-file/data", {}, {}, {}, {}, temp), StoreWriteError);

  own_password_store();
  Users users(folder);
  // `users` has already loaded its store, so the failure comes when the sign-in saves the count,
  // and it arrives as text in the result and not as an exception.
  QDir(folder).removeRecursively();
  QFile(folder).open(QIODevice::WriteOnly);  // the data folder's name is now a file
  const Result wrong = users.login("admin", "wrong", 1000);
  EXPECT_FALSE(wrong.ok);
  EXPECT_TRUE(wrong.not_kept.startsWith("Korvane could not save its sign-in file")) << wrong.not_kept;
}

// A sign-in on a store that cannot be written (a full disk, a folder nothing
// may be created in): the attempts before it, the password typed, and
// whether it signs in and says what it could not keep.
struct StuckSignIn {
  const char* name;
  // Must stay below 5, or a wait could refuse the right password.
  int fails_before;
  const char* password;
  bool signs_in;
  bool tells_not_kept;
};

// With no wrong attempts before it, the right password leaves nothing to save, so nothing is lost.
// After 3, the reset to 0 cannot be kept, and a wrong password loses its count of 1.
const StuckSignIn STUCK_SIGN_INS[] = {
    {"right_password_nothing_to_change", 0, "right pw 1", true, false},
    {"right_password_after_wrong_ones", 3, "right pw 1", true, true},
    {"wrong_password", 0, "wrong pw 1", false, true},
};

// Runs `work` on a data folder holding `store`, once nothing can be written
// there any more: the disk filled, or the folder frozen. Returns why not
// where this computer cannot do that.
using Unwritable = std::function<std::optional<QString>(const QString& scratch, const json& store,
                                                         const std::function<void(const QString& data)>& work)>;

// Does what the fixture's `write` does, for the table below, which stands outside the fixture and
// uses other folders.
void put_store(const QString& data, const json& store) {
  QDir().mkpath(data);
  QFile f(data + "/users.json");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray::fromStdString(zel::pyjson::dumps(store)));
}

const std::pair<const char*, Unwritable> UNWRITABLE[] = {
    {"full_disk",
     [](const QString&, const json& store, const std::function<void(const QString&)>& work) {
       return test_support::SmallDisk::run(1 << 20, [&](test_support::SmallDisk& disk) {
         // The store goes in before the disk is filled, as afterwards there would be no room for
         // it.
         put_store(disk.path("data"), store);
         disk.fill();
         work(disk.path("data"));
       });
     }},
    {"read_only_folder",
     [](const QString& scratch, const json& store, const std::function<void(const QString&)>& work) -> std::optional<QString> {
       put_store(scratch, store);
       test_support::FrozenFolder frozen(scratch);
       // Whether the folder really froze is asked, not assumed; `frozen` stays in scope until
       // `work` has returned.
       if (!frozen.frozen()) return QString("this file system cannot keep a folder from changing");
       work(scratch);
       return std::nullopt;
     }},
};

TEST_F(Store, ASignInOnAStoreThatCannotBeWrittenLetsTheRightPasswordInAndSaysWhatWasNotKept) {
  for (const auto& [way, unwritable] : UNWRITABLE)
    for (const StuckSignIn& c : STUCK_SIGN_INS) {
      SCOPED_TRACE(std::string(way) + " " + c.name);
      const json store{{"users", {{"admin", record("right pw 1")}}}, {"fails", c.fails_before}, {"locked_until", 0}};
      const auto why_not = unwritable(dir.path() + "/" + way + "-" + c.name, store, [&](const QString& data) {
        // Loading an account with its own password writes the marker, so it is set beforehand and
        // the sign-in's own save is what the case turns on.
        set_marker(data);
        Users users(data);
        const Result r = users.login("admin", c.password, 1000);
        EXPECT_EQ(r.ok, c.signs_in) << r.message;
        EXPECT_EQ(r.message, c.signs_in ? QString() : QString("User name or password is not correct."));
        EXPECT_EQ(!r.not_kept.isEmpty(), c.tells_not_kept) << r.not_kept;
        if (c.tells_not_kept) {
          EXPECT_TRUE(r.not_kept.startsWith("Korvane could not save its sign-in file")) << r.not_kept;
        }
        QFile f(data + "/users.json");
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray::fromStdString(zel::pyjson::dumps(store))) << "the store stays as it was";
        // Hidden files are listed too, so a temporary file left by the failed save would show up.
        EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden), QStringList{"users.json"}) << "nothing beside it";
      });
      // Leaves the whole test at the first case this computer cannot set up; the cases after it do
      // not run.
      if (why_not) GTEST_SKIP() << why_not->toStdString();
    }
}

}  // namespace
}  // namespace app::login
