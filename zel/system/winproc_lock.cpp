#include "zel/system/winproc_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zel/system/file_io.h"
#endif

namespace zel::winproc {

namespace {

bool no_link_in_the_way(const QString& folder, QString& error) {
  const QFileInfo info(folder);
  if (!info.isSymLink() && (!info.exists() || info.isDir())) return true;
  error = info.isSymLink() ? QStringLiteral("a link stands in the folder's place")
                           : QStringLiteral("a file stands in the folder's place");
  return false;
}

}  // namespace

#ifdef Q_OS_WIN

namespace {

// The locked byte lies far past anything written in the file: Windows keeps
// everyone else from reading a locked range, and the holder's name must stay readable.
constexpr DWORD LOCKED_BYTE_HIGH = 1;

HANDLE handle_of(LockFile file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

FolderFault make_lock_folder(const QString& folder, bool, QString& error) {
  // Below the shared program data folder, what Windows gives a new folder
  // already lets every user add files and only their maker change them.
  if (!no_link_in_the_way(folder, error)) return FolderFault::Other;
  if (QDir().mkpath(folder)) return FolderFault::None;
  const DWORD code = GetLastError();
  error = qt_error_string(int(code));
  if (code != ERROR_ACCESS_DENIED) return FolderFault::Other;
  error = QStringLiteral("Korvane may not make the lock folder %1").arg(QDir::toNativeSeparators(folder));
  return FolderFault::NotWritable;
}

LockFile open_lock_file(const QString& path, bool, QString& error, FolderFault& fault) {
  const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, flags, nullptr);
  // Another user's file: locking it needs no writing.
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    h = CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // Refused the new file, and there is none to open instead.
    const bool no_new_file = code == ERROR_FILE_NOT_FOUND;
    error = no_new_file ? QStringLiteral("Korvane may not write in the lock folder %1")
                              .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()))
                        : qt_error_string(int(code));
    fault = no_new_file ? FolderFault::NotWritable : FolderFault::Other;
    return NO_LOCK_FILE;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    CloseHandle(h);
    error = QStringLiteral("it is not a plain file");
    fault = FolderFault::Other;
    return NO_LOCK_FILE;
  }
  return reinterpret_cast<LockFile>(h);
}

bool is_file_at(LockFile file, const QString& path) {
  const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE at = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (at == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION open{}, there{};
  const bool same = GetFileInformationByHandle(handle_of(file), &open) && GetFileInformationByHandle(at, &there) &&
                    open.dwVolumeSerialNumber == there.dwVolumeSerialNumber &&
                    open.nFileIndexHigh == there.nFileIndexHigh && open.nFileIndexLow == there.nFileIndexLow;
  CloseHandle(at);
  return same;
}

QString user_name() { return qEnvironmentVariable("USERNAME"); }

LockTry try_lock(LockFile file, QString& error) {
  OVERLAPPED at{};
  at.OffsetHigh = LOCKED_BYTE_HIGH;
  if (LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    return LockTry::Taken;
  const DWORD code = GetLastError();
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return LockTry::Busy;
  error = qt_error_string(int(code));
  return LockTry::Failed;
}

bool rewrite_lock_file(LockFile file, const QByteArray& text) {
  const HANDLE h = handle_of(file);
  DWORD written = 0;
  return SetFilePointer(h, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && SetEndOfFile(h) &&
         WriteFile(h, text.constData(), DWORD(text.size()), &written, nullptr) && written == DWORD(text.size());
}

void close_lock_file(LockFile file) { CloseHandle(handle_of(file)); }

#else

namespace {

// Sticky and open to all, as /tmp is: every user adds lock files, and only
// a file's owner (or the folder's) may remove it.
constexpr mode_t SHARED = S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO;

bool denied(int code) { return code == EACCES || code == EPERM || code == EROFS; }

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// The system's name of the user `uid`; empty when it knows none.
QString name_of(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name)
    return QString();
  return QString::fromLocal8Bit(found->pw_name);
}

// "the user alice", or its number when the system knows no name for it.
QString user_called(uid_t uid) {
  const QString name = name_of(uid);
  return name.isEmpty() ? QStringLiteral("the user with id %1").arg(uid) : QStringLiteral("the user ") + name;
}

// Makes the missing folders down to `folder` one at a time, so that a
// refusal names the folder that would not take a new one.
FolderFault make_folders(const QString& folder, mode_t mode, QString& error) {
  const QStringList missing = file_io::missing_folders(folder);
  for (const QString& one : missing) {
    if (::mkdir(QFile::encodeName(one).constData(), one == missing.last() ? mode : 0777) == 0 || errno == EEXIST)
      continue;
    const int code = errno;
    if (!denied(code)) {
      error = qt_error_string(code);
      return FolderFault::Other;
    }
    error = QStringLiteral("Korvane may not write in the folder %1, so the lock folder %2 cannot be made")
                .arg(native(QFileInfo(one).absolutePath()), native(folder));
    return FolderFault::NotWritable;
  }
  return FolderFault::None;
}

// Whether another user could remove a file from the shared folder `st` is
// of: its owner may remove any file in it, and so may everyone who may
// write in it unless the sticky bit keeps each file to its owner.
FolderFault shared_folder_fault(const QString& folder, const struct stat& st, QString& error) {
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    error = QStringLiteral("the lock folder %1 belongs to %2, who could remove a lock held in it; a lock folder every "
                           "user shares is used only when it belongs to the system (root) or to you")
                .arg(native(folder), user_called(st.st_uid));
    return FolderFault::NotSafe;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
    error = QStringLiteral("the lock folder %1 lets %2 remove any file in it (it has no sticky bit), so they could "
                           "remove a lock held in it")
                .arg(native(folder), st.st_mode & S_IWOTH ? QStringLiteral("every user") : QStringLiteral("its group"));
    return FolderFault::NotSafe;
  }
  return FolderFault::None;
}

}  // namespace

FolderFault make_lock_folder(const QString& folder, bool every_user, QString& error) {
  if (!no_link_in_the_way(folder, error)) return FolderFault::Other;
  if (const FolderFault fault = make_folders(folder, every_user ? SHARED : 0777, error); fault != FolderFault::None)
    return fault;
  if (!every_user) return FolderFault::None;
  const QByteArray name = QFile::encodeName(folder);
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = QStringLiteral("a link or file stands in the folder's place");
    return FolderFault::Other;
  }
  // The umask took some of it away, or its maker narrowed it.
  if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != SHARED && ::chmod(name.constData(), SHARED) == 0)
    ::lstat(name.constData(), &st);
  return shared_folder_fault(folder, st, error);
}

