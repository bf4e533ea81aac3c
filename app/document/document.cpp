#include "app/document/document.h"

namespace app::document {

void Document::announce_shown() { emit session_shown(); }

void Document::set_dirty(bool dirty) {
  if (_dirty == dirty) return;
  _dirty = dirty;
  emit dirty_changed(dirty);
}

}  // namespace app::document
