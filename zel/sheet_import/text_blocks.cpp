#include "zel/sheet_import/text_blocks.h"

#include <algorithm>

namespace zel::sheet_import {
namespace {

// Characters a block holds. A copy of a text changed to be longer keeps room
// before it of up to this many characters (QString keeps the offset a string
// had in its buffer), so a block stays small beside that.
constexpr qsizetype BLOCK = 4096;

}  // namespace

QString TextBlocks::keep(QStringView text) {
  if (text.isEmpty()) return QString();
  const qsizetype room = text.size() + 1;  // with its NUL
  if (room > BLOCK / 4) return text.toString();
  if (block_.isNull() || used_ + room > BLOCK) {
    block_ = QString(BLOCK, Qt::Uninitialized);
    used_ = 0;
  }
  // Written through the block's own pointer: data() would copy the block
  // away from the texts that already share it.
  QStringPrivate slice = block_.data_ptr();
  slice.ptr += used_;
  slice.size = text.size();
  std::copy_n(text.utf16(), text.size(), slice.ptr);
  slice.ptr[text.size()] = u'\0';
  used_ += room;
  return QString(std::move(slice));
}

}  // namespace zel::sheet_import
