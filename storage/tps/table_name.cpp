/*
 * Splits a declared name into file path and table name, and joins them again for reporting. The
 * caller supplies the directory test, so nothing here touches the file system itself.
 */
#include "storage/tps/table_name.h"

#include <algorithm>
#include <cctype>

namespace gl::tps {

std::string upperCase(std::string_view text) {
    std::string upper(text);
    // Taking unsigned char keeps bytes above 127 from reaching toupper as negative values, which
    // is undefined.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

TableName splitTableName(std::string_view name, const std::function<bool(const std::string&)>& isDirectory) {
    std::size_t from = 0;
    while (true) {
        const std::size_t at = name.find(kTableSeparator, from);
        if (at == std::string_view::npos) break;
        const std::string before(name.substr(0, at));
        if (!isDirectory(before)) {
            // A name ending in the separator gives an empty table name, still marked explicit.
            return TableName{before, upperCase(name.substr(at + kTableSeparator.size())), true};
        }
        // The text so far is a directory: with `a\!b\!t` and directory `a`, the next pass yields
        // file `a\!b`, table `T`.
        from = at + 1;
    }
    return TableName{std::string(name), std::string(kUnnamedTable), false};
}

std::string withDefaultExtension(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.find('.') != std::string_view::npos) return std::string(path);
    return std::string(path) + std::string(kDefaultExtension);
}

std::string fullTableName(std::string_view fullPath, std::string_view tableName) {
    std::string full(fullPath);
    if (tableName != kUnnamedTable) {
        full += kTableSeparator;
        full += tableName;
    }
    return full;
}

}  // namespace gl::tps
