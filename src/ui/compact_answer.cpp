/*
 * Sends JSON answers marked no-store, with the body given as one provider of known length.
 * SendCompactJson gzips the text when the request accepts it and falls back to plain text when
 * compression fails; SendJson never compresses.
 */
#include "ui/compact_answer.h"

#include <httplib.h>
#include <zlib.h>

#include <memory>
#include <nlohmann/json.hpp>

namespace tavora {

std::optional<std::string> GzipFast(const std::string& text) {
  z_stream zs{};
  // Window bits 15 + 16: the gzip wrapper.
  if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_RLE) != Z_OK) return std::nullopt;
  // deflateBound is an upper bound, so the single Z_FINISH call below has room for the whole
  // stream.
  std::string out(deflateBound(&zs, text.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&zs, Z_FINISH);
  // Trims the buffer to the bytes deflate actually wrote.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (result != Z_STREAM_END) return std::nullopt;
  return out;
}

namespace {
bool AcceptsGzip(const httplib::Request& req) {
  // A plain substring test on the header value.
  return req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos;
}

// Through a provider of known length, which the server sends as it is.
void SendAsItIs(httplib::Response& res, std::string text) {
  // The shared pointer keeps the text alive as long as the provider, which the server calls after
  // this function returns.
  auto body = std::make_shared<const std::string>(std::move(text));
  res.set_content_provider(body->size(), "application/json",
                           [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             return sink.write(body->data() + offset, length);
                           });
}

}  // namespace

void SendCompactJson(const httplib::Request& req, httplib::Response& res, std::string json_text) {
  res.set_header("Cache-Control", "no-store");
  res.set_header("Vary", "Accept-Encoding");
  // Vary is set even when the answer is sent plain, so that a cache keys on the request's
  // encoding.
  if (AcceptsGzip(req))
    if (auto packed = GzipFast(json_text)) {
      json_text = std::move(*packed);
      res.set_header("Content-Encoding", "gzip");
    }
  SendAsItIs(res, std::move(json_text));
}

void SendJson(httplib::Response& res, const nlohmann::json& body) {
  res.set_header("Cache-Control", "no-store");
  SendAsItIs(res, body.dump());
}

}  // namespace tavora
