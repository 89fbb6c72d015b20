// The module style set: coloured tiles for the edit picture, one per module
// value, byte band, byte parity class and force class.
#pragma once

#include <array>
#include <vector>

#include "imaging/types.h"

namespace coderender {

class ModuleTileSet {
 public:
  using Tile = imaging::Picture;  // s x s, RGB
  // tile_table[value 0/1][band 0/1][parity 0, 1 or 2 (no codeword)][0][force]
  // with force 0 = forced light, 1 = forced dark, 2 = not forced.
  using TileTable = std::array<std::array<std::array<std::vector<std::array<Tile, 3>>, 3>, 2>, 2>;

  ModuleTileSet() = default;

  // Makes the tiles for modules of `moduleSizePixels` pixels; cheap when the
  // size is the one of the last call.
  void refresh_tiles(int moduleSizePixels);

  TileTable tile_table;
  int tileSize() const { return size_; }

 private:
  int size_ = 0;
};

}  // namespace coderender
