#pragma once
// Grey images handed to the OCR engine as uncompressed TIFF files: bare grey
// bytes behind a small header. The engine's image library reads a PGM a byte
// at a time (about a tenth of the engine's work on a page) and a PNG through
// checksums and inflation, but a TIFF strip in one read.
#include <QImage>
#include <QString>
#include <functional>

namespace zel::extractor {

// Writes a w x h grey image to path, each row made by row(y, out) into w
// bytes just before it is written, so that the image is never held whole a
// second time. The file states no resolution, so the engine judges the text
// size as it does for a bare grey image. False when the file cannot be written.
bool _write_tiff(const QString& path, int w, int h, const std::function<void(int y, uchar* out)>& row);

// An 8-bit grey image written as it is.
bool _write_tiff(const QString& path, const QImage& grey);

}  // namespace zel::extractor
