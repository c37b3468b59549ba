// qv_testcart: writes the test cartridge, or one of its variants for tests.
//   qv_testcart [--variant NAME] OUT    write the image (default: z64)
//   qv_testcart --list                  name the variants
#include "testcart.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

static int tcUsage(void) {
    fprintf(stderr, "usage: qv_testcart [--variant NAME] OUT\n       qv_testcart --list\n");
    return 2;
}

// Written to a temporary file beside the target and renamed over it, so a
// build that stops half-way never leaves a short image behind.
static bool tcWriteFile(const char *path, const TcBytes &bytes) {
    std::string tmp = std::string(path) + ".tmp";
    FILE *f = fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = fclose(f) == 0 && ok;
    if (ok) ok = rename(tmp.c_str(), path) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

int main(int argc, char **argv) {
    const char *variant = "z64";
    const char *out = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--list") == 0) {
            for (int v = 0; v < tcVariantCount(); v++) printf("%-16s %s\n", tcVariantName(v), tcVariantHelp(v));
            return 0;
        } else if (strcmp(argv[i], "--variant") == 0 && i + 1 < argc) {
            variant = argv[++i];
        } else if (strncmp(argv[i], "--variant=", 10) == 0) {
            variant = argv[i] + 10;
        } else if (argv[i][0] == '-' || out) {
            return tcUsage();
        } else {
            out = argv[i];
        }
    }
    if (!out) return tcUsage();
    TcBytes image;
    std::string err;
    if (!tcBuildVariant(variant, image, err)) {
        fprintf(stderr, "qv_testcart: %s\n", err.c_str());
        return 2;
    }
    if (!tcWriteFile(out, image)) {
        fprintf(stderr, "qv_testcart: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
