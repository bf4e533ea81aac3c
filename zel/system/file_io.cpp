/*
 * Saves, reads and tidies files with POSIX calls, aiming to leave either the old content or the
 * new at a name. A whole-file save writes a temporary, syncs and closes it, renames it over the
 * target and then syncs the folder; an append works in place and cuts the file back on failure.
 * write_atomic locks its temporary while writing, and the clean-up tests that lock and the name
 * pattern to tell leftovers from running saves. Failed writes go through fail, which throws
 * OSError, so errno must be captured before another call can change it.
 */
#include "zel/system/file_io.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <cerrno>

#include "zel/errors.h"

namespace zel::file_io {

namespace {

// Bounds the walk in save_target, so links that point at each other end after 40 steps.
constexpr int MAX_LINKS = 40;
// Enough of a long file name that the temporary's name stays within a
// file system's 255 bytes whatever its characters.
constexpr int TEMPORARY_NAME_CHARS = 50;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

// What the user can do about a failed write, where there is something.
QString advice(int error) {
  switch (error) {
    case ENOSPC:
      return QStringLiteral("free some space on that disk and try again");
    case EDQUOT:
      return QStringLiteral("your share of that disk is used up: free some space and try again");
    case EFBIG:
      return QStringLiteral("the file is larger than that disk or this account allows");
    case EIO:
    case ENODEV:
    case ENXIO:
    case ESTALE:
      return QStringLiteral("the disk or drive may have been removed or be failing: check it and try again");
    default:
      // An empty string tells fail to leave the advice out, as for a permission error.
      return {};
  }
}

// existed adds the promise that the old content is still there, so callers pass false once a
// rename has replaced it.
[[noreturn]] void fail(const QString& path, int error, bool existed) {
  QString text = QStringLiteral("Cannot write %1: %2").arg(shown(path), qt_error_string(error));
  const QString what_to_do = advice(error);
  if (!what_to_do.isEmpty()) text += QStringLiteral(" - ") + what_to_do;
  text += existed ? QStringLiteral(". The file keeps what it held before.") : QStringLiteral(".");
  throw OSError(text);
}

// The file a save of `path` replaces: a link's target, as far as links go.
QString save_target(const QString& path) {
  // Renaming onto a link would replace the link itself, so it is followed first. A link whose
  // target is missing gives that target's name, and the save creates the file there.
  QFileInfo info(QFileInfo(path).absoluteFilePath());
  for (int n = 0; n < MAX_LINKS && info.isSymLink(); ++n) info = QFileInfo(info.symLinkTarget());
  return info.absoluteFilePath();
}

// Loops because write may take part of the data: if 4096 of 10000 bytes go in, the next call
// starts at 4096 with 5904 left. On false, errno holds the reason; empty data succeeds without a
// call.
bool write_all(int fd, const char* data, qsizetype size, const SystemCalls& calls) {
  while (size > 0) {
    const ssize_t n = calls.write(fd, data, std::size_t(size));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write that takes nothing and reports no error makes no progress.
    if (n == 0) {
      // A return of 0 does not set errno, and callers report errno, so a reason is supplied here.
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// The folder's entry for the new file reaches the disk too; a file system
// that cannot sync a folder says so, and then there is nothing more to do.
int sync_folder(const QString& folder) {
  const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Renaming needs write access to the folder but opening it needs read access, so a folder that
  // cannot be opened does not fail the save.
  if (fd < 0) return 0;
  // Saved before close, which may change errno.
  const int synced = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP ? 0 : errno;
  ::close(fd);
  return synced;
}

// Removes a temporary left at `path` unless a running save still holds it.
bool remove_unheld(const QString& path) {
  const QByteArray name = native(path);
  // O_NOFOLLOW refuses a link at the name, and O_NONBLOCK keeps a FIFO from blocking the open.
  const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened {}, at_path {};
  bool removed = false;
  // The lock attempt returns at once if a save holds the file. Since unlink goes by name, the
  // device and inode are then compared: the file opened here may have been renamed into place
  // meanwhile, with another now standing at its old name.
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      ::lstat(name.constData(), &at_path) == 0 && at_path.st_dev == opened.st_dev && at_path.st_ino == opened.st_ino)
    removed = ::unlink(name.constData()) == 0;
  ::close(fd);
  return removed;
}

// "<name>.XXXXXX": what the earlier writer left when it was stopped between
// writing a file and putting it in place. Its six random letters mix the
// cases, which a word a person adds ("backup", "OLD") does not.
bool is_earlier_leftover(const QString& file, const QStringList& names, const QDir& folder) {
  static const QRegularExpression pattern(QStringLiteral("^(.+)\\.(?=[A-Za-z]*[a-z])(?=[A-Za-z]*[A-Z])[A-Za-z]{6}$"));
  const QRegularExpressionMatch m = pattern.match(file);
  if (!m.hasMatch() || !names.contains(m.captured(1))) return false;
  // A leftover is removable only while the finished file stands beside it; otherwise it may be the
  // sole copy of the data.
  const QFileInfo beside(folder.filePath(m.captured(1)));
  return beside.isFile() && !beside.isSymLink();
}

}  // namespace

QByteArray read_bytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw OSError(QStringLiteral("Cannot read %1: %2").arg(shown(path), file.errorString()));
  QByteArray bytes = file.readAll();
  // readAll returns what it got before an error, so the error is checked separately to keep a
  // partial read from passing as the whole file.
  if (file.error() != QFileDevice::NoError)
    throw OSError(QStringLiteral("Cannot read %1: %2").arg(shown(path), file.errorString()));
  return bytes;
}

// Passing these three calls as a table lets a caller of _write_atomic substitute its own, for
// instance to make a write fail.
SystemCalls _system_calls() { return {::write, ::fsync, ::close}; }

void write_atomic(const QString& path, const QByteArray& bytes, Access access, const QString& temporary) {
  _write_atomic(path, bytes, access, temporary, _system_calls());
}

void _write_atomic(const QString& path, const QByteArray& bytes, Access access, const QString& temporary,
                   const SystemCalls& calls) {
  const QString target = save_target(path);
  const QByteArray target_name = native(target);
  struct stat old {};
  const bool existed = ::stat(target_name.constData(), &old) == 0;
  // A generated temporary lies in the target's folder, because rename cannot cross file systems.
  // One given by the caller must be on the same file system too.
  const QByteArray temp_name = native(temporary.isEmpty() ? temporary_for(target) : temporary);
  // A generated name must be new, hence O_EXCL, while a given name may be left from before and is
  // emptied.
  int fd = ::open(temp_name.constData(),
                  O_WRONLY | O_CREAT | (temporary.isEmpty() ? O_EXCL : O_TRUNC) | O_NOFOLLOW | O_CLOEXEC,
                  access == Access::Owner ? 0600 : 0666);
  if (fd < 0) fail(path, errno, existed);
  // The error arrives by value, so close and unlink cannot disturb it. fail throws, so control
  // does not return to the save.
  const auto give_up = [&](int error) {
    if (fd >= 0) calls.close(fd);
    ::unlink(temp_name.constData());
    fail(path, error, existed);
  };
  // Held until the save ends, so that a start-up clearing what killed saves
  // left never takes this one.
  ::flock(fd, LOCK_EX);
  // The new file would otherwise get default permissions: an old file with mode 0640 keeps 0640.
  // With Access::Owner the old mode is ignored.
  if (access == Access::Usual && existed && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0)
    give_up(errno);
  // The data must reach the disk before the rename, or a crash could leave the final name pointing
  // at incomplete content.
  if (!write_all(fd, bytes.constData(), bytes.size(), calls) || calls.fsync(fd) != 0) give_up(errno);
  const int closing = fd;
  // Cleared before closing so that give_up cannot close the number again; by then it might belong
  // to a file another thread has opened.
  fd = -1;
  if (calls.close(closing) != 0) give_up(errno);
  if (::rename(temp_name.constData(), target_name.constData()) != 0) give_up(errno);
  // The new content is already in place, so false keeps the message from claiming the old one was
  // kept.
  if (const int error = sync_folder(QFileInfo(target).absolutePath())) fail(path, error, false);
}

void write_shared(const QString& path, const QByteArray& bytes) {
  const QByteArray name = native(path);
  struct stat old {};
  // lstat looks at the name itself, so a link is seen as a link and refused; _write_atomic follows
  // it.
  const bool existed = ::lstat(name.constData(), &old) == 0;
  if (existed && (!S_ISREG(old.st_mode) || old.st_uid != ::geteuid()))
    throw OSError(QStringLiteral("Cannot write %1: %2").arg(shown(path), S_ISLNK(old.st_mode)
                                                                             ? QStringLiteral("a link stands in its place")
                                                                             : S_ISREG(old.st_mode)
                                                                                   ? QStringLiteral("it belongs to another user")
                                                                                   : QStringLiteral("it is not a plain file")));
  const QByteArray temp_name = native(temporary_for(path));
  int fd = ::open(temp_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) fail(path, errno, existed);
  const auto give_up = [&](int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp_name.constData());
    fail(path, error, existed);
  };
  // The umask may have taken reading away from the others this file is for.
  if (::fchmod(fd, 0644) != 0) give_up(errno);
  if (!write_all(fd, bytes.constData(), bytes.size(), _system_calls()) || ::fsync(fd) != 0) give_up(errno);
  const int closing = fd;
  fd = -1;
  if (::close(closing) != 0) give_up(errno);
  // The rename puts the file at the name itself: in a sticky folder it cannot
  // replace another user's file or a link put there since the check.
  if (::rename(temp_name.constData(), name.constData()) != 0) give_up(errno);
  if (const int error = sync_folder(QFileInfo(path).absolutePath())) fail(path, error, false);
}

// Absent for a missing file, a link, anything but a plain file, or a failed read; an empty file
// gives empty bytes. The owner comes back with the content so the caller can decide whether to
// accept it.
std::optional<OwnedBytes> read_shared(const QString& path) {
  const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<OwnedBytes> out;
  // Type and owner are taken from the open descriptor, so they describe the file being read even
  // if the name is replaced meanwhile.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    QFile file;
    // DontCloseHandle leaves closing to the one call below.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
      OwnedBytes read{file.readAll(), st.st_uid};
      if (file.error() == QFileDevice::NoError) out = std::move(read);
    }
  }
  ::close(fd);
  return out;
}

