/*
 * Starts the plant link's Node.js programs in three ways: the gateway in place of this process,
 * the gateway under a TLinkKeeper beside the model, and the demonstration's simulator held by
 * TLinkDemo. Each way first calls FindPrograms and stops with its reason when Node.js or the built
 * link is missing. It then builds the command line with GatewayArguments and LinkCommand.
 * ServeLink depends on a successful TLinkDemo::Start, because Start finds the mapping file that
 * ServeLink reads.
 */
#include "link/link_command.h"

#include <unistd.h>

#include "app/report_message.h"

namespace tavora {

namespace fs = std::filesystem;

namespace {

constexpr int kCodeCannotStart = 573;
constexpr const char* kDemoConfig = "examples/plant-link-demo.json";
constexpr const char* kDemoHistory = "examples/plant-link-demo.csv";
constexpr const char* kDemoCredentials = "examples/plant-link-demo.credentials";

// The link's programs and Node.js, or why they cannot run.
struct TLinkPrograms {
  fs::path Root;
  std::string Node;
  std::string Missing;
};

TLinkPrograms FindPrograms() {
  // Node.js is checked first, so when both Node.js and the built link are missing only the Node.js
  // reason is given; Missing stays empty when both are found.
  TLinkPrograms p{FindLinkRoot(), FindNode(), {}};
  if (p.Node.empty())
    p.Missing = "Node.js (node) not found on the PATH: install it (scripts/install-deps.sh)";
  else if (p.Root.empty())
    p.Missing =
        "the plant link is not built: run `npm ci && npm run build` in link/ "
        "(scripts/build.sh does)";
  return p;
}

std::string EndpointOnLoopback(int port) {
  return "opc.tcp://127.0.0.1:" + std::to_string(port);
}

}  // namespace

std::vector<std::string> GatewayArguments(const TLinkOptions& options,
                                          const fs::path& settings_folder) {
  // The certificate folder sits in the settings folder. For Config "plant.json" with Model and
  // Endpoint empty the result is {"--config", "plant.json", "--pki", "<settings>/link-pki"}. Each
  // given option adds its flag and value, model before endpoint.
  std::vector<std::string> args = {"--config", options.Config, "--pki",
                                   (settings_folder / "link-pki").string()};
  if (!options.Model.empty()) args.insert(args.end(), {"--model", options.Model});
  if (!options.Endpoint.empty()) args.insert(args.end(), {"--endpoint", options.Endpoint});
  return args;
}

int RunLinkCommand(const TLinkOptions& options, std::ostream& err) {
  const TLinkPrograms p = FindPrograms();
  if (!p.Missing.empty()) {
    err << "tavora: " << p.Missing << "\n";
    return 1;
  }
  const auto argv =
      LinkCommand(p.Root, p.Node, "gateway", GatewayArguments(options, LinkSettingsFolder()));
  std::vector<char*> raw;
  for (const auto& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  raw.push_back(nullptr);
  ::execv(raw[0], raw.data());
  // Reached only when execv fails, because a successful execv never returns. execv does not search
  // the PATH, so argv[0] must be the path that FindNode gave.
  err << "tavora: cannot start " << argv[0] << "\n";
  return 1;
}

std::unique_ptr<TLinkKeeper> StartServeLink(TServeLink link, const std::string& model_address,
                                            std::ostream& err) {
  const TLinkPrograms p = FindPrograms();
  if (!p.Missing.empty()) {
    ReportMessage(kKindError, kCodeCannotStart, "Plant link cannot be started: " + p.Missing);
    err << "tavora: " << p.Missing << "\n";
    return nullptr;
  }
  // link is a copy, so setting the model address here leaves the caller's options unchanged.
  link.Gateway.Model = model_address;
  // The model's terminal says the gateway's warnings, which reach its message list.
  auto args = GatewayArguments(link.Gateway, LinkSettingsFolder());
  args.push_back("--quiet");
  auto keeper = std::make_unique<TLinkKeeper>(LinkCommand(p.Root, p.Node, "gateway", args));
  if (!keeper->Start()) return nullptr;
  return keeper;
}

TLinkDemo::~TLinkDemo() { simulator_.Stop(); }

bool TLinkDemo::Start(std::ostream& err) {
  const TLinkPrograms p = FindPrograms();
  config_ = FindShipped(kDemoConfig);
  const fs::path history = FindShipped(kDemoHistory);
  const fs::path credentials = FindShipped(kDemoCredentials);
  // When the programs are missing, only their reason is written, even if the demonstration's files
  // are missing too.
  if (p.Missing.empty() && (config_.empty() || history.empty() || credentials.empty()))
    err << "tavora: the demonstration's files (" << kDemoConfig << ", " << kDemoHistory << ", "
        << kDemoCredentials << ") are not next to the program\n";
  else if (!p.Missing.empty())
    err << "tavora: " << p.Missing << "\n";
  if (!p.Missing.empty() || config_.empty() || history.empty() || credentials.empty())
    return false;
  const std::vector<std::string> args = {
      "--mapping", config_.string(),
      "--port", std::to_string(port_),
      "--play", history.string(),
      "--loop",
      "--credentials", credentials.string(),
      "--pki", (LinkSettingsFolder() / "link-simulator-pki").string()};
  if (!simulator_.Start(LinkCommand(p.Root, p.Node, "simulator", args))) {
    err << "tavora: the plant simulator cannot be started\n";
    return false;
  }
  return true;
}

TServeLink TLinkDemo::ServeLink() const {
  TServeLink link;
  link.Gateway.Config = config_.string();
  link.Gateway.Endpoint = EndpointOnLoopback(port_);
  link.OutsideInputs = true;
  return link;
}

}  // namespace tavora
