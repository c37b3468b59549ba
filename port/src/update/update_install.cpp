// The install worker: download while hashing, keep the archive only when its
// SHA-256 equals the published one, unpack it into the stage.
#include "update/update.h"
#include "port_console.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DownCtx {
    FILE *file;
    EVP_MD_CTX *hash;
    // size only feeds the progress display; cap is what bounds done.
    int64_t done, size, cap;
    // This and writeErr carry the sink's reason to the worker, as httpGet itself would only say
    // "stopped".
    int tooBig;
    int writeErr; // why a piece could not be written
};

// Reads a whole file of at most cap bytes; null when it cannot.
unsigned char *readAll(const char *path, int64_t cap, size_t *n) {
    FILE *f = fopen(path, "rb");
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || st.st_size > cap) {
        fclose(f);
        return nullptr;
    }
    size_t len = (size_t)st.st_size;
    // malloc(0) may return null, which would make an empty file look like a failure.
    unsigned char *p = (unsigned char *)malloc(len ? len : 1);
    if (p && fread(p, 1, len, f) != len) {
        free(p);
        p = nullptr;
    }
    fclose(f);
    *n = len;
    return p;
}

} // namespace

static int downSink(void *ctx, const char *data, size_t len) {
    DownCtx *d = (DownCtx *)ctx;
    if (updCancelled()) return 0;
    // Tested before writing, so the file never grows past cap: with 90 done and a cap of 100, 10
    // more bytes pass and 11 don't.
    if (d->done + (int64_t)len > d->cap) {
        d->tooBig = 1;
        return 0;
    }
    if (fwrite(data, 1, len, d->file) != len) {
        // Zero means no write error to the worker, so a failure that left errno at 0 is stored as
        // EIO.
        d->writeErr = errno ? errno : EIO;
        return 0;
    }
    if (EVP_DigestUpdate(d->hash, data, len) != 1) return 0;
    d->done += (int64_t)len;
    updSetProgress(d->size, d->done);
    return 1;
}

