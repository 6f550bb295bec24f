// Splitting a declared file name into the file's path and the table's name.
// A name may end in "\!" and a table name; without one the table is
// "UNNAMED". A file part without an extension gets ".TPS". The full name
// reported for an open table is the path plus "\!" and the table name unless
// that name is "UNNAMED".
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace gl::tps {

inline constexpr std::string_view kTableSeparator = "\\!";
inline constexpr std::string_view kUnnamedTable = "UNNAMED";
inline constexpr std::string_view kDefaultExtension = ".TPS";

struct TableName {
    std::string filePart;   // as written, without the table name
    std::string tableName;  // upper case; "UNNAMED" when none was given
    bool explicitTable = false;
};

// The file part ends at the first separator whose preceding text is not an
// existing directory; isDirectory answers that question (the real file
// system in the engine, a fake in tests).
TableName splitTableName(std::string_view name, const std::function<bool(const std::string&)>& isDirectory);

// The path with ".TPS" added when its last component has no extension.
std::string withDefaultExtension(std::string_view path);

std::string fullTableName(std::string_view fullPath, std::string_view tableName);

std::string upperCase(std::string_view text);

}  // namespace gl::tps
