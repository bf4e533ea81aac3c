#pragma once

class QVBoxLayout;

// The statement page is built in pieces; this is the header's piece, the line
// table builds the register panel below it.
namespace app::main {

class MainWindow;

// The header block, the banner and the summary strip, added to `column`.
void build_statement_head(MainWindow& w, QVBoxLayout* column);

}  // namespace app::main
