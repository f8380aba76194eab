// The OpenAPI document of the user interface's JSON API.
#pragma once

#include <string>

namespace tavora {

/// The document as JSON text (OpenAPI 3.0).
const std::string& OpenApiDocument();

}  // namespace tavora
