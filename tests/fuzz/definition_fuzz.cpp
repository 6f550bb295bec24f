// libFuzzer target: arbitrary bytes decoded as a table's stored definition
// stream, as an open does before comparing it with the declaration. Whatever
// the bytes, decoding ends in a definition (past the stream's end it reads
// zeros). The decoded definition written back and decoded again must give
// the same stream: decoding loses nothing that writing needs, and writing is
// stable. Comparing it with the stream it came from never calls it a
// different structure.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "storage/tps/definition_stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using gl::fuzzing::require;

gl::tps::TableDescription describe(const gl::tps::StoredDefinition& d) {
    return {d.recordLength, d.fields, d.keys, d.memos};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gl::tps::StoredDefinition first = gl::tps::readDefinition(std::span<const std::uint8_t>(data, size));
    const gl::tps::Bytes written = gl::tps::writeDefinition(describe(first));
    const gl::tps::StoredDefinition second = gl::tps::readDefinition(written);
    require(gl::tps::writeDefinition(describe(second)) == written, "a written definition reads back the same");
    require(gl::tps::compareDefinition(describe(second), written) == gl::tps::DefinitionMatch::Equal,
            "a definition matches the stream written from it");
    // The chunks a file stores join back to the stream.
    std::vector<std::pair<std::uint16_t, gl::tps::Bytes>> numbered;
    std::uint16_t n = 0;
    for (gl::tps::Bytes& chunk : gl::tps::definitionChunks(written)) numbered.emplace_back(n++, std::move(chunk));
    require(gl::tps::joinDefinitionChunks(numbered) == written, "the chunks join back to the stream");
    return 0;
}
