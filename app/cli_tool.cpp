/*
 * Takes the command line's words, finds the command in one static table, checks the options
 * against that command's own synopsis and hands over to the function that does the work. Parsing
 * fills one record shared by all the commands, and dispatch then reads from it the parts the
 * chosen command needs. Conversions between a catalogue and a comma-delimited file run on named
 * files; when one end is a standard stream, the same conversion runs on a file in a temporary
 * folder, with a copy before or after it. Results go to the out stream, while problems and
 * progress go to the err stream.
 */
#include "app/cli_tool.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/cli_catalogue.h"
#include "app/cli_collection_import.h"
#include "app/version.h"
#include "catalog/file_commands.h"
#include "interchange/console_ui.h"
#include "interchange/conversion.h"
#include "interchange/csv_file_kind.h"
#include "platform/os/os_file.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"

namespace gl::app {

namespace {

// One row of the command table. The synopsis is more than help text: takesOption searches it to
// decide which options the command accepts, so changing its wording changes what is parsed.
struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
};

// Each option must stand directly after its opening bracket, as in "[--to FILE]", or the parser
// refuses it. The rows appear in the usage text in this order. The help is printed as it stands,
// so each one ends with its own line break.
constexpr Command kCommands[] = {
    {"export", "export CATALOGUE [--to FILE] [--force] [--format grooveledger|spreadsheet]",
     "Writes every record of CATALOGUE, in record-number order, to a comma-delimited file\n"
     "next to it with the extension .CSV (or to FILE). An existing file is replaced only\n"
     "with --force. With --format spreadsheet the listed albums are written as UTF-8 with a\n"
     "header row of the field captions, for spreadsheet programs (next to the catalogue\n"
     "with the extension .csv). FILE \"-\" is standard output, in either format.\n"},
    {"import",
     "import FILE [--to CATALOGUE] [--force] [--format discogs|spreadsheet|grooveledger] [--map COLUMN=FIELD ...] "
     "[--into CATALOGUE] [--skip-duplicates] [--dry-run]",
     "Builds a new catalogue from the comma-delimited FILE, one record per line, next to\n"
     "it with the extension .GRV (or at CATALOGUE). An existing catalogue is replaced only\n"
     "with --force, and never while a program has it open.\n"
     "With --format discogs (a Discogs collection export) or spreadsheet (any delimited file\n"
     "with a header row: comma, semicolon or tab; UTF-8 or Windows-1252) the columns are\n"
     "mapped to fields from their headers; --map COLUMN=FIELD (or COLUMN=skip) changes a\n"
     "mapping. It prints what it would do first: rows, albums, albums like ones already in\n"
     "the target (same title and artist ignoring case, accents and a leading \"The\"),\n"
     "rows without a title. --into adds to an existing catalogue (500 albums a\n"
     "transaction); --skip-duplicates leaves out albums already there; --dry-run writes\n"
     "nothing. FILE \"-\" is standard input, in every format (the new catalogue is then\n"
     "imported.grv unless --to names it).\n"},
    {"duplicates", "duplicates CATALOGUE",
     "Lists the groups of albums that look the same (title and artist alike ignoring case,\n"
     "accents and a leading \"The\"): record number, title and artist, a blank line between\n"
     "groups.\n"},
    {"check", "check CATALOGUE [--repair]",
     "Checks the catalogue's tree, regions and counts, every key against the data records\n"
     "and the stored definition against the catalogue declaration. Exit status 0 when\n"
     "sound, 1 when not, 2 when the file cannot be read. With --repair, first builds the\n"
     "keys an interrupted import or key build left incomplete.\n"},
    {"backup", "backup CATALOGUE [--to DIR]",
     "Copies CATALOGUE into the backups folder of the data folder (or into DIR) as\n"
     "NAME-YYYYMMDD-HHMMSS.grv, and keeps the newest 10 backups of it there. The copy is\n"
     "complete or not there at all, and taken from one saved state even while the\n"
     "desktop program saves.\n"},
    {"list", "list CATALOGUE [--key KEYNAME] [--all]",
     "Prints one line per album: record number, DELETED, title, artist and category,\n"
     "separated by tabs. By default the live albums in record-number order; with --key\n"
     "(TITLEKEYKEY, ARTISTKEYKEY, ...) in the order of that key; with --all the flagged\n"
     "records and the header record too.\n"},
    {"stats", "stats CATALOGUE [--json]",
     "Prints the collection's totals (albums, categories, artists, total value, total buy\n"
     "price, average value) and the albums per category, per media and per decade of the\n"
     "copyright date, counting blank and unreadable dates apart; with --json as one JSON\n"
     "object. Counts the albums the main window lists.\n"},
    {"loans", "loans CATALOGUE [--overdue DAYS]",
     "Prints one tab-separated line per lent album, oldest loan first: title, artist, lent\n"
     "to, lend date, days out and \"overdue\" for albums out longer than the overdue limit\n"
     "(OverdueDays in the settings file's [Loans] section, 60 by default). With --overdue\n"
     "only the albums out longer than DAYS days.\n"},
};

// The match is exact, including case. The result points into the static table, so it stays valid
// for the whole run; null means there is no such command.
const Command* findCommand(const std::string& name) {
    for (const Command& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

// The arguments of one command: one name and the options it takes.
struct Arguments {
    // Not empty after a successful parse, unless help was asked for; then it may still be empty.
    std::string path;
    // The optional fields keep "not given" apart from any value given, so that each command can
    // choose its own default.
    std::optional<std::string> to;
    std::optional<std::string> key;
    std::optional<std::string> overdue;
    std::optional<std::string> format;
    std::optional<std::string> into;
    // Kept in the order given, since --map may be repeated. For the other options with a value, a
    // later one replaces an earlier one.
    std::vector<std::string> mappings;
    bool skipDuplicates = false;
    bool dryRun = false;
    bool force = false;
    bool json = false;
    bool all = false;
    bool repair = false;
    bool help = false;
};

// Looks for the option with a bracket before it in the synopsis. For "--to", the text "[--to" is
// found in backup's "[--to DIR]" but nowhere in list's synopsis, so list refuses it.
bool takesOption(const Command& command, const std::string& option) {
    return std::strstr(command.synopsis, ("[" + option).c_str()) != nullptr;
}

// Parses args[1...]; prints the problem and returns false on a usage error.
bool parseArguments(const Command& command, const std::vector<std::string>& args, Arguments& parsed, std::FILE* err) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help ends the parse at once, so "export --help" succeeds without a catalogue name.
        // Arguments before it have already been checked; those after it are not looked at.
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            return true;
        }
        // An option that takes a value must be named here as well as in a synopsis. Left out, it
        // would not consume the argument after it.
        const bool valued = arg == "--to" || arg == "--key" || arg == "--overdue" || arg == "--format" ||
                            arg == "--into" || arg == "--map";
        // A lone "-" passes this test and can become the path, which is how import names standard
        // input.
        if (arg.rfind("--", 0) == 0 && arg.size() > 2 && !takesOption(command, arg)) {
            std::fprintf(err, "grooveledger %s: unknown option %s\n", command.name, arg.c_str());
            return false;
        }
        if (valued) {
            if (i + 1 >= args.size()) {
                std::fprintf(err, "grooveledger %s: %s needs a value\n", command.name, arg.c_str());
                return false;
            }
            // Takes the next argument whatever it looks like and steps over it, so in "--to
            // --force" the file name is "--force" and nothing is forced.
            const std::string& value = args[++i];
            if (arg == "--map") {
                parsed.mappings.push_back(value);
            } else {
                (arg == "--to"       ? parsed.to
                 : arg == "--key"    ? parsed.key
                 : arg == "--format" ? parsed.format
                 : arg == "--into"   ? parsed.into
                                     : parsed.overdue) = value;
            }
        } else if (arg == "--force") {
            parsed.force = true;
        } else if (arg == "--all") {
            parsed.all = true;
        } else if (arg == "--repair") {
            parsed.repair = true;
        } else if (arg == "--json") {
            parsed.json = true;
        } else if (arg == "--skip-duplicates") {
            parsed.skipDuplicates = true;
        } else if (arg == "--dry-run") {
            parsed.dryRun = true;
        } else if (parsed.path.empty() && !arg.empty()) {
            // The first argument that is not an option becomes the path. A second one, or an empty
            // one, is reported as unexpected.
            parsed.path = arg;
        } else {
            std::fprintf(err, "grooveledger %s: unexpected argument %s\n", command.name, arg.c_str());
            return false;
        }
    }
    if (parsed.path.empty()) {
        std::fprintf(err, "usage: grooveledger %s\n", command.synopsis);
        return false;
    }
    return true;
}

