/*
 * Guards incoming requests: SplitHost and the loopback and address-literal tests feed HostAllowed,
 * OriginAllowed compares the Origin header with the Host header, and TokenValid compares against a
 * token drawn once when the guard is built. The port in a Host header is matched as text against
 * port_, so SetPort must follow a bind to port 0.
 */
#include "ui/ui_guard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <random>

#include "platform/number_format.h"

namespace tavora {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Host header "name", "name:port", "[v6]" or "[v6]:port" split into name and port text.
void SplitHost(std::string_view header, std::string& host, std::string& port) {
  // Bracketed form: "[::1]:8080" gives host "::1" and port "8080"; without a closing ']' the rest
  // of the header becomes the host and port stays empty.
  if (!header.empty() && header.front() == '[') {
    const auto close = header.find(']');
    host = std::string(header.substr(1, close == std::string_view::npos ? header.npos : close - 1));
    if (close != std::string_view::npos && close + 1 < header.size() && header[close + 1] == ':')
      port = std::string(header.substr(close + 2));
    return;
  }
  // Unbracketed form: "localhost:8080" splits at the last colon; with no colon, substr(0, npos)
  // keeps the whole header and port stays empty.
  const auto colon = header.rfind(':');
  host = std::string(header.substr(0, colon));
  if (colon != std::string_view::npos) port = std::string(header.substr(colon + 1));
}

std::string NewToken() {
  std::random_device random;
  std::string token;
  // Eight zero-padded hex groups, 64 characters when unsigned is 32 bits.
  for (int i = 0; i < 8; ++i) token += Format("%08x", static_cast<unsigned>(random()));
  return token;
}

}  // namespace

bool IsAddressLiteral(std::string_view host) {
  const std::string h(host);
  unsigned char buffer[16];
  return inet_pton(AF_INET, h.c_str(), buffer) == 1 || inet_pton(AF_INET6, h.c_str(), buffer) == 1;
}

bool IsLoopbackHost(std::string_view host) {
  const std::string h = Lower(host);
  if (h == "localhost" || h == "::1") return true;
  in_addr a{};
  return inet_pton(AF_INET, h.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

TUiGuard::TUiGuard(std::string bound_host, int port)
    : bound_host_(std::move(bound_host)), port_(port), token_(NewToken()) {}

bool TUiGuard::HostAllowed(std::string_view host_header) const {
  std::string host, port;
  SplitHost(host_header, host, port);
  if (host.empty()) return false;
  // A Host header without a port passes; one with a port must name the bound port exactly, so
  // "8080" matches but "08080" does not.
  if (!port.empty() && port != std::to_string(port_)) return false;
  const bool wildcard = bound_host_ == "0.0.0.0" || bound_host_ == "::";
  return IsLoopbackHost(host) || Lower(host) == Lower(bound_host_) ||
         (wildcard && IsAddressLiteral(host));
}

bool TUiGuard::OriginAllowed(std::string_view origin, std::string_view host_header) {
  return origin.empty() || Lower(origin) == "http://" + Lower(host_header);
}

bool TUiGuard::TokenValid(std::string_view token) const {
  // A wrong length returns at once; equal lengths always run over every byte.
  if (token.size() != token_.size()) return false;
  unsigned char diff = 0;  // the same time for every wrong token
  for (std::size_t i = 0; i < token.size(); ++i)
    diff |= static_cast<unsigned char>(token[i] ^ token_[i]);
  return diff == 0;
}

}  // namespace tavora
