// The one writer of the user's files: what a failing disk, a killed save and
// other users of the computer may and may not do to them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "tests/support/small_disk.h"
#include "zel/errors.h"
#include "zel/system/file_io.h"

namespace zel::file_io {
namespace {

using test_support::SmallDisk;

const QByteArray OLD = "the register as it was\n";
constexpr qsizetype SMALL = 2 * 1024;
constexpr qsizetype LARGE = 200 * 1024;

QByteArray read(const QString& path) {
  // A file that cannot be opened reads as "<missing>", so a lost file is not mistaken for an empty
  // one.
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList left_in(const QString& folder) {
  // Hidden files are listed too, so a temporary whose name starts with a dot cannot be left behind
  // unseen.
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

mode_t mode_of(const QString& path) {
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. A
  // failed stat gives 0.
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Where the disk stops taking bytes.
struct Failing {
  const char* name;
  qsizetype size;
  qsizetype written_before;  // bytes the disk takes before writes fail (-1: writes never fail)
  bool sync_fails;
  bool close_fails;
  // The errno that the failing call leaves, whose system text the error message must contain.
  int error;
};

class FailingDisk : public ::testing::TestWithParam<Failing> {};

// Replaces one step of a save with a failing one and checks three things: the error names the file
// and the cause, the old contents are intact, and no temporary is left in the folder.
TEST_P(FailingDisk, KeepsTheOldFileAndSaysWhy) {
  const Failing& f = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath("register.json");
  put(path, OLD);
  qsizetype taken = 0;
  // Only write, fsync and close are replaced in this copy; the other steps of the save still reach
  // the real file system.
  SystemCalls calls = _system_calls();
  const auto real_write = calls.write;
  calls.write = [&](int fd, const void* data, std::size_t size) -> ssize_t {
    if (f.written_before < 0) return real_write(fd, data, size);
    // The room is counted over all writes together. With 70000 allowed, a first request for 204800
    // bytes is cut to 70000 and the next one fails, so the writer meets a short write before the
    // error.
    const qsizetype room = f.written_before - taken;
    if (room <= 0) {
      errno = f.error;
      return -1;
    }
    const ssize_t n = real_write(fd, data, std::min<std::size_t>(size, std::size_t(room)));
    taken += n;
    return n;
  };
  const auto real_sync = calls.fsync;
  calls.fsync = [&](int fd) {
    if (!f.sync_fails) return real_sync(fd);
    errno = f.error;
    return -1;
  };
  const auto real_close = calls.close;
  calls.close = [&](int fd) {
    // The descriptor is really closed before the failure is reported, as Linux frees it even when
    // close gives an error. Without this the test would leak a descriptor.
    const int closed = real_close(fd);
    if (!f.close_fails) return closed;
    errno = f.error;
    return -1;
  };
  try {
    _write_atomic(path, QByteArray(f.size, 'n'), Access::Owner, {}, calls);
    ADD_FAILURE() << "a failed save reported success";
  } catch (const OSError& e) {
    EXPECT_TRUE(e.message().startsWith("Cannot write " + QDir::toNativeSeparators(path) + ": ")) << e.message().toStdString();
    EXPECT_TRUE(e.message().contains(qt_error_string(f.error))) << e.message().toStdString();
    EXPECT_TRUE(e.message().endsWith("The file keeps what it held before.")) << e.message().toStdString();
  }
  EXPECT_EQ(read(path), OLD);
  EXPECT_EQ(left_in(dir.path()), QStringList{"register.json"});
}

// Each case makes one kind of call fail: write when written_before is not -1, otherwise fsync or
// close. The name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Writer, FailingDisk,
    ::testing::Values(Failing{"small_first_write", SMALL, 0, false, false, ENOSPC},
                      Failing{"large_first_write", LARGE, 0, false, false, ENOSPC},
                      Failing{"large_after_a_part", LARGE, 70000, false, false, ENOSPC},
                      Failing{"quota", SMALL, 100, false, false, EDQUOT},
                      Failing{"small_sync", SMALL, -1, true, false, EIO},
                      Failing{"large_sync", LARGE, -1, true, false, ENOSPC},
                      Failing{"close", SMALL, -1, false, true, EIO}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Writer, WritesThatTakeAPartOrAreInterruptedAreCarriedOn) {
  QTemporaryDir dir;
  const QString path = dir.filePath("draft.json");
  SystemCalls calls = _system_calls();
  int calls_made = 0;
  calls.write = [&](int fd, const void* data, std::size_t size) -> ssize_t {
    // Every third call is interrupted and the others take at most 1000 bytes. The 204800 bytes
    // thus need at least 205 writes that succeed, and the writer must move on by what was taken
    // and repeat what was interrupted.
    if (++calls_made % 3 == 0) {
      errno = EINTR;
      return -1;
    }
    return ::write(fd, data, std::min<std::size_t>(size, 1000));
  };
  QByteArray bytes(LARGE, 'x');
  // As 1000 is not a multiple of 26, a piece sent from the wrong offset shows: the second piece
  // must start with "m", not "a".
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 26);
  _write_atomic(path, bytes, Access::Owner, {}, calls);
  EXPECT_EQ(read(path), bytes);
  EXPECT_EQ(left_in(dir.path()), QStringList{"draft.json"});
}

// A disk that fills for real, small files and large, and one that has room
// for a part of the file only.
TEST(Writer, AFullDiskKeepsTheOldFileAndTheNextSaveAfterSpaceIsFreedWorks) {
  const auto why_not = SmallDisk::run(1 << 20, [](SmallDisk& disk) {
    const QString path = disk.path("users.json");
    put(path, OLD);
    // Pairs of file size and free room. The first two leave no room at all, the last two fail with
    // part of the file's bytes able to fit.
    for (const auto& [size, room] : {std::pair{SMALL, qint64(0)}, {LARGE, 0}, {LARGE, 64 * 1024}, {12 * 1024, 8 * 1024}}) {
      SCOPED_TRACE(testing::Message() << size << " bytes with " << room << " free");
      disk.fill(room);
      try {
        write_atomic(path, QByteArray(size, 'n'));
        ADD_FAILURE() << "a save on a full disk reported success";
      } catch (const OSError& e) {
        EXPECT_TRUE(e.message().contains("No space left on device - free some space on that disk and try again"))
            << e.message().toStdString();
      }
      EXPECT_EQ(read(path), OLD);
      // The .filler file is what takes up the disk's room; beside it only the old file may remain.
      EXPECT_EQ(left_in(disk.folder()), (QStringList{".filler", "users.json"}));
      // Frees the space, so that the next round starts from the room it asks for and the save
      // after the loop fits.
      disk.empty();
    }
    write_atomic(path, QByteArray(LARGE, 'n'));
    EXPECT_EQ(read(path), QByteArray(LARGE, 'n'));
  });
  // A reason comes back when the small disk could not be used, and the test is then skipped, not
  // failed.
  if (why_not) GTEST_SKIP() << why_not->toStdString();
}

TEST(Writer, AnAppendThatDoesNotFitTakesItsPartBack) {
  const auto why_not = SmallDisk::run(1 << 20, [](SmallDisk& disk) {
    const QString path = disk.path("current.log");
    put(path, OLD);
    // Leaves 4096 bytes for an append of 12288. Whatever part reaches the file has to be cut off
    // again, or the next append would follow half a record.
    disk.fill(4096);
    EXPECT_THROW(append_whole(path, QByteArray(3 * 4096, 'r')), OSError);
    EXPECT_EQ(read(path), OLD);
    disk.empty();
    append_whole(path, "next\r\n");
    EXPECT_EQ(read(path), OLD + "next\r\n");
  });
  if (why_not) GTEST_SKIP() << why_not->toStdString();
}

TEST(Writer, FilesAreTheUsersAloneUnlessTheyAreTheUsersDocuments) {
  QTemporaryDir dir;
  // With a umask of 0 nothing is masked out, so the 0600 below is the writer's own doing. The
  // umask belongs to the whole process and is put back at the end.
  const mode_t umask_before = ::umask(0);
  const QString owned = dir.filePath("users.json");
  put(owned, OLD);
  ::chmod(QFile::encodeName(owned).constData(), 0644);
  write_atomic(owned, "new");
  // The default access does not keep the old file's mode: 0644 is narrowed to 0600.
  EXPECT_EQ(mode_of(owned), 0600u);

  ::umask(022);
  const QString report = dir.filePath("report.xlsx");
  write_atomic(report, "new", Access::Usual);
  // A new document gets the usual mode, 0666 less the umask of 022.
  EXPECT_EQ(mode_of(report), 0644u);
  ::chmod(QFile::encodeName(report).constData(), 0640);
  write_atomic(report, "newer", Access::Usual);
  // An existing document keeps its own mode; the umask alone would have given 0644 again.
  EXPECT_EQ(mode_of(report), 0640u);
  EXPECT_EQ(read(report), "newer");
  ::umask(umask_before);
}

TEST(Writer, ALinkKeepsPointingAtTheFileItNames) {
  QTemporaryDir dir;
  const QString target = dir.filePath("kept/settings.json");
  QDir().mkpath(dir.filePath("kept"));
  put(target, OLD);
  const QString link = dir.filePath("settings.json");
  ASSERT_TRUE(QFile::link(target, link));
  write_atomic(link, "new");
  // A save that replaced the link itself would leave a plain file here and the old contents in the
  // target, so both are checked.
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(read(target), "new");
}

TEST(Folders, NewFoldersAreTheUsersAloneAndOwnedOnesCanBeTightened) {
  QTemporaryDir dir;
  const mode_t umask_before = ::umask(0);
  ASSERT_TRUE(make_private_path(dir.filePath("data/drafts")));
  EXPECT_EQ(mode_of(dir.filePath("data")), 0700u);
  EXPECT_EQ(mode_of(dir.filePath("data/drafts")), 0700u);
  // A folder that exists already counts as success.
  EXPECT_TRUE(make_private_path(dir.filePath("data")));
  // The last name has 300 letters, more than the 255 bytes Linux file systems commonly allow, so
  // the folder cannot be made.
  EXPECT_FALSE(make_private_path(dir.filePath("data/drafts/x/") + QString(300, 'y')));

  const QString open = dir.filePath("open");
  ASSERT_TRUE(QDir().mkdir(open));
  ::chmod(QFile::encodeName(open).constData(), 01777);
  EXPECT_TRUE(make_private(open));
  // Group and others lose their access, while the sticky bit stays: 01777 becomes 01700.
  EXPECT_EQ(mode_of(open), 01700u);
  ::umask(umask_before);
}

TEST(Temporaries, OnlyWhatKilledSavesLeftIsRemoved) {
  QTemporaryDir dir;
  const QString folder = dir.path();
  // Names that resemble a temporary but must stay. Six letters at the end are not enough: "backup"
  // and "BACKUP" are kept while the mixed "TiFHjN" below goes, and config.yaml is not among the
  // files the cleanup is asked about.
  const QStringList users_files = {"notes.txt", ".users.json.swp", ".users.json.tmp", "users.json.backup",
                                   "users.json.BACKUP", "users.json.old", "config.yaml.aBcDeF", ".x.0123456789AB.tmp",
                                   "users.json.unreadable-20250101-101010"};
  for (const QString& name : users_files + QStringList{"users.json", "app_settings.json"})
    put(QDir(folder).filePath(name), "user's\n");
  const QString ours = QFileInfo(temporary_for(QDir(folder).filePath("users.json"))).fileName();
  const QStringList left = {ours, "users.json.TiFHjN", "app_settings.json.qWeRtY"};
  for (const QString& name : left) put(QDir(folder).filePath(name), "half\n");
  // A save still running in another program holds its temporary.
  const QString running = temporary_for(QDir(folder).filePath("app_settings.json"));
  put(running, "in progress\n");
  // A flock belongs to the open file, not to the process, so this descriptor keeps the cleanup's
  // own attempt out just as another program's would.
  const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // Three are removed and counted; the temporary under the lock is neither.
  EXPECT_EQ(remove_left_temporaries(folder, {"users.json", "app_settings.json"}), int(left.size()));
  ::close(held);
  QStringList expected = users_files + QStringList{"users.json", "app_settings.json", QFileInfo(running).fileName()};
  // The folder is listed by name, so the expected names are put in order too.
  expected.sort();
  EXPECT_EQ(left_in(folder), expected);
}

}  // namespace
}  // namespace zel::file_io
