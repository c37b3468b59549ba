// A small test game for the installer's and the update client's tests: it
// writes what it was started with (working folder, arguments, environment,
// open descriptors) to qv_update_stub.txt in its working folder, written
// beside it and renamed, so a test that waits for the file never reads half.
// Like the game at its first frame, it then tells a waiting installer that it
// runs: the handshake line appended to the update marker, when there is one.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

extern char **environ;

int main(int argc, char **argv) {
    std::string out;
    char cwd[4096];
    out += "cwd ";
    out += getcwd(cwd, sizeof cwd) ? cwd : "?";
    out += "\n";
    for (int i = 0; i < argc; i++) out += "arg " + std::string(argv[i]) + "\n";
    for (char **e = environ; *e; e++) out += "env " + std::string(*e) + "\n";
    if (DIR *d = opendir("/proc/self/fd")) {
        int self = dirfd(d);
        for (struct dirent *e; (e = readdir(d)) != nullptr;) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9' || atoi(e->d_name) == self) continue;
            out += "fd " + std::string(e->d_name) + "\n";
        }
        closedir(d);
    }
    FILE *f = fopen("qv_update_stub.tmp", "w");
    if (!f) return 1;
    fwrite(out.data(), 1, out.size(), f);
    if (fclose(f) != 0) return 1;
    if (rename("qv_update_stub.tmp", "qv_update_stub.txt") != 0) return 1;
    if (FILE *m = fopen("Data/Updates/updated-from.txt", "r+")) {
        fseek(m, 0, SEEK_END);
        fputs("started\n", m);
        fclose(m);
    }
    return 0;
}
