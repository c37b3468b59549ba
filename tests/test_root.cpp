#include "test_root.h"

#include "port_paths.h"
#include "settings/settings_internal.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

const char kRootVar[] = "QVTEST_ROOT";
std::string sRoot;  // with its trailing separator
std::string sOwned; // the folder this process made, removed at its exit

bool isFolder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folders of test programs that did not end normally (the watchdog, a
// signal, a run's time limit): their process is gone.
void removeLeftFolders(const std::string &parent) {
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator(parent, ec)) {
        const std::string name = e.path().filename().string();
        char *end = nullptr;
        const long pid = strtol(name.c_str(), &end, 10);
        if (pid <= 0 || !end || *end != '-') continue;
        if (kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code rm;
        std::filesystem::remove_all(e.path(), rm);
    }
}

// A folder <parent>/<pid>-XXXXXX; "" when it cannot be made. Another test
// program ending just then may remove the emptied parent between the two
// steps: the parent is made again then.
std::string makeFolder(const std::string &parent) {
    removeLeftFolders(parent);
    for (int attempt = 0; attempt < 3; attempt++) {
        if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) return "";
        std::string tmpl = parent + "/" + std::to_string(getpid()) + "-XXXXXX";
        if (mkdtemp(tmpl.data())) return tmpl;
        if (errno != ENOENT) return "";
    }
    return "";
}

void removeOwnFolder(void) {
    if (sOwned.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(sOwned, ec);
    // The parent goes too once the last test program is done with it.
    rmdir(std::filesystem::path(sOwned).parent_path().c_str());
}

[[maybe_unused]] const bool sRootChosen = [] {
    // A child takes its parent's folder.
    const char *parent = getenv(kRootVar);
    std::string folder = parent && parent[0] && isFolder(parent) ? parent : "";
    if (folder.empty()) {
        folder = makeFolder(std::string(QV_BUILD_DIR) + "/testroots");
        if (folder.empty()) folder = makeFolder("/tmp/qvmp-testroots");
        if (folder.empty()) {
            fprintf(stderr, "tests: no private program folder (%s) - the current folder serves\n", strerror(errno));
            return false;
        }
        sOwned = folder;
        setenv(kRootVar, folder.c_str(), 1);
        atexit(removeOwnFolder);
    }
    sRoot = folder + "/";
    testRootReset();
    return true;
}();

} // namespace

const char *testRootDir(void) { return sRoot.c_str(); }

void testRootReset(void) {
    portRootTestSet(sRoot.c_str());
    videoIniTestSetPath(nullptr);
}