void updInstallWorker(void) {
    char url[512], sha[65], tag[32];
    int64_t size = 0;
    updTakeAsset(url, sha, tag, &size);
    // A SHA-256 is 32 bytes, so 64 hex digits. Without them the run stops before any download.
    if (strlen(sha) != 64) {
        updSetError(PORT_UPD_FAILED, "GitHub published no SHA-256 for %s, so it can't be checked", tag);
        return;
    }
    char dir[1100], zip[1200], part[1210], stage[1200];
    // The path is joined without a separator, so updGameDir() has to end in one.
    snprintf(dir, sizeof dir, "%sData/Updates/", updGameDir());
    snprintf(zip, sizeof zip, "%s%s.zip", dir, tag);
    snprintf(part, sizeof part, "%s.part", zip);
    snprintf(stage, sizeof stage, "%s%s", dir, tag);
    makeDirs(dir);
    DownCtx d = {};
    // O_EXCL below refuses an existing name, so a leftover from an earlier run must go first.
    unlink(part);
    int fd = open(part, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 || !(d.file = fdopen(fd, "wb"))) {
        // Saved at once, because close may change errno.
        int e = errno;
        if (fd >= 0) close(fd);
        char cause[32];
        updSetError(PORT_UPD_FAILED, "can't write %s (%s)", part, updCause(e, cause, sizeof cause));
        return;
    }
    d.hash = EVP_MD_CTX_new();
    if (!d.hash || EVP_DigestInit_ex(d.hash, EVP_sha256(), nullptr) != 1) {
        fclose(d.file);
        unlink(part);
        EVP_MD_CTX_free(d.hash);
        updSetError(PORT_UPD_FAILED, "this system has no SHA-256 here");
        return;
    }
    d.size = size;
    d.cap = updSeams()->downloadCap ? updSeams()->downloadCap : UPD_DOWNLOAD_CAP;
    portConLogf("qv: update: downloading %s (%lld bytes)\n", url, (long long)size);
    char err[UPD_ERR];
    int ok = httpGet(url, 0, downSink, &d, err);
    // fclose writes out what is still buffered, so a full disk may show up only here.
    int closeErr = fclose(d.file) != 0 ? errno : 0;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned mdLen = 0;
    EVP_DigestFinal_ex(d.hash, md, &mdLen);
    EVP_MD_CTX_free(d.hash);
    if (!ok) {
        unlink(part);
        // Asked first, because a cancel also arrives as a failed download and should not be shown
        // as an error.
        if (updCancelled()) {
            portConLogf("qv: update: download stopped by the player\n");
            updSetState(PORT_UPD_AVAILABLE);
        } else if (d.tooBig) {
            updSetError(PORT_UPD_FAILED, "the download is far too big");
        } else if (d.writeErr) {
            char cause[32];
            updSetError(PORT_UPD_FAILED, "download failed: can't write %s (%s)", part,
                        updCause(d.writeErr, cause, sizeof cause));
        } else {
            updSetError(PORT_UPD_FAILED, "download failed: %s", err);
        }
        return;
    }
    if (closeErr) {
        unlink(part);
        char cause[32];
        updSetError(PORT_UPD_FAILED, "can't write %s (%s)", part, updCause(closeErr, cause, sizeof cause));
        return;
    }
    updSetState(PORT_UPD_VERIFYING);
    char hex[65];
    // Each pair's closing zero is overwritten by the next pair; the last one lands in hex[64]. A
    // byte of 10 gives "0a".
    for (unsigned i = 0; i < 32; i++) snprintf(hex + 2 * i, 3, "%02x", md[i]);
    // The comparison is case-sensitive, so the published digest must be in lowercase.
    if (strcmp(hex, sha) != 0) {
        unlink(part);
        portConLogf("qv: update: SHA-256 %s, GitHub says %s\n", hex, sha);
        updSetError(PORT_UPD_FAILED, "the download doesn't match GitHub's SHA-256 - not installed");
        return;
    }
    unlink(zip);
    // The .zip name is given only after the digest matched; until then the data stays under .part.
    if (rename(part, zip) != 0) {
        int e = errno;
        unlink(part);
        char cause[32];
        updSetError(PORT_UPD_FAILED, "can't write %s (%s)", zip, updCause(e, cause, sizeof cause));
        return;
    }
    portConLogf("qv: update: SHA-256 checks out (%s)\n", hex);
    updSetState(PORT_UPD_EXTRACTING);
    updSetProgress(0, 0);
    // Files left from an earlier unpacking would otherwise mix with this release.
    removeTree(stage);
    char stageDir[1210];
    // makeDirs creates only folders followed by a slash, so without this one the stage itself
    // would be missing.
    snprintf(stageDir, sizeof stageDir, "%s/", stage);
    makeDirs(stageDir);
    size_t n = 0;
    unsigned char *buf = readAll(zip, UPD_DOWNLOAD_CAP, &n);
    if (!buf) {
        removeTree(stage);
        unlink(zip);
        updSetError(PORT_UPD_FAILED, "can't read %s back", zip);
        return;
    }
    int64_t files = 0;
    // On failure updUnpack leaves its reason in err, reused here from the download.
    if (!updUnpack(buf, n, stage, &files, err)) {
        free(buf);
        // A refused archive goes with its staging: nothing would ever use it.
        removeTree(stage);
        unlink(zip);
        if (updCancelled()) {
            updSetState(PORT_UPD_AVAILABLE);
        } else {
            updSetError(PORT_UPD_FAILED, "%s", err);
        }
        return;
    }
    free(buf);
    portConLogf("qv: update: %lld file(s) unpacked into %s\n", (long long)files, stage);
    unlink(zip);
    // Set last, when the stage is complete and the archive has been removed.
    updSetState(PORT_UPD_READY);
    portConLogf("qv: update: %s is staged; the swap needs a restart\n", tag);
}
