// The enthalpy state file of the field store: written whole, read only when it fits the mesh.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "app/init_data.h"
#include "app/model_types.h"
#include "app/report_message.h"
#include "app/setting.h"
#include "caster/caster.h"
#include "caster/heat.h"
#include "caster/segments.h"
#include "cooling/cooling_zone.h"
#include "cooling/mould.h"
#include "cooling/secondary_cooling.h"
#include "material/steel.h"
#include "platform/number_format.h"
#include "platform/safe_files.h"
#include "platform/workbook.h"
#include "results/field_files.h"
#include "results/temperature_file.h"
#include "solver/slab.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------------------------------------------
// Little-endian encoding of the state file

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Stores the value's bits low byte first whatever the host's byte order, so the header reads the
// same on every machine.
void PutInt32(unsigned char* out, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int b = 0; b < 4; ++b) out[b] = static_cast<unsigned char>((u >> (8 * b)) & 0xFFu);
}

// Inverse of PutInt32: bytes in[0..3] assembled low first, then reinterpreted as signed.
std::int32_t GetInt32(const unsigned char* in) {
  std::uint32_t u = 0;
  for (int b = 0; b < 4; ++b) u |= static_cast<std::uint32_t>(in[b]) << (8 * b);
  return static_cast<std::int32_t>(u);
}

// Reverses the eight bytes; used only on a big-endian host to move doubles between native and file
// order.
std::uint64_t SwapBytes(std::uint64_t v) {
  std::uint64_t r = 0;
  for (int b = 0; b < 8; ++b) r |= ((v >> (8 * b)) & 0xFFu) << (8 * (7 - b));
  return r;
}

/// nw·nh·nz, or 0 when a count is not positive or the product would not fit a file.
std::size_t NodeCount(int nw, int nh, int nz) {
  if (nw <= 0 || nh <= 0 || nz <= 0) return 0;
  // The limit keeps header + n·8 bytes within size_t; each multiplication is checked by division
  // before it is done, and a count of 0 or -1 yields 0, which every caller treats as an unusable
  // mesh.
  const auto limit = (std::numeric_limits<std::size_t>::max() - kStateHeaderBytes) / 8;
  std::size_t n = static_cast<std::size_t>(nw);
  if (n > limit / static_cast<std::size_t>(nh)) return 0;
  n *= static_cast<std::size_t>(nh);
  if (n > limit / static_cast<std::size_t>(nz)) return 0;
  return n * static_cast<std::size_t>(nz);
}

[[noreturn]] void ThrowErrno(int error, const std::string& what) {
  throw std::runtime_error(what + ": " + std::generic_category().message(error));
}

void WriteAll(int fd, const void* data, std::size_t size, const std::string& what) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // At most 1 GiB per call; a short write advances and loops, an interrupted one retries, and
    // zero bytes written becomes EIO so the loop cannot spin forever.
    const std::size_t chunk = std::min<std::size_t>(size, std::size_t{1} << 30);
    const ssize_t written = ::write(fd, p, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno, what);
    }
    if (written == 0) ThrowErrno(EIO, what);
    p += written;
    size -= static_cast<std::size_t>(written);
  }
}

/// A temporary file beside the target that is removed unless it was renamed into place.
class TempFile {
 public:
  explicit TempFile(const fs::path& target) {
    // mkstemp replaces the template's trailing placeholder in place, so templ then holds the
    // created file's real name.
    std::string templ = PartFileTemplate(target);
    fd_ = ::mkstemp(templ.data());
    if (fd_ < 0) ThrowErrno(errno, "cannot create a temporary file beside " + target.string());
    path_ = templ;
  }
  ~TempFile() {
    // A temporary file not marked renamed is deleted with errors ignored, so a throw anywhere in
    // the write leaves no stray file.
    Close();
    if (!renamed_) {
      std::error_code ec;
      fs::remove(path_, ec);
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  int fd() const { return fd_; }
  const fs::path& path() const { return path_; }
  void Close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    // fd_ is cleared before closing so a second Close or the destructor never closes the
    // descriptor twice; only the first close error is kept.
    if (::close(fd) != 0 && !closed_error_) closed_error_ = errno;
  }
  int CloseError() const { return closed_error_; }
  void MarkRenamed() { renamed_ = true; }

 private:
  int fd_ = -1;
  int closed_error_ = 0;
  bool renamed_ = false;
  fs::path path_;
};

}  // namespace

// ------------------------------------------------------------------------------------------------
// Enthalpy state file

fs::path EnthalpyStateFileName(TInitData* owner) {
  std::string folder;
  // Folder choice: DirTmp from the settings, else TempDirectory, else the system temporary
  // directory, else /tmp; a trailing slash is then added.
  if (Setting) folder = Setting->DirTmp;
  if (folder.empty()) folder = TempDirectory;
  if (folder.empty()) {
    std::error_code ec;
    folder = fs::temp_directory_path(ec).string();
    if (ec || folder.empty()) folder = "/tmp";
  }
  if (folder.back() != '/') folder += '/';
  const std::string strand = owner ? owner->StrGlobalStrand() : std::string("01");
  return fs::path(folder + "EEET" + strand + ".BIN");
}

