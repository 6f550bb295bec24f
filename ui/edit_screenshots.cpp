/*
 * Registers a picture scene for each window of the editing and conversion commands. A scene is a
 * function kept by the catalogue: when run, it builds its window over fresh sample data, lets it
 * open, hands the widget to the grab callback and lets the window go at the end of its scope.
 * Scenes share no state, so they can run in any order. Most go through windowScene; the picture
 * and progress windows need steps of their own.
 */
#include "ui/edit_screenshots.h"

#include "catalog/captions_names.h"
#include "catalog/startup_captions.h"
#include "platform/widgets/window.h"
#include "ui/captions_window.h"
#include "ui/conversion_windows.h"
#include "ui/file_command_windows.h"
#include "ui/find_window.h"
#include "ui/graphic_window.h"
#include "ui/notes_window.h"

namespace gl::ui {

namespace {

using platform::Desktop;
using platform::ScreenshotCatalogue;

// Sample data the scenes show.
catalog::ProgramState sampleState() {
    catalog::ProgramState s;
    s.MOV.clear();
    s.MOV.TITLE.set("Blue");
    s.MOV.ARTIST.set("Joni Mitchell");
    // The keys are built from the title and artist, so this comes after both are set.
    s.MOV.BUILDKEYS();
    s.MOV.CONTENTS.set("Recorded at A&M Studios, Hollywood.\nReleased June 1971.");
    s.MOV.SONGS.set(
        "All I Want\nMy Old Man\nLittle Green\nCarey\nBlue\nCalifornia\nThis Flight Tonight\nRiver\n"
        "A Case of You\nThe Last Time I Saw Richard");
    s.MOV.GRAPHICFILE.set("noimage.gif");
    s.FINDSTRING.set("beatles");
    s.IGNORECASE = 1;
    catalog::fillDefaultCaptions(s);
    catalog::resetCaptions(s);
    // This custom caption is set last, because filling and resetting the captions would replace
    // it.
    s.FIELD[17] = "Composer";
    return s;
}

// A window built from a definition over sample data, grabbed when it opens.
ScreenshotCatalogue::Scene windowScene(std::function<platform::WindowDef(catalog::ProgramState&)> definition) {
    return [definition](Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
        catalog::ProgramState s = sampleState();
        platform::Window window(desktop, definition(s));
        // The first event shows that the window has opened; without one, nothing is grabbed.
        if (window.waitEvent()) grab(*window.widget());
    };
}

ScreenshotCatalogue::Scene progressScene(const char* caption) {
    return [caption](Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
        WindowProgress progress(desktop);
        progress.prepare(caption);
        progress.show();
        progress.setCount(1234);
        // show() has just painted, so setCount() will usually fall within the paint interval and
        // only store the number. The explicit redraw makes sure that 1234 is in the picture.
        progress.window()->redraw(kProgressCount);
        grab(*progress.window()->widget());
        progress.close();
    };
}

}  // namespace

void addEditWindowScreenshots(ScreenshotCatalogue& catalogue) {
    // findWindowDefinition already takes the state and fits windowScene as it is. Definitions that
    // need only the album, or nothing, are wrapped in a small lambda.
    catalogue.add("find", "the find window (GETFINDSTRING)", windowScene(findWindowDefinition));
    catalogue.add("notes", "the notes page (COMMENTWINDOW)",
                  windowScene([](catalog::ProgramState& s) { return notesPageDefinition(s.MOV); }));
    catalogue.add("songs", "the song page (SONGSWINDOW)",
                  windowScene([](catalog::ProgramState& s) { return songPageDefinition(s.MOV); }));
    catalogue.add("graphic", "the picture window (VIEWGRAPHIC) with the built-in picture",
                  [](Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
                      const catalog::ProgramState s = sampleState();
                      platform::Window window(desktop, graphicWindowDefinition());
                      // The layout depends on the album's picture and works on a live window, so
                      // it cannot be part of the definition and has to run before the first event
                      // is awaited.
                      layOutGraphicWindow(window, s.MOV);
                      if (window.waitEvent()) grab(*window.widget());
                  });
    catalogue.add("fieldnames", "the Set Field Names window (CUSTOMNAMES)", windowScene(captionsWindowDefinition));
    catalogue.add("newfileopened", "the first-start new-file window (NEWFILEOPENED)",
                  windowScene([](catalog::ProgramState&) { return newFileOpenedDefinition(); }));
    catalogue.add("pressadd", "the how-to-add window (PRESSADD)",
                  windowScene([](catalog::ProgramState&) { return pressAddDefinition(); }));
    // The caption also selects the window: this one gives PROGRESS, the next PROGRESS1.
    catalogue.add("progress-tocsv", "the export progress window (PROGRESS)", progressScene("Converting File"));
    catalogue.add("progress-fromcsv", "the import progress window (PROGRESS1)",
                  progressScene("Converting File from .CSV"));
}

}  // namespace gl::ui
