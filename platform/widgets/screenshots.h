// Offscreen pictures of the program's windows, for people to look at what a
// window shows and for visual checks: a catalogue of named scenes, each of
// which builds a window (with sample data, no person needed: the desktop's
// interaction is scripted) and hands its widget to be grabbed as PNG.
// Each layer adds its own windows with one call (addPlatformScreenshots here,
// gl::ui::addWarningScreenshots for the warning boxes, and so on), and
// a program runs the command line "NAME --out FILE.png" through
// runScreenshotCommand.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace gl::platform {

class ScreenshotCatalogue {
public:
    // Called by a scene with the widget to grab, once it shows what it should.
    using Grab = std::function<void(QWidget&)>;
    using Scene = std::function<void(Desktop&, const Grab&)>;

    void add(const std::string& name, const std::string& description, Scene scene);
    bool contains(const std::string& name) const { return m_scenes.count(name) != 0; }
    // name -> description, in name order.
    std::vector<std::pair<std::string, std::string>> list() const;

    // Renders one scene to a PNG file; false with the reason when the name is
    // unknown, the scene grabbed nothing or the file could not be written.
    // With wholeScreen the picture is of the whole screen while the window
    // shows (under a real X server: the window as the server draws it).
    bool render(const std::string& name, const std::string& pngPath, std::string& error,
                bool wholeScreen = false) const;

private:
    struct Entry {
        std::string description;
        Scene scene;
    };
    std::map<std::string, Entry> m_scenes;
};

// The platform's own scenes: a demonstration window built from a static
// definition with every kind of control, the help viewer, and message boxes.
void addPlatformScreenshots(ScreenshotCatalogue& catalogue);

// "NAME --out FILE.png [--whole-screen]", "--list", or "--all FOLDER" (one
// FILE per scene, NAME.png). Prints to stdout/stderr; returns the exit status.
int runScreenshotCommand(const ScreenshotCatalogue& catalogue, const std::vector<std::string>& arguments);

// Shows a widget offscreen and lets it lay itself out before a grab.
void settle(QWidget& widget);
// Grabs a widget (a window's widget(), a dialog) to a PNG file.
bool grabToPng(QWidget& widget, const std::string& pngPath);

}  // namespace gl::platform
