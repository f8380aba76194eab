// Small enumerations shared by several model objects. In sheets each is written as its
// ordinal from 0, so the order of the enumerators is part of the file format.
#pragma once

namespace tavora {

enum class TCasterType { ctSlab, ctBillet, ctRoundBillet, ctBloom };
/// Faces of the strand (and the two narrow faces of the mould).
enum class TOrderType { otSmall, otLarge, otLeft, otRight };
/// Faces that carry rows of nozzles and rollers: small-radius face, large-radius face, narrow side.
enum class TSideType { SmallR, LargeR, Side };
enum class TQuality { none, CarbonSteel, SpecialSteel };

}  // namespace tavora
