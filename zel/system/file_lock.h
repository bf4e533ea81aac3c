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
// program is waited for, however long it is held. The lock is on the file at
// the path: a lock file removed or replaced while held leaves its holder
// with a lock nobody else meets, which `still_held` tells. Holds state (the
// open file), so a class.
class FileLock {
 public:
  // `every_user`: the lock is one that every user of the computer takes, in a
  // folder they share; its folder and file are made open to all of them.
  explicit FileLock(QString path, bool every_user = false);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Why a `take` failed.
  enum class Trouble {
    None,
    Busy,              // another holder kept the lock
    Unusable,          // the lock file cannot be had
    FolderNotWritable, // this user may not make the lock file in its folder
    FolderNotSafe,     // another user could remove a held lock from the folder
    Foreign,           // the lock file is another user's, who lets nobody else open it
  };

  // Tries for up to `wait`; false when the lock stayed with another holder or
  // the lock file cannot be had (`trouble` and `why_not` say which). The
  // lock is taken on the file that is at the path once it is locked.
  bool take(std::chrono::milliseconds wait);

  Trouble trouble() const { return trouble_; }
  // After a failed `take`: true when another holder kept the lock.
  bool busy() const { return trouble_ == Trouble::Busy; }

  // After a failed `take`, to end a sentence with: "the lock file ... is
  // held; the file says by Korvane (process 1234) of the user asha on this
  // computer" (what the file says is only what its last writer wrote), "the
  // lock file ... is held by another program", "the lock file ... cannot be
  // used (...), so ...", who made a lock file nobody else may open, or what
  // is wrong with its folder.
  QString why_not() const;

  // While held: false once the lock file was removed or replaced at its
  // path, as another taker then locks a file of its own.
  bool still_held() const;

  const QString& path() const { return path_; }

 private:
  bool open();
  void close();

  QString path_;
  bool every_user_;
  winproc::LockFile file_ = winproc::NO_LOCK_FILE;
  bool held_ = false;
  Trouble trouble_ = Trouble::None;
  QString error_;
};

}  // namespace zel
