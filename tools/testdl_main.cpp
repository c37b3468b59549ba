// qv_testdl <scene> <file>: writes a named test scene (a display list and
// its data, addressed through segment 1) in native words.
#include "testdl.h"

#include <stdio.h>

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: qv_testdl <scene> <file>   (scenes: basic, badop, overflow, shaded)\n");
        return 2;
    }
    std::vector<uint8_t> bytes = testdl::buildScene(argv[1]);
    if (bytes.empty()) {
        fprintf(stderr, "qv_testdl: no scene named \"%s\"\n", argv[1]);
        return 2;
    }
    FILE *f = fopen(argv[2], "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
        fprintf(stderr, "qv_testdl: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