// A whole number of days from 0 to 100000, or none.
std::optional<int> parseDays(const std::string& text) {
    int days = 0;
    // from_chars skips no blanks and accepts no plus sign, and the end test refuses trailing text:
    // "60" gives 60, while "", " 60", "+60", "60d" and "-1" give none. A number too large for int
    // comes back as an error, not as a wrapped value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (error != std::errc() || end != text.data() + text.size() || days < 0 || days > 100000) return std::nullopt;
    return days;
}

// A private folder for a conversion to or from a standard stream, removed
// with everything in it when done.
class StreamFolder {
public:
    StreamFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "grooveledger-XXXXXX").string();
        // mkdtemp replaces the six X characters in place with a unique ending and creates the
        // folder for this user alone. On failure m_path stays empty, which made() reports and the
        // destructor heeds.
        if (::mkdtemp(pattern.data()) != nullptr) m_path = pattern;
    }
    ~StreamFolder() {
        std::error_code ignored;
        // The form with an error code does not throw on a file system error, as an exception
        // leaving a destructor would end the program.
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    bool made() const { return !m_path.empty(); }
    // Only builds the path and creates nothing. Call it after made() has returned true, since with
    // an empty m_path the name would be relative to the current folder.
    std::string file(const char* name) const { return (std::filesystem::path(m_path) / name).string(); }

private:
    std::string m_path;
};

