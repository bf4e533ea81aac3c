#pragma once
#include <QByteArray>
#include <QString>

// Reading and writing the user's files so that a crash or a bad file never
// costs the user what was there before.
namespace zel::file_io {

// The whole file; OSError naming the file when it cannot be read.
QByteArray read_bytes(const QString& path);

// Replaces `path` whole through a sibling temporary file and a rename, so the
// old content stays intact until the new one is complete. OSError on failure.
void write_atomic(const QString& path, const QByteArray& bytes);

// Renames `path` to "<path>.<reason>-YYYYMMDD-HHMMSS" (a counter is added when
// that name is taken) and returns the new path. OSError on failure.
QString set_aside(const QString& path, const QString& reason);

// The absolute form of `path` with links resolved, also for a path that does
// not exist yet (its existing parent is resolved and the rest kept).
QString real_path(const QString& path);

}  // namespace zel::file_io
