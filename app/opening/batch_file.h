#pragma once
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

// The batch of statements kept in the data folder as it changes, so a batch
// that Korvane left unfinished (it stopped, or was closed, with files still to
// work on) can be taken up again at the next start.
namespace app::opening {

struct SavedBatch {
  QStringList files;  // in the batch's order
  // Each file's state: "waiting", "opened", "partly", "done" or "failed".
  std::map<QString, QString> states;
  // The file of the batch open when it was kept, where the work goes on;
  // empty when none of its files was.
  QString open = {};
};

// data folder / "batch.json".
QString batch_path(const QString& data_dir);

// Whether some file of the batch is still to be worked on: waiting, opened
// or partly done. A batch of fewer than two files is no batch.
bool unfinished(const SavedBatch& batch);

// Keeps `batch` at `path`, written whole through a temporary file; a batch
// that is not unfinished removes the file, leaving nothing to take up.
// zel::OSError when the file cannot be written or removed.
void keep(const QString& path, const SavedBatch& batch);

// The batch kept at `path`; none when there is none. A file that cannot be
// read as a batch is set aside ("<file>.unreadable-<time>") and gives none.
std::optional<SavedBatch> read_kept(const QString& path);

}  // namespace app::opening
