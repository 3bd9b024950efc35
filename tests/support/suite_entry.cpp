/*
 * Hands the program's arguments to suite::run and returns its status.
 */
#include "SuiteMain.h"

int main(int argc, char* argv[]) { return suite::run(argc, argv); }