uid_t this_user() { return ::geteuid(); }

// The size before the write is the point to return to: if 12 of 30 bytes reach a 100-byte file
// before an error, it is cut from 112 back to 100.
void append_whole(const QString& path, const QByteArray& bytes) {
  const int fd = ::open(native(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) fail(path, errno, false);
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    const int error = errno;
    ::close(fd);
    fail(path, error, true);
  }
  if (!write_all(fd, bytes.constData(), bytes.size(), _system_calls()) || ::fsync(fd) != 0) {
    const int error = errno;
    // What went in before the failure comes out again: the file ends where it did.
    if (::ftruncate(fd, before.st_size) == 0) ::fsync(fd);
    ::close(fd);
    fail(path, error, true);
  }
  if (::close(fd) != 0) fail(path, errno, true);
}

// Walks upward and prepends, so the outermost folder comes first and the list can be created in
// order. With /a present, /a/b/c gives /a/b, then /a/b/c. A dangling link counts as present and
// ends the walk.
QStringList missing_folders(const QString& path) {
  QStringList missing;
  for (QString at = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
       !QFileInfo(at).exists() && !QFileInfo(at).isSymLink();) {
    missing.prepend(at);
    const QString parent = QFileInfo(at).absolutePath();
    // The root is its own parent; without this test the loop might not end.
    if (parent == at) break;
    at = parent;
  }
  return missing;
}

