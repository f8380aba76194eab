/*
 * Writes the model steel's workbook, XML and MAT file in that order, each in a guard that turns an
 * exception into a reported and printed error without stopping the next write. Returns 1 if the
 * steel is missing or any write failed.
 */
#include "material/steel_export.h"

#include <exception>
#include <filesystem>

#include "app/init_data.h"
#include "app/report_message.h"
#include "material/steel.h"

namespace tavora {

namespace {
constexpr int kCodeSteelExport = 606;
}

int SteelExport(TInitData& container, const std::string& output_folder, std::ostream& out) {
  ToSteel* steel = container.VoSteel.get();
  if (!steel) {
    ReportMessage(kKindError, kCodeSteelExport, "Steel export: the model has no steel");
    out << "error: the model has no steel\n";
    return 1;
  }
  int result = 0;
  auto attempt = [&](const char* what, auto&& write) {
    try {
      out << write().string() << '\n';
    } catch (const std::exception& e) {
      const std::string text = std::string("Steel export of the ") + what + " failed: " + e.what();
      ReportMessage(kKindError, kCodeSteelExport, text);
      out << "error: " << text << '\n';
      result = 1;
    }
  };
  std::filesystem::path folder(output_folder);
  attempt("workbook", [&] {
    // Creating the folder in this first attempt also serves the XML write that follows.
    if (!folder.empty()) std::filesystem::create_directories(folder);
    return steel->WriteToXLSX(folder);
  });
  attempt("XML", [&] { return steel->WriteToXML(folder); });
  // WriteToMat() without a folder writes into the current folder.
  attempt("MAT file", [&] { return steel->WriteToMat(); });
  return result;
}

}  // namespace tavora
