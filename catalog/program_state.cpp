/*
 * Starts the shared state with cleared record buffers and texts, and with CURRENTRECORD equal to
 * the cleared MOV.
 */
#include "catalog/program_state.h"

namespace gl::catalog {

ProgramState::ProgramState() {
    MOV.clear();
    CHG.clear();
    MOV.copyTo(CURRENTRECORD);
    for (auto* text : {&SHELFWRIGHTFILE, &CHANGEFILE, &CURRENTSORTKEY, &NEWSORTKEY}) text->clear();
    CURRENTTEXT.clear();
    FINDSTRING.clear();
    TITLESTRING.set("'GrooveLedger'");
}

}  // namespace gl::catalog
