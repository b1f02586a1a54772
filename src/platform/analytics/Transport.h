#pragma once

// How the analytics client reaches its server: through functions that the
// application supplies.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace cly {

struct HTTPResponse {
    bool success = false;
    nlohmann::json data;
};

// Sends one request: POST (or GET) to the server's base URL + path with the
// form-encoded fields; blocks its thread until the reply is complete.
using HTTPClientFunction = std::function<HTTPResponse(bool usePost, const std::string& path, const std::string& data)>;
using SHA256Function = std::function<std::string(const std::string& data)>;

} // namespace cly
