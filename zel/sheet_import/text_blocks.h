#pragma once
#include <QString>
#include <QStringView>

namespace zel::sheet_import {

// Short texts kept side by side in blocks of a few thousand characters, each
// a QString that shares its block. A sheet of a few hundred thousand rows
// then holds its cells' characters rather than an allocation a cell, and a
// block is given back whole once the last of its texts goes: the rows let go
// one by one as the lines are made leave room the lines fit in.
//
// A text kept here stays NUL-terminated like any QString. Changing one
// copies it out first, as the block is shared; once it alone is left of its
// block, growing it in place may write over where its dead neighbours stood,
// which is then no one's.
class TextBlocks {
public:
  // The text as a QString in the current block (a new block when it is
  // full); a text too long for a block is given its own; empty gives null.
  QString keep(QStringView text);

private:
  QString block_;
  qsizetype used_ = 0;
};

}  // namespace zel::sheet_import