LockFile open_lock_file(const QString& path, bool every_user, QString& error, FolderFault& fault) {
  const QByteArray name = QFile::encodeName(path);
  // Never through a link, and never waiting on a pipe put in the file's place.
  constexpr int HOW = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  fault = FolderFault::Other;
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | HOW, 0666);
  if (fd < 0 && denied(errno)) {
    error = QStringLiteral("Korvane may not write in the lock folder %1").arg(native(QFileInfo(path).absolutePath()));
    fault = FolderFault::NotWritable;
    return NO_LOCK_FILE;
  }
  if (fd >= 0 && every_user) ::fchmod(fd, 0666);  // the umask took some of it away
  if (fd < 0 && errno == EEXIST) fd = ::open(name.constData(), O_RDWR | HOW);
  // Another user's file, or a read-only disk: locking it needs no writing.
  if (fd < 0 && denied(errno)) fd = ::open(name.constData(), O_RDONLY | HOW);
  if (fd < 0) {
    const int code = errno;
    struct stat st {};
    // A file another user made that nobody else may open keeps every posting
    // out: who may remove it is said with its owner.
    if (denied(code) && ::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid != ::geteuid()) {
      error = QStringLiteral("%1 made it, and only they may open it (its mode is %2)")
                  .arg(user_called(st.st_uid))
                  .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
      fault = FolderFault::Foreign;
      return NO_LOCK_FILE;
    }
    error = code == ELOOP ? QStringLiteral("it is a link") : qt_error_string(code);
    return NO_LOCK_FILE;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = QStringLiteral("it is not a plain file");
    return NO_LOCK_FILE;
  }
  fault = FolderFault::None;
  return fd;
}

bool is_file_at(LockFile file, const QString& path) {
  struct stat open {}, there {};
  return ::fstat(static_cast<int>(file), &open) == 0 && ::lstat(QFile::encodeName(path).constData(), &there) == 0 &&
         open.st_dev == there.st_dev && open.st_ino == there.st_ino;
}

QString user_name() {
  const QString name = name_of(::geteuid());
  return name.isEmpty() ? QString::number(::geteuid()) : name;
}

LockTry try_lock(LockFile file, QString& error) {
  // flock, not fcntl: its lock belongs to the open file rather than to the
  // process, so two threads of one program exclude each other too.
  int done;
  while ((done = ::flock(static_cast<int>(file), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (done == 0) return LockTry::Taken;
  if (errno == EWOULDBLOCK) return LockTry::Busy;
  error = qt_error_string(errno);
  return LockTry::Failed;
}

bool rewrite_lock_file(LockFile file, const QByteArray& text) {
  const int fd = static_cast<int>(file);
  return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, text.constData(), size_t(text.size()), 0) == text.size();
}

void close_lock_file(LockFile file) { ::close(static_cast<int>(file)); }

#endif

}  // namespace zel::winproc
