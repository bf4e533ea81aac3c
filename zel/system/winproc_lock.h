#pragma once
// The platform's advisory locks on open files, for FileLock: the lock belongs
// to the open file, so the operating system lets go of it when the file is
// closed or its process ends, however it ends (a crash, SIGKILL, a power-off
// of a computer sharing the folder). Nothing that is in the file, or was left
// there, keeps a later taker out.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace zel::winproc {

// An open lock file: a file descriptor, or a Windows handle.
using LockFile = std::intptr_t;
inline constexpr LockFile NO_LOCK_FILE = -1;

enum class LockTry { Taken, Busy, Failed };

// Why a lock folder cannot be used. With Other `error` is a reason to give
// in brackets after the lock file's name; with the others it is a whole
// clause naming the folder.
enum class FolderFault {
  None,
  Other,        // a link or file in its place, a failure of the system
  NotWritable,  // this user may not make files in it (or make it)
  NotSafe,      // another user could remove a held lock file from it
  Foreign,      // the lock file is another user's, who keeps everyone else from opening it
};

// Makes `folder` and its missing parents; with `every_user` the folder made
// here takes files from every user of the computer, and only a file's maker
// may remove it. A folder every user shares is used only when no other user
// can remove a held lock from it: it belongs to the system or to this user,
// and when others may write in it only a file's owner may remove the file
// (the sticky bit), else NotSafe names it and its owner. An existing link or
// file of that name is refused.
FolderFault make_lock_folder(const QString& folder, bool every_user, QString& error);

// Opens the lock file at `path`, making it when missing (with `every_user`
// one that every user may open and write). A link or anything else than a
// plain file is refused, never followed or opened. NO_LOCK_FILE with `error`
// and `fault` set when it cannot be opened (NotWritable: it is missing and
// its folder takes no new file from this user; Foreign: it is another user's
// who lets nobody else open it, `error` naming that user and the file's
// mode; else Other).
LockFile open_lock_file(const QString& path, bool every_user, QString& error, FolderFault& fault);

// True when `path` leads to the open `file` itself: not a link to it, and not
// another file put in its place after it was removed. A lock on a file that
// is no longer at its path keeps nobody out.
bool is_file_at(LockFile file, const QString& path);

// The name of the user this program runs as, for what a lock file says of
// its holder.
QString user_name();

// Tries for the file's exclusive lock without waiting; `error` set on Failed.
// Two opens of one file exclude each other, also within one process.
LockTry try_lock(LockFile file, QString& error);

// Replaces what the file holds with `text`; false when it cannot (a file
// opened for reading only). The lock stays as it is.
bool rewrite_lock_file(LockFile file, const QByteArray& text);

// Closes the file, which lets go of its lock.
void close_lock_file(LockFile file);

}  // namespace zel::winproc
