/*
 * Blocks changes to a folder's entries and undoes that in thaw(), which the destructor also calls;
 * `frozen_` records whether there is anything to undo, `immutable_` by which means.
 */
#include "tests/support/frozen_folder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace test_support {

namespace {

bool set_immutable(const QString& folder, bool on) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  // Reads the current flags first, because setting them replaces the whole set and would drop the
  // others.
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

}  // namespace

FrozenFolder::FrozenFolder(const QString& folder) : folder_(folder) {
  if (::geteuid() == 0) {
    immutable_ = frozen_ = set_immutable(folder_, true);
  } else {
    frozen_ = ::chmod(QFile::encodeName(folder_).constData(), 0555) == 0;
  }
}

FrozenFolder::~FrozenFolder() { thaw(); }

void FrozenFolder::thaw() {
  // Makes a second call harmless, such as the destructor's after an explicit thaw().
  if (!frozen_) return;
  if (immutable_)
    set_immutable(folder_, false);
  else
    ::chmod(QFile::encodeName(folder_).constData(), 0755);
  frozen_ = false;
}

}  // namespace test_support
