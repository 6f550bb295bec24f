// One desktop program per catalogue: the program that has a catalogue open
// answers on a local socket named after that catalogue (its canonical path)
// and the user; a second program started on the same catalogue asks it to
// come forward and ends instead of opening the file a second time.
//
//   CatalogueBeacon beacon([&] { window.comeForward(); });
//   beacon.answerFor("/home/ann/Albums.grv");   // again whenever it changes
//   ...
//   // in the second program, before its window is built:
//   if (askToComeForward("/home/ann/Albums.grv") != ForwardAnswer::NoneRunning) return 0;
//
// The socket is open to its user only. The conversation is one line each
// way: "raise\n", answered "ok\n". Requests are answered while the Qt event
// loop runs (any window's loop does).
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;

namespace gl::platform {

// The socket name for a catalogue: the same for every spelling of its path
// (relative, through links), different per user.
std::string beaconName(const std::string& cataloguePath);

class CatalogueBeacon {
public:
    explicit CatalogueBeacon(std::function<void()> comeForward);
    ~CatalogueBeacon();
    CatalogueBeacon(const CatalogueBeacon&) = delete;
    CatalogueBeacon& operator=(const CatalogueBeacon&) = delete;

    // Answers for this catalogue from now on; empty: for none. A name another
    // running program answers on is left to it; one left behind by a program
    // that ended without closing it is taken over.
    void answerFor(const std::string& cataloguePath);
    bool isAnswering() const;

private:
    std::function<void()> m_comeForward;
    std::string m_path;
    std::unique_ptr<QLocalServer> m_server;
};

enum class ForwardAnswer {
    NoneRunning,  // no program answers for the catalogue: open it
    CameForward,  // the running program was asked and said so
    Busy,         // a program holds the name but did not answer in time
};

// Asks the program running on the catalogue to come forward, waiting at most
// timeoutMs for its answer.
ForwardAnswer askToComeForward(const std::string& cataloguePath, int timeoutMs = 3000);

}  // namespace gl::platform
