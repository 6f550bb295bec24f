// TOCSV and FROMCSV: the export of a catalogue to a comma-delimited file next
// to it, and the import of a comma-delimited file into a new catalogue next to
// it. Both read through one declaration and write through another (the
// catalogue as SHELFWRIGHT1 with record IN, the text file as FILMCSV with
// record CSV), report a failure through their local CHECKERROR and stop,
// and close everything they opened on every way out.
//
// Neither ever destroys an existing file silently: an existing target is
// replaced only after confirmReplace agrees, and never while this or another
// program holds it open (an open that denies all others tells).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/album_record.h"
#include "interchange/conversion_ui.h"
#include "platform/os/os_file.h"
#include "storage/file_kind.h"
#include "storage/file_ops.h"

namespace gl::interchange {

struct ConversionServices {
    storage::FileOps& ops;
    storage::FileKind& catalogueKind;  // serves SHELFWRIGHT1
    storage::FileKind& csvKind;        // serves FILMCSV
    const os::FileSystem& files;       // probes existing targets
    ConversionUi ui;
};

// What the command-line tool adds: a source chosen beforehand (no dialog is
// shown when set) and a target instead of the one the name rule gives.
struct ConversionRequest {
    std::optional<std::string> source;
    std::optional<std::string> target;
};

enum class ConversionResult { Done, Cancelled, Declined, Failed };

struct ConversionOutcome {
    ConversionResult result = ConversionResult::Cancelled;
    int errorCode = 0;       // the error reported, for Failed
    std::int32_t COUNT = 0;  // records converted
    std::string SOURCENAME;
    std::string TARGETNAME;
    std::string textNotice;  // what an import replaced, when it had to
};

ConversionOutcome TOCSV(ConversionServices& services, const ConversionRequest& request = {});
ConversionOutcome FROMCSV(ConversionServices& services, const ConversionRequest& request = {});

// The name next to `source` with `extension` (".CSV", ".GRV"): everything
// before the last full stop of the file-name part (after the last slash or
// backslash), or the whole name when it has none, then the extension.
std::string conversionTarget(std::string_view source, std::string_view extension);

// Said when the target is a file this program holds open.
std::string openTargetText(const std::string& path);
// Said when an export met a commit of another program to its catalogue on
// every attempt.
std::string sourceChangingText(const std::string& path, int attempts);

// Clears `to`, then copies every field of `from` except GIVENTO, DATEGIVEN
// and LISTBYSTARS, which stay blank, blank and 0.
void ASSIGNRECORD(const catalog::AlbumRecord& from, catalog::AlbumRecord& to);

inline constexpr std::size_t kConversionPathWidth = 260;

struct CsvTextConversion;
// What an import tells about the characters it could not keep: empty when
// none had to be replaced.
std::string textConversionNotice(const CsvTextConversion& conversion);

}  // namespace gl::interchange
