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

// Makes `folder` and its missing parents; with `every_user` the folder made
// here takes files from every user of the computer, and only a file's maker
// may remove it (so nobody can take a lock away by deleting its file). An
// existing link or file of that name is refused. False with `error` set when
// the folder cannot be had.
bool make_lock_folder(const QString& folder, bool every_user, QString& error);

// Opens the lock file at `path`, making it when missing (with `every_user`
// one that every user may open and write). A link or anything else than a
// plain file is refused, never followed or opened. NO_LOCK_FILE with `error`
// set when it cannot be opened.
LockFile open_lock_file(const QString& path, bool every_user, QString& error);

// Tries for the file's exclusive lock without waiting; `error` set on Failed.
// Two opens of one file exclude each other, also within one process.
LockTry try_lock(LockFile file, QString& error);

// Replaces what the file holds with `text`; false when it cannot (a file
// opened for reading only). The lock stays as it is.
bool rewrite_lock_file(LockFile file, const QByteArray& text);

// Closes the file, which lets go of its lock.
void close_lock_file(LockFile file);

}  // namespace zel::winproc
