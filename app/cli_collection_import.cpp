/*
 * Brings albums in from delimited text, writes a catalogue out as such text, and lists albums that
 * look the same. An import reads the whole source, maps its columns to fields, plans against the
 * keys of existing albums, prints the plan and only then writes, either into the opened catalogue
 * or into a new file. The export and the duplicates list run on scanListedAlbums, so their first
 * callback has to reset what an earlier pass collected. The export's rows go to a temporary file
 * that takes the target's place once all of them are written.
 */
#include "app/cli_collection_import.h"

#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

#include "app/cli_catalogue.h"
#include "app/cli_tool.h"
#include "catalog/catalogue_declaration.h"
#include "catalog/collection_stats.h"
#include "catalog/file_commands.h"
#include "catalog/startup_captions.h"
#include "interchange/conversion.h"
#include "platform/code_page.h"
#include "platform/os/os_file.h"
#include "platform/os/settings.h"
#include "storage/error_state.h"
#include "storage/tps_kind.h"

namespace gl::app {

namespace {

using interchange::ImportFormat;

bool readAll(const std::string& path, std::FILE* in, std::string& bytes) {
    if (path == "-") {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
        return std::ferror(in) == 0;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream all;
    // An empty source counts as read: copying no characters marks `all` as failed, not `file`, and
    // `bytes` becomes empty.
    all << file.rdbuf();
    bytes = all.str();
    return !file.bad();
}

std::string characterList(const interchange::DelimitedText& text) {
    std::string out;
    for (const interchange::UnmappedText& u : text.firstUnmapped) {
        if (!out.empty()) out += ", ";
        char code[16];
        // At least four hex digits are printed: 0x20AC becomes U+20AC and 0x1F600 becomes U+1F600.
        // Eight digits, the most a 32-bit value needs, take 11 of the 16 characters together with
        // "U+" and the closing zero.
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u.character));
        out += std::string(code) + " on line " + std::to_string(u.line);
    }
    return out;
}

// The catalogue opened by this command, closed when it goes.
struct Catalogue {
    catalog::Text<interchange::kConversionPathWidth> name{};
    catalog::AlbumRecord MOV{};
    os::FileSystem files;
    storage::TpsFileKind kind{files};
    storage::FileOps ops;
    storage::FileDeclaration file;

    explicit Catalogue(const std::string& path) {
        name.set(path);
        // The declaration refers to name.bytes, MOV and kind inside this object, so the object has
        // to stay where it was built; importForeign constructs it in place in its optional.
        file = catalog::makeAlbumDeclaration(
            {"SHELFWRIGHT", "MOV", std::span<const char>(name.bytes), &MOV, &kind, true, false});
    }
    ~Catalogue() {
        // Every batch written was committed and checked: the close has
        // nothing left to write that a failure could lose.
        if (file.state & storage::kOpen) (void)ops.CLOSE(file);
    }
    bool open(int mode, std::FILE* err, const std::string& path) {
        if (ops.OPEN(file, mode) == 0) return true;
        std::fprintf(err, "grooveledger: %s: %s (%d)\n", path.c_str(), storage::errorMessage(ops.errors()).c_str(),
                     ops.ERRORCODE());
        return false;
    }
};

void printPlan(std::FILE* out, const interchange::DelimitedText& text, const interchange::ImportPlan& plan,
               bool skipDuplicates) {
    std::fprintf(out, "%zu rows: %zu albums, %zu like albums already there%s\n", plan.rows, plan.albums,
                 plan.duplicates,
                 plan.duplicates == 0 ? ""
                 : skipDuplicates     ? " (left out)"
                                      : " (added all the same)");
    if (!plan.emptyLines.empty()) {
        std::string lines;
        // At most ten line numbers are printed: 12 rows without a title give the count 12, ten
        // numbers and " ...", while exactly ten give no dots.
        for (std::size_t i = 0; i < plan.emptyLines.size() && i < 10; ++i)
            lines += " " + std::to_string(plan.emptyLines[i]);
        std::fprintf(out, "%zu rows without a title, left out (lines%s%s)\n", plan.emptyLines.size(), lines.c_str(),
                     plan.emptyLines.size() > 10 ? " ..." : "");
    }
    if (text.unmappedCount != 0) {
        std::fprintf(out, "%zu characters the catalogue cannot hold became \"?\": %s\n", text.unmappedCount,
                     characterList(text).c_str());
    }
}

}  // namespace

