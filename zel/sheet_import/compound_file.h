#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <optional>
#include <vector>

// The OLE compound file: the container of legacy Office documents, a small
// file system of streams laid out in sectors.
namespace zel::sheet_import {

bool is_compound_file(const QByteArray& bytes);

// A stream as the runs of bytes it lies in, in order. A stream in sectors that
// follow one another is read where the file holds it, a run of the file's own
// bytes; one that lives in the mini stream, or that the file ends inside, is
// copied whole into `copy`, its single run. The runs are valid while the
// file's bytes and this record are; moving the record keeps them.
struct StreamRuns {
  QByteArray copy;
  std::vector<QByteArrayView> runs;
};

// The first stream whose name is one of `names` (case ignored), or none when
// the container holds no such stream. A container whose sector chains leave
// the file or run in a circle fails with ValueError.
std::optional<StreamRuns> compound_stream(const QByteArray& bytes, const QStringList& names);

}  // namespace zel::sheet_import
