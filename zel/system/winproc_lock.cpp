#include "zel/system/winproc_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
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

bool make_lock_folder(const QString& folder, bool, QString& error) {
  // Below the shared program data folder, what Windows gives a new folder
  // already lets every user add files and only their maker change them.
  if (!no_link_in_the_way(folder, error)) return false;
  if (QDir().mkpath(folder)) return true;
  error = qt_error_string(int(GetLastError()));
  return false;
}

LockFile open_lock_file(const QString& path, bool, QString& error) {
  const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, flags, nullptr);
  // Another user's file: locking it needs no writing.
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    h = CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = qt_error_string(int(GetLastError()));
    return NO_LOCK_FILE;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    CloseHandle(h);
    error = QStringLiteral("it is not a plain file");
    return NO_LOCK_FILE;
  }
  return reinterpret_cast<LockFile>(h);
}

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

bool make_lock_folder(const QString& folder, bool every_user, QString& error) {
  if (!no_link_in_the_way(folder, error)) return false;
  if (!every_user) {
    if (QDir().mkpath(folder)) return true;
    error = qt_error_string(errno);
    return false;
  }
  QDir().mkpath(QFileInfo(folder).absolutePath());
  const QByteArray name = QFile::encodeName(folder);
  // Sticky and open to all, as /tmp is: every user adds lock files, and only
  // a file's owner may remove it.
  constexpr mode_t SHARED = S_ISVTX | S_IRWXU | S_IRWXG | S_IRWXO;
  if (::mkdir(name.constData(), SHARED) == 0) {
    ::chmod(name.constData(), SHARED);  // the umask took some of it away
    return true;
  }
  if (errno != EEXIST) {
    error = qt_error_string(errno);
    return false;
  }
  struct stat st {};
  if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = QStringLiteral("a link or file stands in the folder's place");
    return false;
  }
  if (st.st_uid == ::geteuid() && (st.st_mode & 07777) != SHARED) ::chmod(name.constData(), SHARED);
  return true;
}

LockFile open_lock_file(const QString& path, bool every_user, QString& error) {
  const QByteArray name = QFile::encodeName(path);
  // Never through a link, and never waiting on a pipe put in the file's place.
  constexpr int HOW = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | HOW, 0666);
  if (fd >= 0 && every_user) ::fchmod(fd, 0666);  // the umask took some of it away
  if (fd < 0 && errno == EEXIST) fd = ::open(name.constData(), O_RDWR | HOW);
  // Another user's file: locking it needs no writing.
  if (fd < 0 && errno == EACCES) fd = ::open(name.constData(), O_RDONLY | HOW);
  if (fd < 0) {
    error = errno == ELOOP ? QStringLiteral("it is a link") : qt_error_string(errno);
    return NO_LOCK_FILE;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = QStringLiteral("it is not a plain file");
    return NO_LOCK_FILE;
  }
  return fd;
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
