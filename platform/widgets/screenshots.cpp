/*
 * Keeps the catalogue of named scenes and turns a scene into a PNG file. A scene builds its window
 * or dialog as local objects and calls the grab callback while they are still alive; render
 * supplies that callback, which records that it ran and whether the save worked. Each render makes
 * its own scripted desktop for the scene to use. The demonstration window, the platform's other
 * sample scenes and the command line that lists or renders them stand here too.
 */
#include "platform/widgets/screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include "platform/code_page.h"
#include "platform/widgets/help_viewer.h"
#include "platform/widgets/message_box_dialog.h"
#include "platform/widgets/test_driver.h"
#include "platform/widgets/window.h"

namespace gl::platform {

void ScreenshotCatalogue::add(const std::string& name, const std::string& description, Scene scene) {
    // A name added a second time replaces the earlier scene, since the map keeps one entry per
    // name.
    m_scenes[name] = Entry{description, std::move(scene)};
}

std::vector<std::pair<std::string, std::string>> ScreenshotCatalogue::list() const {
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& [name, entry] : m_scenes) names.emplace_back(name, entry.description);
    return names;
}

void settle(QWidget& widget) {
    widget.show();
    widget.raise();
    // Handling show and layout events can post further events, so the queue is run several times
    // before the widget counts as laid out.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

bool grabToPng(QWidget& widget, const std::string& pngPath) {
    settle(widget);
    return widget.grab().save(fromOsPath(pngPath), "PNG");
}

bool ScreenshotCatalogue::render(const std::string& name, const std::string& pngPath, std::string& error,
                                 bool wholeScreen) const {
    const auto it = m_scenes.find(name);
    if (it == m_scenes.end()) {
        error = "no window named " + name;
        return false;
    }
    ScriptedInteraction script;
    Desktop desktop(script);
    // Two flags tell apart a scene that never called back from a picture that could not be
    // written. A scene that calls back more than once writes the same file again, and the last
    // save decides the result.
    bool grabbed = false;
    bool saved = false;
    it->second.scene(desktop, [&](QWidget& widget) {
        grabbed = true;
        QScreen* screen = widget.screen();
        // Grabbing the screen does not show the widget by itself, so it is settled first;
        // grabToPng does that on the other path, which also serves a widget that has no screen.
        if (wholeScreen && screen != nullptr) {
            settle(widget);
            saved = screen->grabWindow(0).save(fromOsPath(pngPath), "PNG");
        } else {
            saved = grabToPng(widget, pngPath);
        }
    });
    if (!grabbed) {
        error = "the window " + name + " was not shown";
    } else if (!saved) {
        error = "cannot write " + pngPath;
    }
    return grabbed && saved;
}

namespace {

// Sample values the demonstration window binds.
struct DemoValues {
    std::string title = "Kind of Blue";
    std::string category = "Jazz";
    std::string artist = "Miles Davis";
    double value = 24.99;
    std::string lendDate;
    std::uint8_t byArtist = 0;
    // Place in the letter bar counted from 1, so 11 checks the button with the K icon.
    std::int32_t letter = 11;
    std::int32_t progress = 40;
    std::int32_t page = 3;
};

// The controls are bound to the members of v, which demoScene keeps alive for as long as the
// window.
WindowDef demoWindow(DemoValues& v) {
    WindowDef def;
    def.name = "DEMO";
    def.caption = "GrooveLedger (demo window from a static definition)";
    def.icon = "jnotes.ico";
    def.modal = false;
    def.width = 420;
    def.height = 252;
    def.controls = {
        menu(1, "&File"),
        menuItem(2, 1, "&New GrooveLedger File..."),
        menuSeparator(1),
        menuItem(7, 1, "E&xit"),
        menu(8, "&Album"),
        menuItem(9, 8, "&New", "Ctrl N"),
        menu(42, "&Help"),
        helpContentsItem(42, "How to Use GrooveLedger ..."),
        helpSearchItem(42, "Search GrooveLedger Help..."),
        sheet(46, 3, 3, 417, 249),
        tab(47, 46, "ALL"),
        tab(48, 46, "Blues"),
        tab(49, 46, "Jazz"),
        optionGroup(547, 9, 14, 347, 22, bindNumber(v.letter)),
    };
    // Letter n becomes control 547 + n, 13 units right of the one before: n = 11 gives control 558
    // at x = 9 + 130 = 139 with K.ICO. They must be added in letter order, because Window gives
    // the options of a group their values in the order they are built.
    for (int letter = 1; letter <= 26; ++letter) {
        const std::string icon = letter == 1 ? "LA.ICO" : std::string(1, static_cast<char>('A' + letter - 1)) + ".ICO";
        def.controls.push_back(optionButton(547 + letter, 547, 9 + 13 * (letter - 1), 235, 13, 13).withIcon(icon));
    }
    const char* icons[] = {"jnotes.ICO", "acopy.ICO", "cancel.ICO", "save.ICO", "undo.ICO", "gFind.ICO", "write.ico"};
    const char* tips[] = {"Add New Album",       "Create Duplicate Album", "Delete Album",    "Save Album Contents",
                          "Undo Last Operation", "Find Matching Album",    "Comment on Album"};
    const char* labels[] = {"ADD", "COPY", "DELETE", "SAVE", "UNDO", "FIND", "NOTES", "SONGS"};
    const int labelX[] = {207, 230, 255, 280, 305, 330, 354, 380};
    // Controls 574 to 580 stand 25 units apart, from x = 205 to 355; button 581 follows by itself
    // at 380 because it takes a picture instead of an icon.
    for (int i = 0; i < 7; ++i) {
        def.controls.push_back(button(574 + i, 205 + 25 * i, 20, 25, 25).withIcon(icons[i]).withTip(tips[i]));
    }
    def.controls.push_back(button(581, 380, 20, 25, 25).withPicture("cleff.gif").withTip("Song List"));
    // The labels take 582 to 589 and their own x positions, which do not keep the buttons' even 25
    // units: ADD to COPY is 23, NOTES to SONGS is 26.
    for (int i = 0; i < 8; ++i) {
        def.controls.push_back(text(582 + i, labelX[i], 45, labels[i]).withFont(FontSpec{"Ariel", 6}));
    }
    def.controls.push_back(listBox(593, 9, 21, 185, 192).withIndent(2));
    def.controls.push_back(panel(594, 199, 58, 213, 173));
    def.controls.push_back(checkBox(595, 9, 217, "Sort by Artist:", bindNumber(v.byArtist)));
    def.controls.push_back(text(596, 96, 217, "Total Albums:"));
    def.controls.push_back(text(597, 165, 219, "3"));
    def.controls.push_back(text(598, 203, 65, "Title", -1, 12));
    def.controls.push_back(entry(599, 239, 63, 150, 12, "s100", bindText(v.title, 100)));
    def.controls.push_back(text(600, 203, 82, "Category", -1, 12));
    def.controls.push_back(combo(601, 239, 80, 100, 12, "s80", bindText(v.category, 80)).asEditable());
    def.controls.push_back(text(602, 203, 98, "Artist", -1, 12));
    def.controls.push_back(combo(603, 239, 96, 70, 12, "s80", bindText(v.artist, 80)).asEditable());
    def.controls.push_back(text(612, 317, 132, "Value", -1, 12));
    def.controls.push_back(entry(613, 355, 130, 50, 12, "N$9.2B", bindNumber(v.value)));
    def.controls.push_back(text(632, 317, 216, "Lend Date", -1, 12));
    def.controls.push_back(entry(633, 355, 214, 50, 12, "d2", bindText(v.lendDate)));
    def.controls.push_back(progressBar(640, 203, 160, 100, 10, bindNumber(v.progress)));
    def.controls.push_back(text(641, 203, 178, "&Page:"));
    def.controls.push_back(spinBox(642, 230, 176, 33, 12, "n4", bindNumber(v.page)).withRange(1, 10));
    def.controls.push_back(pictureBox(590, 300, 150, "noimage.gif"));
    return def;
}

void demoScene(Desktop& desktop, const ScreenshotCatalogue::Grab& grab) {
    // The values and list sources are declared before the window so that they are destroyed after
    // it: the window keeps plain pointers to the sources.
    DemoValues values;
    StringListSource albums({"Blue Train (John Coltrane)", "Giant Steps (John Coltrane)", "Kind of Blue (Miles Davis)",
                             "Mingus Ah Um (Charles Mingus)", "Time Out (Dave Brubeck Quartet)"});
    StringListSource categories({"Blues", "Jazz"});
    Window window(desktop, demoWindow(values));
    window.setListSource(593, &albums);
    window.setListSource(601, &categories);
    // Rows count from 1, so this is "Kind of Blue", the album whose title the entries show.
    window.selectRow(593, 3);
    window.selectTab(49);
    // Loading a picture gives the control the picture's own size, so a different size has to be
    // set after the window is built.
    window.setControlSize(590, 53, 62);
    window.redraw();
    grab(*window.widget());
}

void messageScene(const MessageRequest& request, const ScreenshotCatalogue::Grab& grab) {
    // The dialog is only shown and grabbed, never run as a modal dialog, so nothing here waits for
    // an answer.
    const auto dialog = buildMessageBox(request);
    grab(*dialog);
}

}  // namespace

void addPlatformScreenshots(ScreenshotCatalogue& catalogue) {
    catalogue.add("demo", "a window built from a static definition with every kind of control", demoScene);
    catalogue.add("halt", "the halt box", [](Desktop&, const ScreenshotCatalogue::Grab& grab) {
        messageScene({"Invalid File!", "Halt", MessageIcon::Stop, kButtonOk, kButtonOk}, grab);
    });
    catalogue.add("messagebox-buttons", "a message box with every button",
                  [](Desktop&, const ScreenshotCatalogue::Grab& grab) {
                      messageScene({"Every button a box can show, in their order.", "Message Box",
                                    MessageIcon::Information, 0xFF, kButtonCancel},
                                   grab);
                  });
    catalogue.add("help", "the help viewer at its contents", [](Desktop&, const ScreenshotCatalogue::Grab& grab) {
        const auto viewer = buildHelpViewer("groove.hlp", HelpAction::Contents);
        grab(*viewer);
    });
}

// The forms are told apart by the number of arguments and their fixed words. The status is 0 when
// all went well, 1 when a scene could not be rendered and 2 when the arguments fit no form.
int runScreenshotCommand(const ScreenshotCatalogue& catalogue, const std::vector<std::string>& arguments) {
    if (arguments.size() == 1 && arguments[0] == "--list") {
        for (const auto& [name, description] : catalogue.list())
            std::printf("%-24s %s\n", name.c_str(), description.c_str());
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "--all") {
        // Makes missing parent folders as well. If the folder cannot be made, each scene below
        // fails to save and reports its own path.
        QDir().mkpath(fromOsPath(arguments[1]));
        int failures = 0;
        for (const auto& [name, description] : catalogue.list()) {
            std::string error;
            const std::string path = arguments[1] + "/" + name + ".png";
            if (!catalogue.render(name, path, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                ++failures;
            } else {
                std::printf("%s\n", path.c_str());
            }
        }
        return failures == 0 ? 0 : 1;
    }
    // False for the three-argument form, which is then taken without it; a fourth argument with
    // another word falls through to the usage line.
    const bool wholeScreen = arguments.size() == 4 && arguments[3] == "--whole-screen";
    if ((arguments.size() == 3 || wholeScreen) && arguments[1] == "--out") {
        std::string error;
        if (!catalogue.render(arguments[0], arguments[2], error, wholeScreen)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    std::fprintf(stderr, "usage: screenshot NAME --out FILE.png [--whole-screen] | --list | --all FOLDER\n");
    return 2;
}

}  // namespace gl::platform
