// Bounds and plausibility of what a caster workbook describes: row counts before the row stores
// are sized, the mesh before its arrays are allocated, and the plant's values (finite, positive
// where a length or a flow must be, within generous physical bounds) before a run starts. Each
// finding names the sheet, the cell and the limit.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavora {

class TCaster;
class TSlab;
class TInitData;

/// A plant that fails its checks; the text lists the findings.
class PlantError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Rows a face may hold (nozzle rows, roller rows) and cooling loops of a caster.
inline constexpr int kMaxFaceRows = 10000;
inline constexpr int kMaxCoolingLoops = 1000;
/// Memory the run needs per mesh node (field store, state buffers, solver arrays), bytes.
inline constexpr std::uint64_t kBytesPerNode = 128;

/// Findings on the row and loop counts of the strand sheet ("TAV_STRAND").
std::vector<std::string> CountProblems(const TCaster& caster);
/// The finding on the mesh ("TAV_SLAB" node counts) against `memory_limit` bytes; empty when
/// the mesh fits.
std::string MeshProblem(const TSlab& slab, std::uint64_t memory_limit);
/// MeshProblem against MeshMemoryLimit(), as a list (empty when the mesh fits).
std::vector<std::string> MeshFindings(const TSlab& slab);
/// The memory a mesh may take: half of the machine's physical memory.
std::uint64_t MeshMemoryLimit();
/// Findings on the plant's values: caster geometry, mesh, heat, cooling loops, positions.
std::vector<std::string> PlausibilityProblems(const TInitData& plant);

/// Throws PlantError listing `findings` (after `what`) when there are any.
void RefuseIf(const std::vector<std::string>& findings, const std::string& what);

}  // namespace tavora