// Copies to the end of the input in blocks of up to 64 KB and closes neither stream. Empty input
// counts as a successful copy of nothing.
bool copyStream(std::FILE* from, std::FILE* to) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, from)) > 0;) {
        if (std::fwrite(buffer, 1, n, to) != n) return false;
    }
    // fread returns 0 both at the end and on an error, so ferror tells them apart. The flush makes
    // a write error on the last buffered bytes show up here.
    return std::ferror(from) == 0 && std::fflush(to) == 0;
}

// A conversion between the files its arguments name.
using Conversion = std::function<int(const Arguments&, const CliStreams&)>;

// "export ... --to -" and "import -": the conversion works on a file in a
// private folder, copied from standard input or to standard output; what it
// says it wrote goes to standard error under the stream's name, so standard
// output carries only the file.
int convertThroughStream(const Command& command, const Arguments& arguments, const CliStreams& streams,
                         const Conversion& run) {
    const bool exporting = std::strcmp(command.name, "export") == 0;
    StreamFolder folder;
    if (!folder.made()) {
        std::fprintf(streams.err, "grooveledger %s: no temporary folder for the standard stream\n", command.name);
        return kExitFailed;
    }
    Arguments through = arguments;
    CliStreams quiet = streams;
    if (exporting) {
        // The folder is new and empty, so the export finds no existing file there and does not
        // depend on --force.
        through.to = folder.file("export.csv");
        quiet.out = std::tmpfile();  // what it wrote, told below under the stream's name
        if (quiet.out == nullptr) return kExitFailed;
    } else {
        through.path = folder.file("standard-input.csv");
        std::FILE* copy = std::fopen(through.path.c_str(), "wb");
        const bool copied = copy != nullptr && copyStream(stdin, copy);
        // Closed before the conversion runs, so that every buffered byte is in the file when it is
        // opened again by name. A close that fails means the copy may be incomplete.
        if (copy != nullptr && std::fclose(copy) != 0) return kExitFailed;
        if (!copied) {
            std::fprintf(streams.err, "grooveledger import: standard input could not be read\n");
            return kExitFailed;
        }
        // Without a target the catalogue would go next to its source, here the temporary folder
        // that is removed on return. The default name puts it in the current folder instead.
        if (!through.to) through.to = "imported.grv";
    }
    const int status = run(through, quiet);
    if (!exporting) return status;
    // The stream was written to and is now read, and C requires a repositioning between the two.
    // It also brings the position back to the start.
    std::rewind(quiet.out);
    std::string said;
    for (int c = std::fgetc(quiet.out); c != EOF; c = std::fgetc(quiet.out)) said.push_back(static_cast<char>(c));
    std::fclose(quiet.out);
    // After a failed export nothing is sent to standard output, and the captured message is
    // dropped. The conversion's own problems have already gone to the err stream, which was not
    // redirected.
    if (status != kExitDone) return status;
    std::FILE* written = std::fopen(through.to->c_str(), "rb");
    const bool sent = written != nullptr && copyStream(written, streams.out);
    if (written != nullptr) std::fclose(written);
    if (!sent) return kExitFailed;
    // Replaces the first mention of the temporary path, so "120 records written to
    // /tmp/grooveledger-Ab12Cd/export.csv" reads "120 records written to standard output". If the
    // path is not in the text, the message goes out unchanged.
    if (const std::size_t at = said.find(*through.to); at != std::string::npos) {
        said.replace(at, through.to->size(), "standard output");
    }
    std::fputs(said.c_str(), streams.err);
    return kExitDone;
}

