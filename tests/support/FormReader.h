#pragma once

// Reads back a form-encoded request body, for tests.

#include <map>
#include <string>

namespace quilvaron::test {

// Field names and values decoded; names in the order they appear are checked
// by fieldNames().
std::map<std::string, std::string> parseForm(const std::string& body);
// The names in the order they appear in the body.
std::string fieldNames(const std::string& body);

} // namespace quilvaron::test
