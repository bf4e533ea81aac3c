#pragma once
// Whether what OCR read of a file looks like a bank statement at all, so that
// a scanned form or letter ends in seconds instead of after every OCR attempt.
#include "zel/extractor/ocr/parallel_ocr.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// The message a file that is not a statement ends with.
extern const QString NOT_A_STATEMENT;

// True when the first reading found no table heading and no OCR'd page shows a
// line starting with a date and carrying an amount, nor amounts to speak of.
bool _not_a_statement(const models::Statement& first_reading, const PreOcr& ocr);

}  // namespace zel::extractor
