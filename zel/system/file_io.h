#pragma once
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <optional>

// Reading and writing the user's files so that a crash, a full disk or a bad
// file never costs the user what was there before.
namespace zel::file_io {

// The whole file; OSError naming the file when it cannot be read.
QByteArray read_bytes(const QString& path);

// Who may read a file the program writes.
enum class Access {
  Owner,  // the user alone (mode 0600): everything in the data folder
  Usual,  // like the user's other documents: the mode of the file replaced, else the umask's
};

// Replaces `path` whole through a sibling temporary file and a rename, so the
// old content stays intact until the new one is complete and on the disk.
// Every write, the sync and the close are checked: on any failure (a full
// disk, a quota, a drive removed) the old file is left as it was, the
// temporary is removed and OSError says what happened. A link at `path` keeps
// pointing where it did: its target is replaced. `temporary` names the
// sibling temporary where a file's format fixes it (a leftover of that name
// is written over); by default it is temporary_for's.
void write_atomic(const QString& path, const QByteArray& bytes, Access access = Access::Owner,
                  const QString& temporary = {});

// Replaces `path` whole as write_atomic does, in a folder where other users
// make files too (sticky, as /tmp is). The name is never followed: a link,
// or anything but this user's own plain file, at `path` is refused with
// OSError and left as it is. The new file may be read by every user (mode
// 0644) and changed by this user alone.
void write_shared(const QString& path, const QByteArray& bytes);

// The file at `path` in such a folder, never through a link: its bytes and
// its owner's user id; none when there is no plain file there or it cannot
// be read.
struct OwnedBytes {
  QByteArray bytes;
  uid_t owner = 0;
};
std::optional<OwnedBytes> read_shared(const QString& path);

// The user id this program runs as.
uid_t this_user();

// Appends `bytes` whole or not at all: an append that fails part-way takes
// its part back, so the file never ends in half a record. Creates the file
// for the user alone. OSError on failure.
void append_whole(const QString& path, const QByteArray& bytes);

// The folders of `path`, itself and its parents, that are not there yet
// (neither a folder nor a link stands at their place), outermost first.
QStringList missing_folders(const QString& path);

// Creates `path` with its missing parents, each new folder for the user alone
// (mode 0700); true when the folder exists afterwards.
bool make_private_path(const QString& path);

// Takes group and other access away from a folder or file that this user
// owns; true when it now has none. Links are never followed.
bool make_private(const QString& path);

// The sibling temporary that a save of `path` writes first (hidden, with a
// random part), and whether a file name has that form.
QString temporary_for(const QString& path);
bool is_temporary_name(const QString& name);

// Removes from `folder` (not below it) the temporaries that saves which never
// finished left behind: files named like temporary_for's, which no running
// save holds, and the leftovers "<name>.XXXXXX" (six random letters of both
// cases) of the earlier writer beside a file `name` among `names`. Returns
// how many.
int remove_left_temporaries(const QString& folder, const QStringList& names = {});

// Renames `path` to "<path>.<reason>-YYYYMMDD-HHMMSS" (a counter is added when
// that name is taken) and returns the new path. OSError on failure.
QString set_aside(const QString& path, const QString& reason);

// The absolute form of `path` with links resolved, also for a path that does
// not exist yet (its existing parent is resolved and the rest kept).
QString real_path(const QString& path);

// The system calls through which write_atomic's bytes reach the disk; tests
// put failing ones in their place to show what a failing disk does.
struct SystemCalls {
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
};
SystemCalls _system_calls();
void _write_atomic(const QString& path, const QByteArray& bytes, Access access, const QString& temporary,
                   const SystemCalls& calls);

}  // namespace zel::file_io
