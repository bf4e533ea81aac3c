/*
 * Gives a test's work a tmpfs of limited size and uses it to check what a writer leaves behind
 * when a save runs out of space. run() mounts the disk on a thread of its own, calls the work
 * there and joins before it returns. The check saves once, notes the files, fills the disk, saves
 * again, compares, then frees the space and saves a last time. The filling is an ordinary file
 * known by its name, which files() leaves out of its result.
 */
#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace test_support {

namespace {

constexpr qint64 PAGE = 4096;
const char* const FILLER = ".filler";

// Reads errno, so it must be called straight after the step that failed, before another call can
// change it.
QString refused(const char* step) {
  return QStringLiteral("this computer gives a test no file system of its own (%1: %2)")
      .arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

std::optional<QString> SmallDisk::run(qint64 bytes, const std::function<void(SmallDisk& disk)>& work,
                                      const QString& at) {
  QTemporaryDir made;
  if (at.isEmpty() && !made.isValid()) return QStringLiteral("no temporary folder: ") + made.errorString();
  const QString mount_point = at.isEmpty() ? made.path() : at;
  std::optional<QString> why_not;
  // The thread writes why_not and run() reads it only after join(), so no lock is needed. An
  // exception that escapes `work` here would end the whole program.
  std::thread thread([&] {
    // The namespace is this thread's alone: the mount never reaches the rest
    // of the computer, and it goes when the thread does.
    if (::unshare(CLONE_NEWNS) != 0) {
      why_not = refused("unshare");
      return;
    }
    // A new namespace starts with the sharing its mounts had before; where "/" is shared, the
    // tmpfs would spread back out. MS_REC covers the mounts below "/" too.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why_not = refused("private mounts");
      return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(mount_point).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
      why_not = refused("mount");
      return;
    }
    SmallDisk disk(mount_point);
    work(disk);
  });
  thread.join();
  return why_not;
}

QString SmallDisk::path(const QString& name) const { return QDir(folder_).filePath(name); }

void SmallDisk::fill(qint64 room) {
  const QByteArray name = QFile::encodeName(path(QLatin1String(FILLER)));
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::vector<char> chunk(64 * 1024, 'f');
  // A short write keeps the chunk size and a failed one halves it, so the last free bytes are used
  // up too; the loop ends when a write of one byte fails and the size becomes 0.
  for (std::size_t size = chunk.size(); size >= 1;) {
    if (::write(fd, chunk.data(), size) < 0) size /= 2;
  }
  const off_t filled = ::lseek(fd, 0, SEEK_END);
  // Space comes back in whole pages: a room of 5000 gives (5000 + 4095) / 4096 = 2 pages, 8192
  // bytes. A room of 0 gives nothing back.
  const qint64 back = (room + PAGE - 1) / PAGE * PAGE;
  if (back > 0) (void)::ftruncate(fd, std::max<off_t>(0, filled - back));
  ::close(fd);
}

void SmallDisk::empty() { QFile::remove(path(QLatin1String(FILLER))); }

QMap<QString, QByteArray> SmallDisk::files() const {
  QMap<QString, QByteArray> out;
  const QDir top(folder_);
  for (QDirIterator it(folder_, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
    const QString file = it.next();
    const QString name = top.relativeFilePath(file);
    if (name == QLatin1String(FILLER)) continue;
    QFile f(file);
    // A file that cannot be opened stays in the map under a marker, so a comparison sees it as
    // changed, not as missing.
    out[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
  }
  return out;
}

void PrintTo(const DiskWriter& writer, std::ostream* out) { *out << writer.name; }
void PrintTo(const Fill& fill, std::ostream* out) { *out << fill.name; }

std::string full_disk_case_name(const ::testing::TestParamInfo<FullDiskCase>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

std::optional<QString> expect_full_disk_keeps_files(const DiskWriter& writer, qsizetype size, qint64 room) {
  return SmallDisk::run(4 << 20, [&](SmallDisk& disk) {
    const auto watched = [&] {
      QMap<QString, QByteArray> out;
      const QMap<QString, QByteArray> all = disk.files();
      for (auto it = all.begin(); it != all.end(); ++it)
        if (writer.watched(it.key())) out.insert(it.key(), it.value());
      return out;
    };
    const auto save_with_room = [&](int round) {
      try {
        writer.save(disk, size, round);
        return true;
      } catch (const std::exception& e) {
        ADD_FAILURE() << "a save with room failed: " << e.what();
        return false;
      }
    };
    if (!save_with_room(0)) return;
    const QMap<QString, QByteArray> before = watched();
    EXPECT_FALSE(before.isEmpty()) << "the first save wrote nothing";
    disk.fill(room);
    try {
      writer.save(disk, size, 1);
      // Both directions are checked: a writer that reports failures must throw here, and one that
      // skips what it cannot write must not.
      if (writer.reports_failure) ADD_FAILURE() << "a save on a full disk reported success";
    } catch (const std::exception& e) {
      if (!writer.reports_failure) ADD_FAILURE() << "a skipped write failed its caller: " << e.what();
    }
    const QMap<QString, QByteArray> after = watched();
    // Comparing the names as well catches a half-written or temporary file left beside the watched
    // ones, which the loop over `before` would not visit.
    EXPECT_EQ(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it)
      EXPECT_TRUE(after.value(it.key()) == it.value())
          << it.key().toStdString() << " changed: " << it.value().size() << " bytes before, "
          << after.value(it.key()).size() << " after";
    disk.empty();
    save_with_room(2);
  });
}

}  // namespace test_support
