#pragma once
// Grey images handed to the OCR engine as binary PGM files: bare grey bytes,
// which the engine reads back at once, where even an uncompressed PNG costs
// checksums over the whole image on both sides.
#include <QImage>
#include <QString>
#include <functional>

namespace zel::extractor {

// Writes a w x h grey image to path, each row made by row(y, out) into w
// bytes just before it is written, so that the image is never held whole a
// second time. False when the file cannot be written.
bool _write_pgm(const QString& path, int w, int h, const std::function<void(int y, uchar* out)>& row);

// An 8-bit grey image written as it is.
bool _write_pgm(const QString& path, const QImage& grey);

}  // namespace zel::extractor
