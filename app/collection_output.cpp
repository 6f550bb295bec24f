/*
 * Turns collection figures and loans that are already computed into strings, as tab-separated
 * lines or as one JSON object. Nothing is printed or looked up here: each public function appends
 * to a local string and returns it whole. Amounts come in as hundredths and go through moneyText
 * for the tables but amountText for JSON, where they stand unquoted as numbers. The text and JSON
 * forms of the statistics read the same fields in the same order, so a new figure has to be added
 * to both.
 */
#include "app/collection_output.h"

#include <cstdio>
#include <cstdlib>

namespace gl::app {

namespace {

// Quotes and escapes one JSON string. Bytes from 0x80 up pass through unchanged, so the result is
// still in the encoding of the input.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 is negative and would pass the test below
        // 0x20; the unsigned value keeps accented letters out of the escape branch.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string decadeName(int decade) { return std::to_string(decade) + "s"; }

void appendGroups(std::string& out, const char* heading, const std::map<std::string, catalog::GroupTotals>& groups) {
    out += std::string("\n") + heading + "\tAlbums\tValue\n";
    for (const auto& [name, totals] : groups) {
        // The table shows groupLabel's wording for a name, while jsonGroups writes the map key
        // itself. Rows follow the map's key order.
        out += catalog::groupLabel(name) + "\t" + std::to_string(totals.albums) + "\t" +
               catalog::moneyText(totals.valueHundredths) + "\n";
    }
}

std::string jsonGroups(const std::map<std::string, catalog::GroupTotals>& groups) {
    std::string out = "[";
    for (const auto& [name, totals] : groups) {
        // The opening bracket alone has size 1, so a comma goes in only once a group has been
        // written; an empty map gives [].
        if (out.size() > 1) out += ",";
        out += "{\"name\":" + jsonString(name) + ",\"albums\":" + std::to_string(totals.albums) +
               ",\"value\":" + catalog::amountText(totals.valueHundredths) + "}";
    }
    return out + "]";
}

}  // namespace

std::string statisticsText(const catalog::CollectionStatistics& s) {
    std::string out;
    out += "Albums\t" + std::to_string(s.albums) + "\n";
    out += "Categories\t" + std::to_string(s.namedCategories()) + "\n";
    out += "Artists\t" + std::to_string(s.artists) + "\n";
    out += "Total value\t" + catalog::moneyText(s.valueHundredths) + "\n";
    out += "Total buy price\t" + catalog::moneyText(s.buyPriceHundredths) + "\n";
    out += "Average value\t" + catalog::moneyText(s.averageValueHundredths()) + "\n";
    appendGroups(out, "Category", s.categories);
    appendGroups(out, "Media", s.media);
    out += "\nDecade\tAlbums\n";
    for (const auto& [decade, albums] : s.decades) out += decadeName(decade) + "\t" + std::to_string(albums) + "\n";
    // These two rows are written even when their counts are zero, unlike decades, which appear
    // only if the map holds them.
    out += "(no date)\t" + std::to_string(s.blankCopyDates) + "\n";
    out += "(unreadable)\t" + std::to_string(s.unreadableCopyDates) + "\n";
    return out;
}

std::string statisticsJson(const catalog::CollectionStatistics& s) {
    std::string out = "{";
    out += "\"albums\":" + std::to_string(s.albums);
    out += ",\"categories\":" + std::to_string(s.namedCategories());
    out += ",\"artists\":" + std::to_string(s.artists);
    out += ",\"totalValue\":" + catalog::amountText(s.valueHundredths);
    out += ",\"totalBuyPrice\":" + catalog::amountText(s.buyPriceHundredths);
    out += ",\"averageValue\":" + catalog::amountText(s.averageValueHundredths());
    out += ",\"perCategory\":" + jsonGroups(s.categories);
    out += ",\"perMedia\":" + jsonGroups(s.media);
    out += ",\"perDecade\":[";
    bool first = true;
    // The string already holds the earlier figures here, so its length can't tell whether a comma
    // is due as it does in jsonGroups; the flag does that instead.
    for (const auto& [decade, albums] : s.decades) {
        out += std::string(first ? "" : ",") + "{\"decade\":" + jsonString(decadeName(decade)) +
               ",\"albums\":" + std::to_string(albums) + "}";
        first = false;
    }
    out += "],\"blankDates\":" + std::to_string(s.blankCopyDates);
    out += ",\"unreadableDates\":" + std::to_string(s.unreadableCopyDates);
    return out + "}\n";
}

std::string loansText(const std::vector<catalog::Loan>& loans) {
    std::string out;
    for (const catalog::Loan& loan : loans) {
        // A loan without daysOut gets an empty field, not 0, and the tabs around it stay, so the
        // overdue mark keeps its position.
        out += loan.title + "\t" + loan.artist + "\t" + loan.borrower + "\t" + loan.lendDate + "\t" +
               (loan.daysOut ? std::to_string(*loan.daysOut) : std::string()) + "\t" + (loan.overdue ? "overdue" : "") +
               "\n";
    }
    return out;
}

}  // namespace gl::app
