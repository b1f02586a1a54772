#pragma once

// How the analytics client writes a request: its fields form-encoded, names
// in ascending byte order, values percent-encoded. Plain functions.

#include <map>
#include <string>

namespace cly {

// Fields by name; std::map keeps them in ascending byte order.
using RequestFields = std::map<std::string, std::string>;

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~")
// as "%XX" with upper-case hexadecimal digits.
std::string percentEncode(const std::string& text);

// "name=value&name=value", in the map's order, names and values encoded.
std::string formEncode(const RequestFields& fields);

} // namespace cly
