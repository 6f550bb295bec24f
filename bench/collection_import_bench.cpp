// A Discogs collection export of 100,000 generated albums imported into a new
// catalogue (reading, code-page conversion, mapping, the duplicate check,
// writing and the key build), beside the program's own comma-delimited
// import of the same albums in the same run. The goal is the Discogs import
// within 1.5 times the own import. GL_BENCH_ALBUMS sets the size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/album_generator.h"
#include "bench/bench_catalogues.h"
#include "catalog/catalogue_declaration.h"
#include "interchange/collection_import.h"
#include "interchange/conversion.h"
#include "interchange/csv_file_kind.h"
#include "interchange/csv_format.h"
#include "interchange/delimited_text.h"
#include "storage/tps_kind.h"

namespace {

using namespace gl;

// Doubles each quote inside the text and wraps the whole in quotes, so commas and line breaks stay
// within one field. The text 12" mix becomes "12"" mix", and an empty text becomes "".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The same albums as a Discogs export (UTF-8) and as the program's own file.
struct Files {
    std::filesystem::path folder;
    std::string discogs, own;
    int albums = bench::benchAlbumCount(100000);

    // Writes both files in one pass from one album record, so row i of each describes the same
    // album. The two streams are locals: they are flushed and closed when the constructor returns,
    // before a benchmark opens either file.
    Files() {
        std::string pattern = (std::filesystem::temp_directory_path() / "import-bench-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer that holds
        // the pattern.
        folder = ::mkdtemp(pattern.data());
        discogs = (folder / "discogs.csv").string();
        own = (folder / "own.csv").string();
        std::ofstream d(discogs, std::ios::binary), o(own, std::ios::binary);
        d << "Catalog#,Artist,Title,Label,Format,Rating,Released,release_id,CollectionFolder,Date Added,"
             "Collection Media Condition,Collection Sleeve Condition,Collection Notes\n";
        const char name[] = "own.csv";
        catalog::AlbumRecord album;
        const storage::FileDeclaration declaration = catalog::makeAlbumDeclaration(
            {"FILMCSV", "CSV", std::span<const char>(name), &album, nullptr, false, true});
        std::vector<interchange::CsvColumn> columns;
        interchange::csvColumns(declaration, columns);
        interchange::CsvWriter writer;
        std::string line;
        album.clear();  // the own file's header record
        // The header stays in the line buffer, which is first cleared after album 1 is written, so
        // both go out in the same write.
        writer.appendRecord(columns, album.bytes(), line);
        bench::AlbumGenerator generator(1801, bench::NotesLength::Short);
        for (int i = 1; i <= albums; ++i) {
            generator.next(album, i);
            album.SONGS.clear();  // a Discogs export carries no song list
            // Taken before the release line is added: the Discogs row carries the plain notes and
            // has the number in release_id, while the own file has it in the notes. For album 7
            // that is 7 in the column and a last notes line "Discogs release 7".
            const std::string notes = album.CONTENTS.str();
            album.CONTENTS.set(notes + "\r\nDiscogs release " + std::to_string(i));
            album.CUSTOM1.set("CAT-" + std::to_string(i));
            album.BUILDKEYS();
            // The thirteen values must keep the order of the header names written above. The ones
            // left unquoted are numbers and fixed texts without a comma or a quote.
            d << quoted(album.CUSTOM1.str()) << ',' << quoted(album.ARTIST.str()) << ',' << quoted(album.TITLE.str())
              << ',' << quoted(album.LABEL.str()) << ',' << quoted(album.MEDIA.str()) << ",3,"
              << quoted(album.COPYDATE.str()) << ',' << i << ',' << quoted(album.CATEGORY.str())
              << ",2024-01-05 10:11:12,VG+,VG," << quoted(notes) << "\n";
            writer.appendRecord(columns, album.bytes(), line);
            o.write(line.data(), static_cast<std::streamsize>(line.size()));
            line.clear();
        }
    }
    ~Files() {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, which would end the
        // program from a destructor.
        std::filesystem::remove_all(folder, ignored);
    }
};

// The files are made on the first call and shared by both benchmarks, which call this before their
// timed loops. The folder is removed at program exit.
Files& files() {
    static Files f;
    return f;
}

// Stands in for the user in all three roles: it picks no file, agrees to any replacement and shows
// nothing but errors, which go to stderr.
class Silent : public interchange::ConversionDialogs,
               public interchange::ProgressWindow,
               public interchange::WarningSound {
public:
    std::optional<std::string> chooseFile(std::string_view, std::string_view) override { return std::nullopt; }
    void reportError(std::string_view message, int code, std::string_view) override {
        // A string_view need not end in a null character, so the length is passed as the
        // precision.
        std::fprintf(stderr, "%.*s (%d)\n", static_cast<int>(message.size()), message.data(), code);
    }
    bool confirmReplace(std::string_view) override { return true; }
    void prepare(std::string_view) override {}
    void show() override {}
    void setCount(std::int32_t) override {}
    void close() override {}
    void beep() override {}
};

void BM_OwnImport(benchmark::State& state) {
    Files& f = files();
    const std::string target = (f.folder / "own.grv").string();
    for (auto _ : state) {
        // Each pass starts without a target file. The removal comes before the clock starts, so it
        // is not timed; a file that is not there is no error.
        std::filesystem::remove(target);
        const auto start = std::chrono::steady_clock::now();
        os::FileSystem fs;
        storage::TpsFileKind catalogueKind(fs);
        interchange::CsvFileKind csvKind(fs);
        storage::FileOps ops;
        Silent silent;
        interchange::ConversionServices services{ops, catalogueKind, csvKind, fs, {silent, silent, silent}};
        const interchange::ConversionOutcome outcome = interchange::FROMCSV(services, {f.own, target});
        if (outcome.result != interchange::ConversionResult::Done) state.SkipWithError("the import failed");
        // Read while the pass's objects still exist, so their destruction is not in the time.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["albums"] = f.albums;
}

void BM_DiscogsImport(benchmark::State& state) {
    Files& f = files();
    const std::string target = (f.folder / "discogs.grv").string();
    for (auto _ : state) {
        std::filesystem::remove(target);
        const auto start = std::chrono::steady_clock::now();
        std::ifstream in(f.discogs, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const interchange::DelimitedText text = interchange::readDelimitedText(bytes.str());
        const interchange::ColumnMap map = interchange::guessColumns(text.header);
        // The plan needs the column map guessed from the header, and the write below takes the
        // text, map and plan together.
        const interchange::ImportPlan plan = interchange::planImport(text, interchange::ImportFormat::Discogs, map, {});
        os::FileSystem fs;
        storage::TpsFileKind kind(fs);
        storage::FileOps ops;
        const interchange::ImportWrite written = interchange::writeNewCatalogue(
            ops, kind, fs, target, text, interchange::ImportFormat::Discogs, map, plan, false);
        // Every generated album must arrive: 99,999 written out of 100,000 fails the run, even
        // with no error code.
        if (written.errorCode != 0 || written.written != static_cast<std::size_t>(f.albums)) {
            state.SkipWithError("the import failed");
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["albums"] = f.albums;
}

// Manual time makes the reported figure the one given to SetIterationTime, which leaves out
// generating the files.
BENCHMARK(BM_OwnImport)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscogsImport)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
