#pragma once
#include <QByteArray>
#include <QString>

// Small PDFs written byte by byte whose page trees say what no sound file
// says: the trees some PDF engines follow without end, or take at their word.
namespace test_support {

// A one-page statement-like file whose page tree lists its own root among its
// kids: a tree that holds itself. `before_page`: the circle comes before the
// page in the list (the engines that hang meet it first).
QByteArray page_tree_holding_itself(bool before_page = true);
// A one-page file whose page tree holds itself through a node that is
// damaged (`catalogue`: through the catalogue): a strict reader cannot read
// the node, a lenient one reads the circle.
QByteArray page_tree_through_damage(bool catalogue = false);
// A file whose page tree holds itself as its cross-reference table tells,
// where a reader that repairs its damage finds no circle.
QByteArray page_tree_through_repair();
// A one-page file protected by `password` (RC4, 40 bits) whose catalogue and
// page tree lie in an object stream, so that they cannot be read without the
// password; `circle`: its page tree holds itself.
QByteArray locked_with_tree_in_object_stream(const QByteArray& password, bool circle = false);
// A one-page file whose page tree claims `claimed` pages.
QByteArray one_page_claiming(long long claimed);

// Writes `bytes` to `path`; throws when it cannot.
void write_bytes(const QString& path, const QByteArray& bytes);

}  // namespace test_support
