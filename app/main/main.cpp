/*
 * Hands the arguments to runProgram and exits with its status.
 */
#include "app/entry.h"

int main(int argc, char** argv) { return gl::app::runProgram(argc, argv); }
