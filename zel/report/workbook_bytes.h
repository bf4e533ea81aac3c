#pragma once
// The XLSX writer writes its file itself and does not tell of every write
// that failed: a part of a workbook cut short on a full disk still makes a
// file that it calls finished. So the workbook is made in memory and read
// back whole before it goes to disk through the writer that checks each step.
#include <xlsxwriter.h>

#include <QByteArray>
#include <QString>
#include <functional>

namespace zel::report {

// The bytes of the workbook that `fill` builds on a new workbook (it must not
// close it). OSError naming `path`, the file it is meant for, when the writer
// fails or what it made does not read back as a whole workbook.
QByteArray workbook_bytes(const QString& path, const std::function<void(lxw_workbook* book)>& fill);

// Whether `bytes` hold a whole workbook: every part of the archive reads back
// with its checksum and every XML part is well-formed to its end.
bool whole_workbook(const QByteArray& bytes);

}  // namespace zel::report
