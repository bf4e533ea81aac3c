#pragma once
#include <QByteArray>
#include <vector>

namespace test_support {

// A PDF file of these objects, numbered from 1, with its cross-reference
// table; `root` is the number of the catalogue.
QByteArray pdf_of_objects(const std::vector<QByteArray>& objects, int root = 1);

}  // namespace test_support
