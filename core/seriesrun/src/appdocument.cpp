/*
 * Converts codedoc's defect result into the batch engine's own struct and hands file opening to
 * readback.
 */
#include "seriesrun/appdocument.h"

#include "readback/readback.h"

namespace seriesrun {

// A missing result stays null; zeros in its place would pass scan_margin as a margin of 0.
std::optional<DefectNumbers> ApplicationDocument::get_defects_number(bool lazy) {
  auto d = doc.get_defects_number(lazy);
  if (!d) return std::nullopt;
  DefectNumbers out;
  out.defectModules = d->defectModules;
  out.defectBytes = d->defectBytes;
  out.maxBlockDefects = d->maxBlockDefects;
  out.correctablePerBlock = d->correctablePerBlock;
  out.alignmentDamaged = d->alignmentDamaged;
  return out;
}

imaging::PicturePtr ApplicationDocument::open_image_file(const std::string& path) {
  return readback::open_image_file(path);
}

}  // namespace seriesrun
