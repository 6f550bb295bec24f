// What an open mode asks for and what it denies to others, as two pairs of
// read and write rights: the sharing rules every file service applies when
// one open meets another.
#pragma once

#include "platform/os/os_file.h"

namespace gl::os {

struct Rights {
    bool read = false;
    bool write = false;
};

inline Rights accessRights(unsigned mode) {
    switch (mode & kAccessMask) {
    case kAccessRead: return {true, false};
    case kAccessWrite: return {false, true};
    default: return {true, true};
    }
}

inline Rights deniedRights(unsigned mode) {
    switch (mode & kShareMask) {
    case kShareDenyAll: return {true, true};
    case kShareDenyWrite: return {false, true};
    case kShareDenyRead: return {true, false};
    default: return {false, false};
    }
}

}  // namespace gl::os
