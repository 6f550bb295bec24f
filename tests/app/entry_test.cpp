// What the command line starts: the desktop program (on the last catalogue,
// or on one named alone, as a file manager passes it), the screenshot and
// report programs, or a command-line tool.
#include "app/entry.h"

#include <gtest/gtest.h>

namespace gl::app {
namespace {

using Kind = ProgramRequest::Kind;
using Words = std::vector<std::string>;

TEST(ProgramRequestTest, TheDesktopOpensACatalogueNamedAlone) {
    const struct {
        Words arguments;
        Kind kind;
        std::string catalogue;
        Words words;
    } cases[] = {
        {{}, Kind::Desktop, "", {}},
        {{"Albums.grv"}, Kind::Desktop, "Albums.grv", {}},
        {{"/home/ann/My Albums.GRV"}, Kind::Desktop, "/home/ann/My Albums.GRV", {}},  // any letter case, blanks
        {{"../x.Grv"}, Kind::Desktop, "../x.Grv", {}},
        {{".grv"}, Kind::CommandLine, "", {".grv"}},      // no name before the extension
        {{"-x.grv"}, Kind::CommandLine, "", {"-x.grv"}},  // an option, not a file
        {{"Albums.grv.bak"}, Kind::CommandLine, "", {"Albums.grv.bak"}},
        {{"a.grv", "b.grv"}, Kind::CommandLine, "", {"a.grv", "b.grv"}},  // two: the tool says how it is used
        {{"export", "a.grv"}, Kind::CommandLine, "", {"export", "a.grv"}},
        {{"screenshot", "main", "--out", "m.png"}, Kind::Screenshot, "", {"main", "--out", "m.png"}},
        {{"report", "--list"}, Kind::Report, "", {"--list"}},
        {{"screenshot.grv"}, Kind::Desktop, "screenshot.grv", {}},  // a catalogue whose name is a command word
    };
    for (const auto& c : cases) {
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        SCOPED_TRACE(shown);
        const ProgramRequest request = parseProgramRequest(c.arguments);
        EXPECT_EQ(request.kind, c.kind);
        EXPECT_EQ(request.catalogue, c.catalogue);
        EXPECT_EQ(request.words, c.words);
    }
}

}  // namespace
}  // namespace gl::app
