// `tavora link`: the plant link's gateway in the foreground, beside `tavora serve` (or started by
// it with `--link CONFIG`), and the demonstration: plant simulator, gateway and model together
// on loopback.
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "link/link_process.h"

namespace tavora {

struct TLinkOptions {
  std::string Config;  ///< the mapping file
  /// Address of the model's user interface (default http://127.0.0.1:8080/).
  std::string Model;
  std::string Endpoint;  ///< OPC UA endpoint instead of the mapping file's
};

/// The gateway's command line: mapping file, model address, certificate folder (in the settings
/// folder), endpoint when given.
std::vector<std::string> GatewayArguments(const TLinkOptions& options,
                                          const std::filesystem::path& settings_folder);

/// Runs the gateway in place of this process until it ends; returns only when it cannot be
/// started (status 1, with the reason on `err`).
int RunLinkCommand(const TLinkOptions& options, std::ostream& err);

/// What `serve` starts beside the model: the gateway with this configuration, and for the
/// demonstration the calculation mode that takes the plant's values.
struct TServeLink {
  TLinkOptions Gateway;
  bool OutsideInputs = false;  ///< run in mode "Transient" (the demonstration)
};

/// Starts the gateway for the model at `model_address`; null (with a report and a line on `err`)
/// when the link's programs or Node.js are missing.
std::unique_ptr<TLinkKeeper> StartServeLink(TServeLink link, const std::string& model_address,
                                            std::ostream& err);

/// The demonstration's plant: the simulator playing the shipped casting history on loopback.
class TLinkDemo {
 public:
  explicit TLinkDemo(int opc_port) : port_(opc_port) {}
  ~TLinkDemo();
  TLinkDemo(const TLinkDemo&) = delete;
  TLinkDemo& operator=(const TLinkDemo&) = delete;

  /// Starts the simulator; false (with the reason on `err`) when it cannot.
  bool Start(std::ostream& err);
  /// The gateway's part of `serve` for the demonstration.
  TServeLink ServeLink() const;

 private:
  int port_;
  std::filesystem::path config_;
  TChildProcess simulator_;
};

}  // namespace tavora
