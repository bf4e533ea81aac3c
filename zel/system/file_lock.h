#pragma once
#include <QString>
#include <chrono>

#include "zel/system/winproc_lock.h"

namespace zel {

// A lock shared by every process and thread that names the same lock file:
// the first `take` that succeeds holds it until the object goes. The lock is
// the operating system's, on the open file, so it goes with its holder
// however that ends: a lock file left behind, empty or naming a program
// long gone or another computer, keeps nobody out. One held by a living
// program is waited for, however long it is held. Holds state (the open file), so a class.
class FileLock {
 public:
  // `every_user`: the lock is one that every user of the computer takes, in a
  // folder they share; its folder and file are made open to all of them.
  explicit FileLock(QString path, bool every_user = false);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Tries for up to `wait`; false when the lock stayed with another holder or
  // the lock file cannot be had (`why_not` says which).
  bool take(std::chrono::milliseconds wait);

  // After a failed `take`: true when another holder kept the lock, false
  // when the lock file cannot be had.
  bool busy() const { return busy_; }

  // After a failed `take`, to end a sentence with: "Korvane (process 1234)
  // on this computer holds the lock file ...", "another program holds the
  // lock file ..." or "the lock file ... cannot be used (...), so ...".
  QString why_not() const;

  const QString& path() const { return path_; }

 private:
  QString path_;
  bool every_user_;
  winproc::LockFile file_ = winproc::NO_LOCK_FILE;
  bool held_ = false;
  bool busy_ = false;
  QString error_;
};

}  // namespace zel
