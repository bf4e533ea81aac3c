#include "tests/support/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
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

QString refused(const char* step) {
  return QStringLiteral("this computer gives a test no file system of its own (%1: %2)")
      .arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
}

}  // namespace

std::optional<QString> SmallDisk::run(qint64 bytes, const std::function<void(SmallDisk& disk)>& work) {
  QTemporaryDir mount_point;
  if (!mount_point.isValid()) return QStringLiteral("no temporary folder: ") + mount_point.errorString();
  std::optional<QString> why_not;
  std::thread thread([&] {
    // The namespace is this thread's alone: the mount never reaches the rest
    // of the computer, and it goes when the thread does.
    if (::unshare(CLONE_NEWNS) != 0) {
      why_not = refused("unshare");
      return;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why_not = refused("private mounts");
      return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(mount_point.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
      why_not = refused("mount");
      return;
    }
    SmallDisk disk(mount_point.path());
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
  for (std::size_t size = chunk.size(); size >= 1;) {
    if (::write(fd, chunk.data(), size) < 0) size /= 2;
  }
  const off_t filled = ::lseek(fd, 0, SEEK_END);
  const qint64 back = (room + PAGE - 1) / PAGE * PAGE;
  if (back > 0) (void)::ftruncate(fd, std::max<off_t>(0, filled - back));
  ::close(fd);
}

void SmallDisk::empty() { QFile::remove(path(QLatin1String(FILLER))); }

}  // namespace test_support