bool make_private_path(const QString& path) {
  const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  // EEXIST is accepted because another process may have made the folder since the list was built.
  // Folders already there keep their permissions.
  for (const QString& folder : missing_folders(absolute))
    if (::mkdir(native(folder).constData(), 0700) != 0 && errno != EEXIST) return false;
  return QFileInfo(absolute).isDir();
}

// Removes group and other access, so 0750 becomes 0700. Something already closed to them succeeds
// whoever owns it; otherwise it must belong to this user.
bool make_private(const QString& path) {
  const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool done = false;
  if (::fstat(fd, &st) == 0)
    done = (st.st_mode & 077) == 0 || (st.st_uid == ::geteuid() && ::fchmod(fd, st.st_mode & 07700) == 0);
  ::close(fd);
  return done;
}

// Gives names like .data.json.3f9a0c1b2d4e.tmp. is_temporary_name must recognise this form, so the
// two have to change together.
QString temporary_for(const QString& path) {
  const QFileInfo target(path);
  return target.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp").arg(
      target.fileName().left(TEMPORARY_NAME_CHARS), QUuid::createUuid().toString(QUuid::Id128).left(12)));
}

bool is_temporary_name(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[0-9a-f]{12}\\.tmp$"));
  return pattern.match(name).hasMatch();
}

int remove_left_temporaries(const QString& folder, const QStringList& names) {
  const QDir dir(folder);
  int removed = 0;
  // The temporaries start with a dot, so without QDir::Hidden they would not be listed.
  for (const QString& file : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    if (is_temporary_name(file) || is_earlier_leftover(file, names, dir))
      removed += remove_unheld(dir.filePath(file)) ? 1 : 0;
  }
  return removed;
}

QString set_aside(const QString& path, const QString& reason) {
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString target = QStringLiteral("%1.%2-%3").arg(path, reason, stamp);
  // A second file set aside within the same second gets -2 at the end. exists() follows links and
  // reports a dangling one as missing, hence the separate link test.
  for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
    target = QStringLiteral("%1.%2-%3-%4").arg(path, reason, stamp).arg(n);
  if (!QFile::rename(path, target)) throw OSError(QStringLiteral("Cannot set aside %1").arg(shown(path)));
  return target;
}

// canonicalFilePath is empty for a path that does not exist, so the nearest existing ancestor is
// resolved and the missing names are put back. If /tmp/x links to /data, /tmp/x/new.txt gives
// /data/new.txt. The recursion stops at the root.
QString real_path(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.canonicalFilePath();
  if (!canonical.isEmpty()) return canonical;
  const QFileInfo parent(info.absolutePath());
  if (parent.absoluteFilePath() == info.absoluteFilePath()) return info.absoluteFilePath();
  return QDir(real_path(parent.absoluteFilePath())).filePath(info.fileName());
}

}  // namespace zel::file_io
