// QVMP-Updater's entry: the run with no seams (see updater.h).
#include "updater.h"

int main(int argc, char **argv) { return updaterRun(argc, argv, nullptr); }
