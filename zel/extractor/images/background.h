#pragma once
// Flattening the shading of a scanned page (a darker band, a shadow at the
// fold): the paper's own level, found on a small copy of the page, is divided
// out of every pixel. A page without such shading is left as it is.
#include <QImage>

namespace zel::extractor {

// Flattened in the page's own pixels when no one else holds them.
QImage _flatten_background(QImage img);

}  // namespace zel::extractor
