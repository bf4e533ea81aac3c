#pragma once
#include <QByteArray>
#include <QStringList>
#include <optional>

// The OLE compound file: the container of legacy Office documents, a small
// file system of streams laid out in sectors.
namespace zel::sheet_import {

bool is_compound_file(const QByteArray& bytes);

// The first stream whose name is one of `names` (case ignored), or none when
// the container holds no such stream. A container whose sector chains leave
// the file or run in a circle fails with ValueError.
std::optional<QByteArray> compound_stream(const QByteArray& bytes, const QStringList& names);

}  // namespace zel::sheet_import
