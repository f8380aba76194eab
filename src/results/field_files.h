// The files that carry the temperature field out of the field store: the enthalpy state file,
// from which the next run of the same strand starts, and the result workbook ("Field-…"), which
// records one computed state and can be read back as an archive.
//
// Enthalpy state file, little-endian, no padding: three signed 32-bit node counts nw, nh, nz,
// then nw·nh·nz doubles (J/m³), node (i, j, k) at ((i·nh + j)·nz + k), k fastest.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavora {

class TInitData;
class TTemperatureFile;
struct TFieldSnapshot;
class Workbook;

/// Bytes before the first double of the enthalpy state file.
inline constexpr std::size_t kStateHeaderBytes = 12;

// ------------------------------------------------------------------------------------------------
// Enthalpy state file: plain functions on a flat array (k fastest, then j, then i)

/// Settings' temporary folder + "EEET" + the container's strand ("01") + ".BIN". Without settings
/// the program's temporary folder is used.
std::filesystem::path EnthalpyStateFileName(TInitData* owner);

/// Writes the header and `values` (nw·nh·nz doubles). The file is written whole: a temporary
/// file in the same folder, flushed to the disk, then renamed over the old one, so that a crash
/// or a failed write never leaves a torn state file; the old one stays until the rename. Throws
/// std::runtime_error naming the file and the cause.
void WriteEnthalpyState(const std::filesystem::path& file, int nw, int nh, int nz,
                        const std::vector<double>& values);

/// Reads the state file into `values` (resized to nw·nh·nz) when it exists, its header holds
/// exactly these counts, its size is exactly header + body and every value is finite. Returns
/// false otherwise and leaves `values` unchanged. Never throws for a bad or missing file.
bool ReadEnthalpyState(const std::filesystem::path& file, int nw, int nh, int nz,
                       std::vector<double>& values);

// ------------------------------------------------------------------------------------------------
// Enthalpy state file: the store's operations

/// Writes the state file of the store's container from EntalphiBLOB (refreshed by MoveBLOB).
/// A failure reports "E" 451 "I/O Error write entalphi field" and returns false; the run goes
/// on (the old state file stays whole). Call it on the thread that runs MoveBLOB.
bool WriteEntalphiBLOB(const TTemperatureFile& store);

/// Loads the store's FEnt from the state file; a missing file, a file of another mesh, a short,
/// long or unreadable file all leave every node at iEnt instead. Nothing is reported. Runs at the
/// solver start, before the threads of a run exist.
void ReadEntalphiBLOB(TTemperatureFile& store, double iEnt);

/// The solver's start: ReadEntalphiBLOB, then the store's enthalpy in the solver's layout,
/// E[(z·jek + y)·iek + x]. When the solver's counts differ from the store's mesh, every node
/// gets `fill` (the file was matched against the store's mesh).
void ReadInitialEnthalpy(TTemperatureFile& store, double fill, int iek, int jek, int kk,
                         std::vector<double>& E);

// ------------------------------------------------------------------------------------------------
// Result workbook

/// The result workbook of the store's last published state and of the plant values of its
/// container, in memory. Reads the store only through Snapshot(), so it may run on any thread
/// while a simulation runs; the plant objects (heat, steel, mould, cooling, caster, mesh) are
/// read under the container's ModelLock (the caller must not hold it), and none is changed.
Workbook BuildResultWorkbook(const TTemperatureFile& store);
/// The same from one published state of a store and the plant objects of `owner` (may be null).
Workbook BuildResultWorkbook(const TFieldSnapshot& state, TInitData* owner);

/// DirOutput (with a separator appended when missing; the current folder without settings) +
/// "Field-" + NuHeat + "-" + NumberCalculation + ".xlsx".
std::filesystem::path ResultWorkbookName(const TTemperatureFile& store);

/// Reports "M" 116 "Export of output temperature field" and writes the result workbook: into
/// *OutputData when iOut = 1, else into the file ResultWorkbookName, or, when a file of that name
/// exists, the next free one ("Field-7-3_1.xlsx"): an earlier result is never replaced. Returns
/// the file written (empty for the stream). Failures throw to the caller.
std::filesystem::path SaveXLSX(const TTemperatureFile& store, int iOut = 0,
                               std::string* OutputData = nullptr);

/// Reads a result workbook back (from OutputData when iOut = 1, else from iFileName) into a
/// fresh store whose owner is the model container: plant values, mesh (the arrays are rebuilt
/// for it), results, pyrometers, line arrays and isoline maps, and the field nodes of the five
/// lines (all other nodes 0); then publishes the state. An unreadable workbook, one without a
/// "HEAT" sheet or one whose mesh cells do not describe a usable mesh throws (WorkbookError)
/// before anything is changed. A value cell that is empty or not a number leaves its value as it
/// was; such cells, zones the cooling does not have and line sheets whose size differs from the
/// mesh are reported once as "W" 557. Cells beyond the mesh are never read into the arrays.
void ReadTemperatureExcel(TTemperatureFile& store, int iOut, std::string_view OutputData,
                          const std::filesystem::path& iFileName);

}  // namespace tavora