int importForeign(const ForeignImportRequest& request, std::FILE* in, std::FILE* out, std::FILE* err) {
    std::string bytes;
    if (!readAll(request.source, in, bytes)) {
        std::fprintf(err, "grooveledger: %s: the file cannot be read\n", request.source.c_str());
        return kExitFailed;
    }
    const interchange::DelimitedText text = interchange::readDelimitedText(bytes);
    interchange::ColumnMap map = interchange::guessColumns(text.header);
    // Mappings from the command line are applied in their order on top of the guessed columns, and
    // the first one that fails ends the import before a catalogue is opened.
    for (const std::string& mapping : request.mappings) {
        std::string problem;
        if (!interchange::applyMapping(map, text.header, mapping, problem)) {
            std::fprintf(err, "grooveledger import: %s\n", problem.c_str());
            return kExitUsage;
        }
    }
    // Stays empty for a new catalogue, so the plan then has no catalogue albums to compare the
    // rows with.
    std::set<std::string> existing;
    std::optional<Catalogue> into;
    if (request.into) {
        into.emplace(*request.into);
        // The mode is the program's for a dry run too, since the same open catalogue is the one
        // written to further down. It stays open until the function returns.
        if (!into->open(storage::kProgramOpenMode, err, *request.into)) return kExitFailed;
        if (interchange::listedAlbumKeys(into->ops, into->file, into->MOV, existing) != 0) {
            std::fprintf(err, "grooveledger: %s: %s\n", request.into->c_str(),
                         storage::errorMessage(into->ops.errors()).c_str());
            return kExitFailed;
        }
    }
    const interchange::ImportPlan plan = interchange::planImport(text, request.format, map, existing);
    printPlan(out, text, plan, request.skipDuplicates);
    if (request.dryRun) {
        std::fprintf(out, "nothing written (--dry-run)\n");
        return kExitDone;
    }
    interchange::ImportWrite written;
    std::string target;
    if (into) {
        target = *request.into;
        std::vector<std::int32_t> added;
        written = interchange::addToCatalogue(into->ops, into->file, into->MOV, text, request.format, map, plan,
                                              request.skipDuplicates, added);
    } else {
        // Standard input has no path to derive a name from, so it gets a fixed one. A given `to`
        // wins over either, and the extension is seen to last.
        const std::string fallback =
            request.source == "-" ? std::string("imported.grv") : interchange::conversionTarget(request.source, ".grv");
        target = catalog::withCatalogueExtension(request.to.value_or(fallback));
        os::FileSystem files;
        if (files.exists(target) && !request.force) {
            std::fprintf(err, "grooveledger: %s exists; give --force to replace it\n", target.c_str());
            return kExitFailed;
        }
        storage::TpsFileKind kind(files);
        storage::FileOps ops;
        written = interchange::writeNewCatalogue(ops, kind, files, target, text, request.format, map, plan,
                                                 request.skipDuplicates);
        // Failures of a new catalogue return here because `ops` ends with this block. The check
        // below is then reached with an error only when `into` is set, which is what lets it use
        // into->ops.
        if (written.errorCode != 0) {
            std::fprintf(err, "grooveledger: %s: %s (%d); the file was left as it was\n", target.c_str(),
                         storage::errorMessage(ops.errors()).c_str(), written.errorCode);
            return kExitFailed;
        }
    }
    if (written.errorCode != 0) {
        std::fprintf(err, "grooveledger: %s: %s (%d) after %zu albums\n", target.c_str(),
                     storage::errorMessage(into->ops.errors()).c_str(), written.errorCode, written.written);
        return kExitFailed;
    }
    std::fprintf(out, "%zu albums written to %s\n", written.written, target.c_str());
    return kExitDone;
}

