// The checks that keep the user interface safe on a plant network: the Host header (DNS
// rebinding), the per-process token and the Origin of state-changing requests, and file names
// from the client that must stay inside their folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"  // FileInFolder

namespace tavora {

/// True for "localhost", 127.0.0.0/8 and ::1.
bool IsLoopbackHost(std::string_view host);
/// True for a literal IPv4 or IPv6 address (a name that DNS cannot rebind).
bool IsAddressLiteral(std::string_view host);

class TUiGuard {
 public:
  /// `bound_host` and `port`: where the server listens.
  TUiGuard(std::string bound_host, int port);

  /// The Host header names this server: a loopback name or the bound address (any address
  /// literal when bound to all interfaces), with the bound port or none.
  bool HostAllowed(std::string_view host_header) const;
  /// An Origin header, when present, is this server's own ("http://" + the Host header).
  static bool OriginAllowed(std::string_view origin, std::string_view host_header);
  bool TokenValid(std::string_view token) const;
  const std::string& Token() const { return token_; }
  void SetPort(int port) { port_ = port; }

 private:
  std::string bound_host_;
  int port_ = 0;
  std::string token_;
};

}  // namespace tavora
