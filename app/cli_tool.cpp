#include "app/cli_tool.h"

#include <charconv>
#include <cstring>
#include <optional>

#include "app/cli_catalogue.h"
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

struct Command {
    const char* name;
    const char* synopsis;
    const char* help;
};

constexpr Command kCommands[] = {
    {"export", "export CATALOGUE [--to FILE] [--force]",
     "Writes every record of CATALOGUE, in record-number order, to a comma-delimited file\n"
     "next to it with the extension .CSV (or to FILE). An existing file is replaced only\n"
     "with --force.\n"},
    {"import", "import FILE [--to CATALOGUE] [--force]",
     "Builds a new catalogue from the comma-delimited FILE, one record per line, next to\n"
     "it with the extension .GRV (or at CATALOGUE). An existing catalogue is replaced only\n"
     "with --force, and never while a program has it open.\n"},
    {"check", "check CATALOGUE [--repair]",
     "Checks the catalogue's tree, regions and counts, every key against the data records\n"
     "and the stored definition against the catalogue declaration. Exit status 0 when\n"
     "sound, 1 when not, 2 when the file cannot be read. With --repair, first builds the\n"
     "keys an interrupted import or key build left incomplete.\n"},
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

const Command* findCommand(const std::string& name) {
    for (const Command& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

// The arguments of one command: one name and the options it takes.
struct Arguments {
    std::string path;
    std::optional<std::string> to;
    std::optional<std::string> key;
    std::optional<std::string> overdue;
    bool force = false;
    bool json = false;
    bool all = false;
    bool repair = false;
    bool help = false;
};

bool takesOption(const Command& command, const std::string& option) {
    return std::strstr(command.synopsis, ("[" + option).c_str()) != nullptr;
}

// Parses args[1...]; prints the problem and returns false on a usage error.
bool parseArguments(const Command& command, const std::vector<std::string>& args, Arguments& parsed, std::FILE* err) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            return true;
        }
        const bool valued = arg == "--to" || arg == "--key" || arg == "--overdue";
        if (arg.rfind("--", 0) == 0 && arg.size() > 2 && !takesOption(command, arg)) {
            std::fprintf(err, "grooveledger %s: unknown option %s\n", command.name, arg.c_str());
            return false;
        }
        if (valued) {
            if (i + 1 >= args.size()) {
                std::fprintf(err, "grooveledger %s: %s needs a value\n", command.name, arg.c_str());
                return false;
            }
            (arg == "--to" ? parsed.to : arg == "--key" ? parsed.key : parsed.overdue) = args[++i];
        } else if (arg == "--force") {
            parsed.force = true;
        } else if (arg == "--all") {
            parsed.all = true;
        } else if (arg == "--repair") {
            parsed.repair = true;
        } else if (arg == "--json") {
            parsed.json = true;
        } else if (parsed.path.empty() && !arg.empty()) {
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
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (error != std::errc() || end != text.data() + text.size() || days < 0 || days > 100000) return std::nullopt;
    return days;
}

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
    if (outcome.result != interchange::ConversionResult::Done) return kExitFailed;
    std::fprintf(streams.out, "%d records written to %s\n", outcome.COUNT, outcome.TARGETNAME.c_str());
    return kExitDone;
}

}  // namespace

void printUsage(std::FILE* to) {
    std::fprintf(to, "usage: grooveledger COMMAND ARGUMENTS\n\ncommands:\n");
    for (const Command& command : kCommands) std::fprintf(to, "  grooveledger %s\n", command.synopsis);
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
    if (name == "list") return listCatalogue({arguments.path, arguments.key, arguments.all}, streams.out, streams.err);
    if (name == "stats") return statsCatalogue(arguments.path, arguments.json, streams.out, streams.err);
    if (name == "loans") {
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
    return convert(*command, arguments, streams);
}

}  // namespace gl::app