// Runs the program's own format in either direction, chosen by the command name. The force flag
// goes to the dialogs object, not into the request. Dialogs and progress are given the err stream,
// so the out stream gets just the closing summary line.
int convert(const Command& command, const Arguments& arguments, const CliStreams& streams) {
    os::FileSystem files(streams.faults);
    storage::TpsFileKind catalogueKind(files);
    interchange::CsvFileKind csvKind(files);
    storage::FileOps ops;
    interchange::ConsoleDialogs dialogs(streams.err, arguments.force);
    interchange::ConsoleProgress progress(streams.err, streams.showProgress);
    interchange::SilentSound sound;
    interchange::ConversionServices services{ops, catalogueKind, csvKind, files, {dialogs, progress, sound}};
    const bool exporting = std::strcmp(command.name, "export") == 0;
    // A catalogue named without an extension is written as NAME.grv (the
    // engine would add its own default), and reported under that name.
    std::optional<std::string> target = arguments.to;
    if (target && !exporting) target = catalog::withCatalogueExtension(*target);
    const interchange::ConversionRequest request{arguments.path, target};
    const interchange::ConversionOutcome outcome =
        exporting ? interchange::TOCSV(services, request) : interchange::FROMCSV(services, request);
    // Any outcome other than Done counts as failure, and no summary is printed for it.
    if (outcome.result != interchange::ConversionResult::Done) return kExitFailed;
    std::fprintf(streams.out, "%d records written to %s\n", outcome.COUNT, outcome.TARGETNAME.c_str());
    return kExitDone;
}

}  // namespace

void printUsage(std::FILE* to) {
    std::fprintf(to, "usage: grooveledger COMMAND ARGUMENTS\n\ncommands:\n");
    for (const Command& command : kCommands) std::fprintf(to, "  grooveledger %s\n", command.synopsis);
    // report and screenshot have no row in the table, so findCommand does not know them and their
    // lines are spelled out here. A change to their options must be repeated in this text.
    std::fprintf(to,
                 "  grooveledger report NAME CATALOGUE --pdf OUT.pdf [--pages FROM-TO] [--settings INI]\n"
                 "  grooveledger report --list\n"
                 "  grooveledger screenshot NAME --out FILE.png   (--list for the names)\n"
                 "  grooveledger --version\n"
                 "  grooveledger            (no command: the desktop program)\n\n"
                 "\"grooveledger COMMAND --help\" tells more about each command.\n");
}

