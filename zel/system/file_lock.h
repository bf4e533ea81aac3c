#pragma once
#include <QLockFile>
#include <QString>
#include <chrono>

namespace zel {

// A lock shared by every process and thread of this computer that names the
// same lock file: the first `take` that succeeds holds it until the object
// goes. A lock file left by a process that has died is taken over, however
// old; one held by a living process is waited for, however long it is held.
// Holds state (the lock), so a class.
class FileLock {
 public:
  explicit FileLock(const QString& path);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Tries for up to `wait`; false when the lock stayed with another holder or
  // the lock file cannot be made (`why_not` says which).
  bool take(std::chrono::milliseconds wait);

  // After a failed `take`: true when another holder kept the lock, false
  // when the lock file cannot be made.
  bool busy() const { return lock_.error() == QLockFile::LockFailedError; }

  // After a failed `take`: "Korvane (process 1234) on this computer holds it"
  // or "the lock file ... cannot be made there", to end a sentence with.
  QString why_not() const;

 private:
  QLockFile lock_;
};

}  // namespace zel
