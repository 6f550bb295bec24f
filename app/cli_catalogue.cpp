#include "app/cli_catalogue.h"
#include "platform/code_page.h"

#include <strings.h>

#include "app/cli_tool.h"
#include "catalog/album_record.h"
#include "catalog/catalogue_declaration.h"
#include "platform/os/os_file.h"
#include "storage/file_ops.h"
#include "storage/tps_kind.h"
#include "storage/tps_table.h"

namespace gl::app {

namespace {

constexpr int kEndOfFile = 33;
constexpr int kInvalidDeclaration = 47;
constexpr int kFileSystemError = 90;

// One catalogue opened through the operation frame, closed when it goes.
class OpenCatalogue {
public:
    OpenCatalogue(const std::string& path, std::FILE* err) : m_name(path), m_err(err) {
        m_file = catalog::makeAlbumDeclaration(
            {"SHELFWRIGHT", "MOV", std::span<const char>(m_name.data(), m_name.size()), &MOV, &m_kind, true, false});
    }
    ~OpenCatalogue() {
        if (m_file.state & storage::kOpen) m_ops.CLOSE(m_file);
    }

    // Opens for reading; `denyWrites` keeps writers out while it is open.
    bool open(bool denyWrites) {
        m_ops.OPEN(m_file, storage::kAccessRead | (denyWrites ? storage::kDenyWrite : storage::kDenyNone));
        return m_ops.ERRORCODE() == 0;
    }
    // Prints the error state in the engine's "Access Denied (5)" form.
    void reportError() const {
        std::string message = m_ops.ERROR();
        if (m_ops.ERRORCODE() == kFileSystemError && !m_ops.FILEERROR().empty()) {
            message += ": " + m_ops.FILEERROR() + " " + m_ops.FILEERRORCODE();
        }
        std::fprintf(m_err, "grooveledger: %s: %s (%d)\n", m_name.c_str(), platform::codePageToUtf8(message).c_str(),
                     m_ops.ERRORCODE());
    }

    storage::FileOps& ops() { return m_ops; }
    storage::FileDeclaration& file() { return m_file; }
    storage::TpsFileKind& kind() { return m_kind; }
    const std::string& name() const { return m_name; }
    catalog::AlbumRecord MOV{};

private:
    std::string m_name;
    std::FILE* m_err;
    os::FileSystem m_files;
    storage::TpsFileKind m_kind{m_files};
    storage::FileOps m_ops;
    storage::FileDeclaration m_file;
};

// Position of a key by its name without prefix, or -1.
int keyByName(const storage::FileDeclaration& file, const std::string& name) {
    for (std::size_t i = 0; i < file.keys.size(); ++i) {
        const std::string& label = file.keys[i].label;
        const std::string bare = label.substr(label.find(':') + 1);
        if (strcasecmp(bare.c_str(), name.c_str()) == 0) return static_cast<int>(i);
    }
    return -1;
}

void printRecord(std::FILE* out, std::int32_t pointer, const catalog::AlbumRecord& record) {
    // Album text is code-page text; the terminal reads UTF-8.
    std::fprintf(out, "%d\t%d\t%s\t%s\t%s\n", pointer, record.DELETED,
                 platform::codePageToUtf8(record.TITLE.str()).c_str(), platform::codePageToUtf8(record.ARTIST.str()).c_str(),
                 platform::codePageToUtf8(record.CATEGORY.str()).c_str());
}

}  // namespace

int checkCatalogue(const std::string& path, std::FILE* out, std::FILE* err) {
    OpenCatalogue catalogue(path, err);
    if (!catalogue.open(true)) {
        catalogue.reportError();
        const int code = catalogue.ops().ERRORCODE();
        if (code == kInvalidDeclaration) {
            std::fprintf(out, "%s: not sound: its definition differs from the catalogue declaration\n", path.c_str());
            return kExitFailed;
        }
        return code == kFileSystemError ? kExitFailed : kExitUsage;
    }
    storage::TableCheckReport report;
    const tps::TpsStatus status = catalogue.kind().checkTable(catalogue.file(), report);
    if (!status.isOk()) {
        std::fprintf(err, "grooveledger: %s: %s (%d)\n", path.c_str(), storage::errorText(status.errorCode()).c_str(),
                     status.errorCode());
        return status.isInternal() ? kExitFailed : kExitUsage;
    }
    const std::int32_t records = catalogue.ops().RECORDS(catalogue.file());
    std::fprintf(out, "%s: %d records, %zu keys\n", path.c_str(), records, catalogue.file().keys.size());
    if (!report.ok) {
        std::fprintf(out, "not sound: %s\n", report.violation.c_str());
        return kExitFailed;
    }
    std::fprintf(out, "sound: tree, regions, counts, keys and definition agree\n");
    return kExitDone;
}

int listCatalogue(const ListRequest& request, std::FILE* out, std::FILE* err) {
    OpenCatalogue catalogue(request.path, err);
    int key = -1;
    if (request.key) {
        key = keyByName(catalogue.file(), *request.key);
        if (key < 0) {
            std::fprintf(err, "grooveledger: no key named %s; the keys are:", request.key->c_str());
            for (const storage::KeyDeclaration& k : catalogue.file().keys) {
                std::fprintf(err, " %s", k.label.substr(k.label.find(':') + 1).c_str());
            }
            std::fprintf(err, "\n");
            return kExitUsage;
        }
    }
    if (!catalogue.open(false)) {
        catalogue.reportError();
        return kExitFailed;
    }
    storage::FileOps& ops = catalogue.ops();
    storage::FileDeclaration& file = catalogue.file();
    // The header record is the first in record-number order.
    ops.SET(file);
    ops.NEXT(file);
    const std::int32_t header = ops.ERRORCODE() == 0 ? ops.POINTER(file) : 0;
    if (key >= 0) {
        ops.SETKEY(file, key);
    } else {
        ops.SET(file);
    }
    for (;;) {
        if (ops.ERRORCODE() == 0) ops.NEXT(file);
        if (ops.ERRORCODE() == kEndOfFile) return kExitDone;
        if (ops.ERRORCODE() != 0) {
            catalogue.reportError();
            return kExitFailed;
        }
        const std::int32_t pointer = ops.POINTER(file);
        if (!request.all && (pointer == header || catalogue.MOV.DELETED != 0)) continue;
        printRecord(out, pointer, catalogue.MOV);
    }
}

}  // namespace gl::app