int exportSpreadsheet(const std::string& path, const std::optional<std::string>& to, bool force, std::FILE* out,
                      std::FILE* err) {
    catalog::ProgramState captions;
    catalog::fillDefaultCaptions(captions);
    catalog::readCaptions(captions, os::SettingsFiles());
    // Caption slot of each exported field, in the order of the columns.
    constexpr std::pair<int, const char*> kColumns[] = {
        {1, "TITLE"},      {3, "ARTIST"},    {2, "CATEGORY"}, {4, "LOCATION"},  {5, "MEDIA"},     {6, "RATING"},
        {7, "LENGTH"},     {8, "VALUE"},     {9, "LABEL"},    {10, "COPYDATE"}, {11, "ENGINEER"}, {12, "PRODUCER"},
        {13, "CONDITION"}, {14, "BUYPRICE"}, {15, "LENTTO"},  {17, "CUSTOM1"},  {18, "CUSTOM2"},
    };
    std::vector<std::string> header;
    // The header takes its captions in the order of kColumns, and writeAlbum walks the same table
    // and then adds notes and songs. Seventeen fields and these two make 19 columns; a change on
    // one side needs the same change on the other.
    for (const auto& [slot, name] : kColumns) header.push_back(captions.FIELD[static_cast<std::size_t>(slot)]);
    header.push_back("Notes");
    header.push_back("Songs");

    const std::string target = to.value_or(interchange::conversionTarget(path, ".csv"));
    os::FileSystem files;
    if (files.exists(target) && !force) {
        std::fprintf(err, "grooveledger: %s exists; give --force to replace it\n", target.c_str());
        return kExitFailed;
    }
    // Written beside the target, one album at a time, and renamed over it
    // only when complete.
    os::FileReplacement replacement(files);
    if (const os::OsStatus begun = replacement.begin(target); !begun.isOk()) {
        std::fprintf(err, "grooveledger: %s: cannot be written (%d); the file was left as it was\n", target.c_str(),
                     begun.code());
        return kExitFailed;
    }
    std::ofstream file;
    std::size_t albums = 0;
    const auto begin = [&] {
        // On the first pass there is no open file, so close() marks the stream failed; a
        // successful open() clears that mark. Reopening with trunc also drops the rows and errors
        // of an earlier pass, so the state tested at the end belongs to the last one.
        file.close();
        file.open(replacement.temporaryPath(), std::ios::binary | std::ios::trunc);
        file << interchange::delimitedUtf8Line(header);
        albums = 0;
    };
    const auto writeAlbum = [&](std::int32_t, const catalog::AlbumRecord& album) {
        std::vector<std::string> row;
        for (const auto& [slot, name] : kColumns) {
            const catalog::AlbumField& f =
                catalog::kAlbumFields[static_cast<std::size_t>(catalog::albumFieldIndex(name))];
            if (f.type == catalog::AlbumFieldType::Decimal) {
                // hundredths() gives the amount as a whole number: 1250 stands for 12.50.
                row.push_back(catalog::amountText(
                    reinterpret_cast<const catalog::Decimal*>(album.bytes().data() + f.offset)->hundredths()));
            } else {
                std::string_view raw(reinterpret_cast<const char*>(album.bytes().data()) + f.offset, f.size);
                while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
                row.emplace_back(raw);
            }
        }
        row.push_back(album.CONTENTS.str());
        row.push_back(album.SONGS.str());
        file << interchange::delimitedUtf8Line(row);
        ++albums;
    };
    const int status = scanListedAlbums(path, begin, writeAlbum, err);
    // The close comes before the test of `file` because it writes what is still buffered, and a
    // full disk may show only then. A failed stream becomes EIO and finish() is not called, so the
    // target stays as it was.
    file.close();
    if (status != kExitDone) return status;
    const os::OsStatus finished = file ? replacement.finish() : os::OsStatus::fromErrno(EIO);
    if (!finished.isOk()) {
        std::fprintf(err, "grooveledger: %s: could not be written (%d); the file was left as it was\n", target.c_str(),
                     finished.code());
        return kExitFailed;
    }
    std::fprintf(out, "%zu albums written to %s\n", albums, target.c_str());
    return kExitDone;
}

int listDuplicates(const std::string& path, std::FILE* out, std::FILE* err) {
    std::map<std::string, std::vector<std::string>> groups;
    const int status = scanListedAlbums(
        path, [&groups] { groups.clear(); },
        [&groups](std::int32_t pointer, const catalog::AlbumRecord& album) {
            // The key decides which albums match; the line is kept for printing. The map puts the
            // groups in key order, and within a group the albums stay in the order they were
            // scanned.
            groups[interchange::duplicateKey(album.TITLE.raw(), album.ARTIST.raw())].push_back(
                std::to_string(pointer) + "\t" + album.TITLE.str() + "\t" + album.ARTIST.str());
        },
        err);
    if (status != kExitDone) return status;
    std::string text;
    std::size_t found = 0;
    for (const auto& [key, albums] : groups) {
        if (albums.size() < 2) continue;
        // The blank line goes before each group but the first. Groups of 3, 1 and 2 albums give
        // found = 2 and one blank line, since the single album is skipped.
        if (found++ != 0) text += "\n";
        for (const std::string& line : albums) text += line + "\n";
    }
    std::fputs(platform::codePageToUtf8(text).c_str(), out);
    std::fprintf(err, "%zu groups of albums that look the same\n", found);
    return kExitDone;
}

}  // namespace gl::app