void WriteEnthalpyState(const fs::path& file, int nw, int nh, int nz,
                        const std::vector<double>& values) {
  const std::size_t n = NodeCount(nw, nh, nz);
  // The size must match exactly; the invalid_argument thrown here is caught by WriteEntalphiBLOB
  // and reported like an I/O error.
  if (n == 0 || values.size() != n) {
    throw std::invalid_argument(Format("%s: %zu values do not fill a mesh of %d x %d x %d nodes",
                                       file.string().c_str(), values.size(), nw, nh, nz));
  }
  unsigned char header[kStateHeaderBytes];
  PutInt32(header, nw);
  PutInt32(header + 4, nh);
  PutInt32(header + 8, nz);

  TempFile temp(file);
  const std::string what = "writing " + temp.path().string();
  ::fchmod(temp.fd(), 0644);
  WriteAll(temp.fd(), header, sizeof header, what);
  if constexpr (kLittleEndian) {
    WriteAll(temp.fd(), values.data(), n * sizeof(double), what);
  } else {
    // On a big-endian host the doubles are swapped into a copy, leaving the caller's vector
    // unchanged.
    std::vector<std::uint64_t> swapped(n);
    for (std::size_t i = 0; i < n; ++i)
      swapped[i] = SwapBytes(std::bit_cast<std::uint64_t>(values[i]));
    WriteAll(temp.fd(), swapped.data(), n * sizeof(double), what);
  }
  // On the disk before the rename, so that even a power cut leaves the old or the new file whole.
  if (::fdatasync(temp.fd()) != 0) ThrowErrno(errno, what);
  temp.Close();
  // A close error counts as a failed write, since buffered data may not have reached the file; the
  // old file still stands at this point.
  if (temp.CloseError() != 0) ThrowErrno(temp.CloseError(), what);
  if (::rename(temp.path().c_str(), file.c_str()) != 0) {
    ThrowErrno(errno, "renaming " + temp.path().string() + " to " + file.string());
  }
  // Only after a successful rename does the destructor keep the file instead of removing it.
  temp.MarkRenamed();
}

bool ReadEnthalpyState(const fs::path& file, int nw, int nh, int nz, std::vector<double>& values) {
  const std::size_t n = NodeCount(nw, nh, nz);
  if (n == 0) return false;
  std::error_code ec;
  // The error_code overloads keep filesystem errors from throwing; every early return leaves
  // values untouched.
  if (!fs::is_regular_file(file, ec)) return false;
  const std::uintmax_t size = fs::file_size(file, ec);
  // Exact size check, e.g. 2×3×4 nodes need 12 + 24·8 = 204 bytes; a shorter or longer file is
  // refused before any read.
  if (ec || size != kStateHeaderBytes + n * sizeof(double)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  unsigned char header[kStateHeaderBytes];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  if (GetInt32(header) != nw || GetInt32(header + 4) != nh || GetInt32(header + 8) != nz) {
    return false;
  }
  std::vector<double> body(n);
  if (!in.read(reinterpret_cast<char*>(body.data()), static_cast<std::streamsize>(n * 8))) {
    return false;
  }
  if constexpr (!kLittleEndian) {
    for (double& v : body) v = std::bit_cast<double>(SwapBytes(std::bit_cast<std::uint64_t>(v)));
  }
  // A state with a value that is not a number would poison the whole solver run.
  for (double v : body) {
    if (!std::isfinite(v)) return false;
  }
  // Swapped in only after every check passed, so a refused file leaves values as it was.
  values.swap(body);
  return true;
}

bool WriteEntalphiBLOB(const TTemperatureFile& store) {
  fs::path file;
  try {
    file = EnthalpyStateFileName(store.FOwner);
    WriteEnthalpyState(file, store.nw, store.nh, store.nz, store.EntalphiBLOB);
    return true;
  } catch (const std::exception& e) {
    ReportMessage(kKindError, 451, "I/O Error write entalphi field");
    ReportMessage(kKindMessage, 451, e.what());
    return false;
  }
}

void ReadEntalphiBLOB(TTemperatureFile& store, double iEnt) {
  const int nw = store.nw, nh = store.nh, nz = store.nz;
  // An FEnt smaller than the mesh would be overrun, so the call then does nothing at all, not even
  // the fill with iEnt.
  if (store.FEnt.NI() < nw || store.FEnt.NJ() < nh || store.FEnt.NK() < nz) return;
  std::vector<double> values;
  bool loaded = false;
  try {
    loaded = ReadEnthalpyState(EnthalpyStateFileName(store.FOwner), nw, nh, nz, values);
  } catch (const std::exception&) {
    loaded = false;
  }
  if (!loaded) {
    store.InitEnt(iEnt);
    return;
  }
  const double* from = values.data();
  for (int i = 0; i < nw; ++i) {
    // The file's k-fastest order is one FEnt line per (i, j): nz values are copied and the source
    // advances by nz.
    for (int j = 0; j < nh; ++j, from += nz) std::copy_n(from, nz, store.FEnt.Line(i, j));
  }
}

void ReadInitialEnthalpy(TTemperatureFile& store, double fill, int iek, int jek, int kk,
                         std::vector<double>& E) {
  const std::size_t n = NodeCount(iek, jek, kk);
  // E always has the solver's size and starts filled, so a missing file or a mesh mismatch leaves
  // every node at fill.
  E.assign(n, fill);
  if (n == 0) return;
  ReadEntalphiBLOB(store, fill);
  // The store is read (or filled) first either way; only matching counts copy it into E.
  if (iek != store.nw || jek != store.nh || kk != store.nz) return;
  for (int x = 0; x < iek; ++x) {
    for (int y = 0; y < jek; ++y) {
      const double* line = store.FEnt.Line(x, y);
      // Moves from the store's k-fastest order to the solver's x-fastest order: at starts at y·iek
      // + x and advances one z-plane of iek·jek per step, e.g. iek 4, jek 3, x 1, y 2 gives 9, 21,
      // 33.
      std::size_t at = static_cast<std::size_t>(y) * iek + x;
      const std::size_t plane = static_cast<std::size_t>(iek) * jek;
      for (int z = 0; z < kk; ++z, at += plane) E[at] = line[z];
    }
  }
}

}  // namespace tavora
