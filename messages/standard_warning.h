// The standard file warnings and the error checks the procedures call right
// after a file or list operation:
//   STANDARDWARNING(context, id, text1, text2): one of 38 numbered warnings,
//     with a description of the last file error; returns the button pressed
//     (or 2 / 0 as the warning's row says). Warnings 1, 3, 4, 5 and 22, and
//     the No answer to warning 2, end the program after a box titled "Halt".
//   CHECKERROR(context, caption): reports a failed operation under a caption.
//   CHECKERROR(context): the import and export check; reports the failure and
//     returns its error code, or 0 after success.
// All three only read the error state; they keep no state of their own. The
// boxes go through the desktop's interaction, so tests answer them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/desktop.h"
#include "storage/error_state.h"

namespace gl::messages {

// Where the boxes go and the error state they describe.
struct WarningContext {
    platform::Desktop& desktop;
    const storage::ErrorState& errors;
};

// The description of the last file error, at most 150 characters: the
// engine's message and code, "Access Denied (5)"; for code 90 the underlying
// system message and code instead.
std::string errorDescription(const storage::ErrorState& errors);

// The box a warning shows for the given error state and texts; false for a
// number without a warning (below 1 or above 38).
struct Warning {
    platform::MessageRequest box;
    enum class Outcome { Pressed, Zero, Ends, RebuildOrEnd } outcome = Outcome::Pressed;
    std::string haltText;
};
bool describeWarning(const storage::ErrorState& errors, std::int32_t WARNINGID, std::string_view WARNINGTEXT1,
                     std::string_view WARNINGTEXT2, Warning& warning);

// In the program the warnings that end it do not return; under a test's
// interaction the halt returns and so does this, with the button pressed.
std::int32_t STANDARDWARNING(const WarningContext& context, std::int32_t WARNINGID, std::string_view WARNINGTEXT1 = {},
                             std::string_view WARNINGTEXT2 = {});

void CHECKERROR(const WarningContext& context, std::string_view CAPTION);

std::int32_t CHECKERROR(const WarningContext& context);

}  // namespace gl::messages
