// The client's own ZIP reader: central directory walk, the name check that
// keeps the player's files and anything outside the stage out, raw DEFLATE
// through zlib, CRC-32; and makeDirs / removeTree.
#include "update/update.h"
#include "port_console.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <set>
#include <string>

uint32_t updCrc32(const unsigned char *p, size_t n) {
    static uint32_t table[256];
    static bool ready = [] {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        return true;
    }();
    (void)ready;
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

int makeDirs(const char *path) {
    char buf[1024];
    if (snprintf(buf, sizeof buf, "%s", path) >= (int)sizeof buf) return 0;
    for (char *p = buf + 1; *p; p++) {
        if (*p != '/' && *p != '\\') continue;
        char c = *p;
        *p = 0;
        if (mkdir(buf, 0755) != 0 && errno != EEXIST) return 0;
        *p = c;
    }
    return 1;
}

// Never follows links: a link inside the tree is removed as the link itself.
int removeTree(const char *dir) {
    struct stat st;
    if (lstat(dir, &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return unlink(dir) == 0;
    int ok = 1;
    if (DIR *d = opendir(dir)) {
        for (struct dirent *e; (e = readdir(d)) != nullptr;) {
            if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, "..")) continue;
            char sub[1200];
            if (snprintf(sub, sizeof sub, "%s/%s", dir, e->d_name) >= (int)sizeof sub) {
                ok = 0;
                continue;
            }
            ok &= removeTree(sub);
        }
        closedir(d);
    }
    return rmdir(dir) == 0 && ok;
}

namespace {

uint16_t rd16(const unsigned char *p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t rd32(const unsigned char *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24; }

void fail(char *err, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(err, UPD_ERR, fmt, ap);
    va_end(ap);
}

// 1 when the name may be staged. Names are relative paths below the stage
// made of ordinary components; the player's settings and data are never
// the release's to replace.
bool nameAllowed(const char *name) {
    if (!name[0] || name[0] == '/') return false;
    for (const char *p = name; *p; p++)
        if (*p == ':' || (unsigned char)*p < 0x20) return false;
    if (strstr(name, "..")) return false;
    // "." and empty components: "./qvmp.ini" is the player's settings too.
    for (const char *c = name;;) {
        const char *e = strchr(c, '/');
        size_t len = e ? (size_t)(e - c) : strlen(c);
        if (len == 0 || (len == 1 && c[0] == '.')) return false;
        if (!e) break;
        c = e + 1;
    }
    // The settings file, and anything under a folder of that name (which
    // would take its place), in any letter case.
    if (strcspn(name, "/") == 8 && !strncasecmp(name, "qvmp.ini", 8)) return false;
    if (!strncasecmp(name, "Data/", 5) && strcasecmp(name, "Data/shaders_base.txt") != 0) return false;
    return true;
}

// Names are matched exactly: on this system "qvmp" is another file than the game.
bool execName(const char *name) { return !strcmp(name, UPD_GAME_EXE) || !strcmp(name, UPD_INSTALLER); }

bool inflateExact(const unsigned char *src, size_t srcLen, unsigned char *dst, size_t dstLen) {
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = (Bytef *)src;
    z.avail_in = (uInt)srcLen;
    z.next_out = dst;
    z.avail_out = (uInt)dstLen;
    int rc = inflate(&z, Z_FINISH);
    bool ok = rc == Z_STREAM_END && z.total_out == dstLen;
    if (rc == Z_BUF_ERROR && z.avail_out == 0) ok = false; // more data than stated
    inflateEnd(&z);
    return ok;
}

// Writes a new regular file; an existing link is replaced, never followed.
int writeFile(const char *path, const unsigned char *data, size_t n, mode_t mode) {
    if (!makeDirs(path)) return errno ? errno : EIO;
    unlink(path);
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    size_t off = 0;
    while (off < n) {
        ssize_t w = write(fd, data + off, n - off);
        if (w <= 0) {
            int e = w < 0 ? errno : EIO;
            close(fd);
            return e;
        }
        off += (size_t)w;
    }
    if (fchmod(fd, mode) != 0 || close(fd) != 0) return errno;
    return 0;
}

} // namespace

int updUnpack(const unsigned char *zip, size_t n, const char *stage, int64_t *files, char *err) {
    *files = 0;
    if (n < 22) {
        fail(err, "the download is not a zip");
        return 0;
    }
    int64_t eocd = -1;
    for (int64_t i = (int64_t)n - 22, low = (int64_t)n - 65558 < 0 ? 0 : (int64_t)n - 65558; i >= low; i--) {
        if (rd32(zip + i) == 0x06054B50u) {
            eocd = i;
            break;
        }
    }
    if (eocd < 0) {
        fail(err, "the download is not a zip");
        return 0;
    }
    unsigned count = rd16(zip + eocd + 10);
    uint32_t dirSize = rd32(zip + eocd + 12), dirOffset = rd32(zip + eocd + 16);
    // Counts and offsets that do not fit the 16- and 32-bit fields live in a
    // ZIP64 record, which is not read: the fields would give a wrong count.
    if (count == 0xFFFF || dirSize == 0xFFFFFFFFu || dirOffset == 0xFFFFFFFFu ||
        (eocd >= 20 && rd32(zip + eocd - 20) == 0x07064B50u)) {
        fail(err, "the zip needs 64-bit counts (ZIP64)");
        return 0;
    }
    if (count == 0) {
        fail(err, "the zip has no %s", UPD_GAME_EXE);
        return 0;
    }
    // Offsets are u32 and lengths are added to them: on a 32-bit process the
    // sum wraps, so every bound is checked in 64 bits.
    uint64_t at = dirOffset;
    bool haveExe = false;
    // What the entries unpack to in all: stated sizes, bounded before each
    // entry is inflated (entries may share one stream).
    const int64_t cap = updSeams()->unpackCap ? updSeams()->unpackCap : UPD_UNPACK_CAP;
    int64_t total = 0;
    std::set<std::string> staged;
    for (unsigned k = 0; k < count; k++) {
        if (at + 46 > n || rd32(zip + at) != 0x02014B50u) {
            fail(err, "the zip is damaged");
            return 0;
        }
        const unsigned char *h = zip + at;
        unsigned flags = rd16(h + 8), method = rd16(h + 10), nameLen = rd16(h + 28);
        uint32_t crc = rd32(h + 16), csize = rd32(h + 20), size = rd32(h + 24);
        uint32_t attrs = rd32(h + 38);
        uint64_t local = rd32(h + 42);
        if (nameLen > 258 || at + 46 + nameLen > n) {
            fail(err, "the zip is damaged");
            return 0;
        }
        char name[260];
        memcpy(name, h + 46, nameLen);
        name[nameLen] = 0;
        at += 46ull + nameLen + rd16(h + 30) + rd16(h + 32);
        if (memchr(name, 0, nameLen) != nullptr) { // an embedded NUL would hide the rest of the name
            portConLogf("qv: update: skipped %s (not the game's to replace)\n", name);
            continue;
        }
        if (nameLen && (name[nameLen - 1] == '/' || name[nameLen - 1] == '\\')) continue;
        for (char *p = name; *p; p++)
            if (*p == '\\') *p = '/';
        if (!nameAllowed(name)) {
            portConLogf("qv: update: skipped %s (not the game's to replace)\n", name);
            continue;
        }
        if (flags & 1) {
            fail(err, "the zip is encrypted");
            return 0;
        }
        if (method != 0 && method != 8) {
            fail(err, "the zip uses an unknown packing (%u)", method);
            return 0;
        }
        if (local + 30 > n || rd32(zip + local) != 0x04034B50u) {
            fail(err, "the zip is damaged");
            return 0;
        }
        uint64_t data = local + 30 + rd16(zip + local + 26) + rd16(zip + local + 28);
        if (data + csize > n) {
            fail(err, "the zip is damaged");
            return 0;
        }
        if (method == 0 && csize != size) {
            fail(err, "the zip is damaged");
            return 0;
        }
        // Deflate packs at most 1032 to 1: a larger stated size is a damaged
        // or hostile header, refused before its buffer is asked for.
        if (method == 8 && (uint64_t)size > (uint64_t)csize * 1032 + 1024) {
            fail(err, "%s would not unpack", name);
            return 0;
        }
        if (total + (int64_t)size > cap) {
            fail(err, "the zip would unpack to more than %lld MiB", (long long)(cap >> 20));
            return 0;
        }
        total += size;
        // A second entry of one name would silently replace the first.
        if (!staged.insert(name).second) {
            fail(err, "the zip holds %s twice", name);
            return 0;
        }
        unsigned char *buf = (unsigned char *)malloc(size ? size : 1);
        if (!buf) {
            fail(err, "out of memory");
            return 0;
        }
        if (method == 8) {
            if (!inflateExact(zip + data, csize, buf, size)) {
                free(buf);
                fail(err, "%s would not unpack", name);
                return 0;
            }
        } else {
            memcpy(buf, zip + data, size);
        }
        if (updCrc32(buf, size) != crc) {
            free(buf);
            fail(err, "%s is damaged (CRC)", name);
            return 0;
        }
        char path[1200];
        snprintf(path, sizeof path, "%s/%s", stage, name);
        // The swapped-in game must be able to start: its programs and any
        // entry stored with a Unix execute bit keep 0755.
        bool exec = execName(name) || ((attrs >> 16) & 0111);
        int e = writeFile(path, buf, size, exec ? 0755 : 0644);
        free(buf);
        if (e) {
            char cause[32];
            fail(err, "can't write %s (%s)", path, updCause(e, cause, sizeof cause));
            return 0;
        }
        if (!strcmp(name, UPD_GAME_EXE)) haveExe = true;
        *files += 1;
        updSetProgress(count, *files);
        if (updCancelled()) {
            fail(err, "stopped");
            return 0;
        }
    }
    // Entries the count leaves out would never be checked or staged.
    if (at != (uint64_t)dirOffset + dirSize) {
        fail(err, "the zip's entry count (%u) disagrees with its directory", count);
        return 0;
    }
    if (!haveExe) {
        fail(err, "the zip has no %s", UPD_GAME_EXE);
        return 0;
    }
    return 1;
}
