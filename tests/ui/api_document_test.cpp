// The OpenAPI document against the routes the server registers: a route added without its
// document entry, or a documented route that is gone, fails here by name. The manual's API page
// lists every documented route.
#include <fstream>
#include <regex>
#include <sstream>

#include "ui/api_routes.h"
#include "ui/ui_fixture.h"

namespace tavora {
namespace {

using nlohmann::json;

struct TDocumentedRequest {
  std::string Method;    ///< "GET", "POST", …
  std::string Path;      ///< with its parameters put in
  std::string Template;  ///< as the document writes it
};

// Upper-cases each byte through unsigned char, so a byte above 127 never reaches std::toupper as a
// negative value. The document writes methods in lower case ("get"), while TApiRoute::Method and
// the manual use upper case, so every comparison goes through this.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Each path parameter's enum values, or its example, put into the path: every combination.
std::vector<std::string> Instances(const std::string& path, const json& parameters) {
  // The list starts as the bare template. Each path parameter multiplies it by its values, so
  // "/a/{x}/{y}" with x in [1,2] and y's example "z" yields "/a/1/z" and "/a/2/z". A parameter
  // with neither enum nor example empties the list, so that operation contributes no requests.
  std::vector<std::string> out = {path};
  for (const json& p : parameters) {
    // Query and header parameters do not appear in the path and add no combinations.
    if (p.value("in", "") != "path") continue;
    std::vector<std::string> values;
    const json schema = p.value("schema", json::object());
    for (const json& v : schema.value("enum", json::array())) values.push_back(v.get<std::string>());
    if (values.empty() && p.contains("example")) values.push_back(p["example"].get<std::string>());
    const std::string slot = "{" + p["name"].get<std::string>() + "}";
    EXPECT_FALSE(values.empty()) << path << ": parameter " << slot << " has no enum or example";
    std::vector<std::string> next;
    for (const auto& base : out)
      for (const auto& v : values) {
        std::string filled = base;
        const auto at = filled.find(slot);
        // A declared parameter whose slot is not in the template leaves the base unchanged, once
        // per value.
        if (at != std::string::npos) filled.replace(at, slot.size(), v);
        next.push_back(filled);
      }
    out = next;
  }
  // Any brace left over is a slot in the template that no path parameter filled, and such a path
  // could never match a route's pattern.
  for (const auto& p : out) EXPECT_EQ(p.find('{'), std::string::npos) << path << ": " << p;
  return out;
}

// Flattens the document into one request per path, method and parameter combination, keeping the
// template for failure messages.
std::vector<TDocumentedRequest> Documented(const json& document) {
  std::vector<TDocumentedRequest> out;
  for (const auto& [path, item] : document.at("paths").items())
    for (const auto& [method, operation] : item.items())
      for (const auto& instance : Instances(path, operation.value("parameters", json::array())))
        out.push_back({Upper(method), instance, path});
  return out;
}

class ApiDocumentTest : public test::UiFixture {};

TEST_F(ApiDocumentTest, EveryRegisteredRouteIsDocumentedAndEveryDocumentedOneRegistered) {
  auto served = Client().Get("/api/openapi.json");
  ASSERT_EQ(served->status, 200);
  const json document = json::parse(served->body);
  EXPECT_EQ(document.value("openapi", ""), "3.0.3");
  // The two-way comparison below sees only routes recorded by TApiRoutes, so a bypassed
  // registration would pass unnoticed without this count.
  EXPECT_EQ(server_->ApiRoutesBypassed(), 0)
      << "a registration took the HTTP server around TApiRoutes: its routes are neither recorded "
         "nor checked against the document; register them through the TApiRoutes it was given";
  const auto& routes = server_->ApiRoutes();
  ASSERT_GT(routes.size(), 30u);
  const auto documented = Documented(document);

  for (const TApiRoute& route : routes) {
    // Route patterns are regular expressions. regex_match must cover the whole filled-in path, so
    // a prefix match does not count.
    const std::regex pattern(route.Pattern);
    const bool found = std::any_of(documented.begin(), documented.end(), [&](const auto& d) {
      return d.Method == route.Method && std::regex_match(d.Path, pattern);
    });
    EXPECT_TRUE(found) << route.Method << " " << route.Pattern
                       << " is registered but not in the OpenAPI document "
                          "(src/ui/openapi_document.cpp; then scripts/api_manual.py)";
  }
  // The reverse direction rebuilds each route's regex for every documented request; a documented
  // path no pattern takes is reported with its template.
  for (const auto& d : documented) {
    const bool found = std::any_of(routes.begin(), routes.end(), [&](const TApiRoute& r) {
      return r.Method == d.Method && std::regex_match(d.Path, std::regex(r.Pattern));
    });
    EXPECT_TRUE(found) << d.Method << " " << d.Path << " (" << d.Template
                       << ") is documented but no route of the server takes it";
  }
  // Every state-changing route names the token.
  for (const auto& [path, item] : document.at("paths").items())
    for (const auto& [method, operation] : item.items()) {
      // Only GET is exempt; every other method changes state and must carry a "security" entry.
      if (method == "get") continue;
      EXPECT_TRUE(operation.contains("security")) << method << " " << path;
    }
}

TEST_F(ApiDocumentTest, TheManualsPageListsEveryDocumentedRoute) {
  std::ifstream page(std::filesystem::path(TAVORA_TEST_DATA) / ".." / ".." / "manual" / "api.html");
  ASSERT_TRUE(page) << "manual/api.html";
  std::stringstream text;
  text << page.rdbuf();
  const json document = json::parse(Client().Get("/api/openapi.json")->body);
  for (const auto& [path, item] : document.at("paths").items())
    for (const auto& [method, operation] : item.items()) {
      (void)operation;
      // The manual lists templates with their braces, not the filled-in instances, so one entry
      // per path and method is looked for.
      std::string entry = "<code>" + Upper(method) + " " + path + "</code>";
      EXPECT_NE(text.str().find(entry), std::string::npos)
          << entry << " missing from manual/api.html: run scripts/api_manual.py";
    }
}

}  // namespace
}  // namespace tavora
