#pragma once
// Leptonica's images, owned, and made from and back into Qt's grey ones.
#include <leptonica/allheaders.h>

#include <QImage>
#include <memory>

namespace zel::extractor {

struct PixFree {
  void operator()(PIX* p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<PIX, PixFree>;

// Owns p; throws when Leptonica gave none (it reports no other failure).
PixPtr checked(PIX* p);
// An 8-bit grey image (Format_Grayscale8) as Leptonica's.
PixPtr to_pix(const QImage& grey);
// An 8-bit Leptonica image as Qt's.
QImage from_pix(PIX* pix);
// Keeps Leptonica from writing its warnings to standard error: the reader
// reports what fails itself.
void quiet_leptonica();

}  // namespace zel::extractor