int runCommandLine(const std::vector<std::string>& args, const CliStreams& streams) {
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        // Help that was asked for is a result: standard output and success. A run without a
        // command is a usage error and gets the same text on the err stream.
        printUsage(args.empty() ? streams.err : streams.out);
        return args.empty() ? kExitUsage : kExitDone;
    }
    if (args[0] == "--version" || args[0] == "-v") {
        std::fprintf(streams.out, "grooveledger %s\n", kVersion);
        return kExitDone;
    }
    const Command* command = findCommand(args[0]);
    if (command == nullptr) {
        std::fprintf(streams.err, "grooveledger: unknown command %s\n", args[0].c_str());
        printUsage(streams.err);
        return kExitUsage;
    }
    Arguments arguments;
    if (!parseArguments(*command, args, arguments, streams.err)) return kExitUsage;
    if (arguments.help) {
        std::fprintf(streams.out, "usage: grooveledger %s\n\n%s", command->synopsis, command->help);
        return kExitDone;
    }
    const std::string name = command->name;
    if (name == "check") return checkCatalogue(arguments.path, arguments.repair, streams.out, streams.err);
    if (name == "backup") return backupCatalogue(arguments.path, arguments.to, streams.out, streams.err);
    if (name == "list") return listCatalogue({arguments.path, arguments.key, arguments.all}, streams.out, streams.err);
    if (name == "stats") return statsCatalogue(arguments.path, arguments.json, streams.out, streams.err);
    if (name == "loans") {
        // Stays empty when --overdue is not given, which is different from 0, a valid number of
        // days.
        std::optional<int> days;
        if (arguments.overdue) {
            days = parseDays(*arguments.overdue);
            if (!days) {
                std::fprintf(streams.err, "grooveledger loans: --overdue needs a number of days, not %s\n",
                             arguments.overdue->c_str());
                return kExitUsage;
            }
        }
        return loansCatalogue(arguments.path, days, streams.out, streams.err);
    }
    if (name == "duplicates") return listDuplicates(arguments.path, streams.out, streams.err);
    const std::string format = arguments.format.value_or("grooveledger");
    const bool spreadsheetExport = name == "export" && format == "spreadsheet";
    // These formats are handled entirely by importForeign, which is handed standard input itself,
    // so a path of "-" does not pass through the temporary folder. Returning here also keeps their
    // options away from the check below.
    if (name == "import" && (format == "discogs" || format == "spreadsheet")) {
        ForeignImportRequest request;
        request.source = arguments.path;
        request.format =
            format == "discogs" ? interchange::ImportFormat::Discogs : interchange::ImportFormat::Spreadsheet;
        request.mappings = arguments.mappings;
        request.into = arguments.into;
        request.to = arguments.to;
        request.skipDuplicates = arguments.skipDuplicates;
        request.dryRun = arguments.dryRun;
        request.force = arguments.force;
        return importForeign(request, stdin, streams.out, streams.err);
    }
    // What remains is the program's own format or a spreadsheet export. The four import options
    // are refused instead of being silently ignored: "import F --dry-run" ends here, because
    // otherwise it would write a catalogue.
    if ((format != "grooveledger" && !spreadsheetExport) || arguments.into || !arguments.mappings.empty() ||
        arguments.dryRun || arguments.skipDuplicates) {
        std::fprintf(streams.err, "grooveledger %s: --format %s%s\n", name.c_str(), format.c_str(),
                     format == "grooveledger"
                         ? ": --into, --map, --dry-run and --skip-duplicates go with discogs or spreadsheet"
                         : " is not a format of this command");
        return kExitUsage;
    }
    // Takes its arguments and streams as parameters so that convertThroughStream can pass
    // substituted ones. It captures local variables by reference, so it must not outlive this
    // call.
    const Conversion run = [&](const Arguments& files, const CliStreams& to) {
        return spreadsheetExport ? exportSpreadsheet(files.path, files.to, files.force, to.out, to.err)
                                 : convert(*command, files, to);
    };
    // A "-" has this meaning only as export's target or import's source. A target that was not
    // given compares unequal to "-", so a plain export goes straight to run.
    if ((name == "export" && arguments.to == "-") || (name == "import" && arguments.path == "-")) {
        return convertThroughStream(*command, arguments, streams, run);
    }
    return run(arguments, streams);
}

}  // namespace gl::app
