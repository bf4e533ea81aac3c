#pragma once
// Repairs of the marks OCR typically leaves in a bank narration.
#include <QString>

namespace zel::extractor {

// Removes a table border read in front of the text, joins a long reference
// number split by one blank, restores the colon after PAY/REC, a capital I
// read as "!", and "UPI/" misread as "UP1/" and the like. Expects white space
// already collapsed; an empty text stays empty.
QString _ocr_narr_clean(const QString& narr);

}  // namespace zel::extractor
