// Albums out on loan (Album, "Loans..."): every lent album with its borrower,
// lend date and days out, oldest first, the overdue ones marked; "Returned"
// takes the chosen album back as an ordinary save. "Lend..." (Album menu)
// lends the album shown. At start the status bar tells how many are overdue.
#pragma once

#include <cstdint>

#include "catalog/browse_context.h"
#include "platform/desktop.h"

namespace gl::ui {

inline constexpr const char* kLoansTitle = "Loans";
inline constexpr const char* kLendTitle = "Lend Album";

// Shows the loans until the user closes the window; each "Returned" saves
// the album and shows the list again.
void LOANSWINDOW(platform::Desktop& desktop, catalog::MainContext& ctx, std::int32_t today);
// Asks to whom the album shown is lent and saves it as lent today.
void LENDWINDOW(platform::Desktop& desktop, catalog::MainContext& ctx, std::int32_t today);
// The status bar text at start: "3 albums are overdue (out more than 60
// days)", or nothing when none is.
void showOverdueCount(catalog::MainContext& ctx, std::int32_t today);

}  // namespace gl::ui
