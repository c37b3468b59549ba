// The release check's pure parts: version texts, the choice of the newest
// acceptable release from a list, and the notes cleaning.
#include "update/update.h"

#include <gtest/gtest.h>
#include <limits.h>

#include <string>

namespace {

// Builds one release as JSON. The extra text is pasted in raw after the default fields, so it must
// start with a comma, and it may repeat a key such as body. An unrelated archive always comes
// first in the assets, so the picker has to look past it; with asset false it is the only one.
std::string rel(const std::string &tag, const std::string &extra = "", bool asset = true,
                const std::string &digest = std::string("sha256:") + std::string(64, 'a')) {
    std::string s = "{\"tag_name\":\"" + tag + "\",\"published_at\":\"2026-11-02T10:00:00Z\",\"body\":\"notes of " + tag + "\"";
    s += extra;
    s += ",\"assets\":[{\"name\":\"other.zip\",\"browser_download_url\":\"https://x/other\"}";
    if (asset)
        s += ",{\"name\":\"KeldarothMP-Linux-i686.ZIP\",\"size\":1234,\"digest\":\"" + digest +
             "\",\"browser_download_url\":\"https://h/" + tag + ".zip\"}";
    s += "]}";
    return s;
}

// found is 1 for a chosen release, 0 when none qualifies and -1 when the text is not a list.
struct Pick {
    int found;
    Release r;
};
Pick pick(const std::string &body, int alpha) {
    // Zeroed first, so the fields are defined even when nothing is picked.
    Pick p{};
    p.found = updPickRelease(body.c_str(), alpha, &p.r);
    return p;
}

} // namespace

// A final version is expected to report INT_MAX as its rc, which places it above every candidate
// of the same numbers. The refused texts include 2147483648, one past INT_MAX, and 4294967296,
// which would wrap to 0 in 32 bits.
TEST(UpdateCheck, VersionTexts) {
    struct {
        const char *text;
        int ok, major, minor, patch, rc;
    } cases[] = {
        {"v1.2.3", 1, 1, 2, 3, INT_MAX},
        {"v1.4.0-rc3", 1, 1, 4, 0, 3},
        {"v2147483647.0.0", 1, INT_MAX, 0, 0, INT_MAX},
        {"v1.2.3/../x", 0, 0, 0, 0, 0},  {"v1.2.3/../../x", 0, 0, 0, 0, 0}, {"v1.2.3 ", 0, 0, 0, 0, 0}, {"v+1.2.3", 0, 0, 0, 0, 0},
        {"v 1.2.3", 0, 0, 0, 0, 0},      {"v4294967296.0.0", 0, 0, 0, 0, 0}, {"v2147483648.0.0", 0, 0, 0, 0, 0},
        {"v1.2.3-rc-1", 0, 0, 0, 0, 0},  {"v1.2.3-rc", 0, 0, 0, 0, 0},       {"v1.4.0-beta", 0, 0, 0, 0, 0}, {"1.2.3", 0, 0, 0, 0, 0},
        {"v1.2", 0, 0, 0, 0, 0},         {"v1.2.3-rc1x", 0, 0, 0, 0, 0},     {"", 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        Ver v = parseVer(c.text);
        EXPECT_EQ(v.ok, c.ok) << c.text;
        // The numbers are compared only for accepted texts; for refused ones only ok matters.
        if (c.ok) {
            EXPECT_EQ(v.major, c.major) << c.text;
            EXPECT_EQ(v.minor, c.minor) << c.text;
            EXPECT_EQ(v.patch, c.patch) << c.text;
            EXPECT_EQ(v.rc, c.rc) << c.text;
        }
    }
}

// Each row gives a list, the alpha setting, the expected result and the winning tag. With alpha 1
// release candidates and prereleases compete; with 0 they are passed over. The cut list breaks off
// 40 characters into its second release, inside the date and after a complete tag, yet that
// unfinished release must not win over v1.1.5.
TEST(UpdateCheck, SelectionTable) {
    std::string sha = std::string(64, 'a');
    struct {
        const char *what;
        std::string body;
        int alpha;
        int found;
        const char *tag;
    } cases[] = {
        {"final above rc3 above rc2", "[" + rel("v1.4.0-rc2") + "," + rel("v1.4.0") + "," + rel("v1.4.0-rc3") + "]", 1, 1, "v1.4.0"},
        {"rc3 above rc2", "[" + rel("v1.4.0-rc2") + "," + rel("v1.4.0-rc3") + "]", 1, 1, "v1.4.0-rc3"},
        {"stable ignores rcs", "[" + rel("v1.4.0-rc3") + "," + rel("v1.3.0") + "]", 0, 1, "v1.3.0"},
        {"stable ignores a final marked prerelease", "[" + rel("v1.5.0", ",\"prerelease\":true") + "," + rel("v1.3.0") + "]", 0, 1, "v1.3.0"},
        {"alpha takes it", "[" + rel("v1.5.0", ",\"prerelease\":true") + "," + rel("v1.3.0") + "]", 1, 1, "v1.5.0"},
        {"draft never", "[" + rel("v9.0.0", ",\"draft\":true") + "," + rel("v1.2.0") + "]", 1, 1, "v1.2.0"},
        {"no archive, no candidate", "[" + rel("v9.0.0", "", false) + "," + rel("v1.2.0") + "]", 0, 1, "v1.2.0"},
        {"hostile tags", "[" + rel("v1.2.3/../x") + "," + rel("v1.2.3 ") + "," + rel("v+1.2.3") + "," + rel("v4294967296.0.0") + "," + rel("v1.2.3-rc-1") + "]", 1, 0, ""},
        {"equal versions keep the earlier", "[" + rel("v1.2.0", ",\"body\":\"first\"") + "," + rel("v1.2.0", ",\"body\":\"second\"") + "]", 0, 1, "v1.2.0"},
        {"a cut list keeps what was read", "[" + rel("v1.1.5") + "," + rel("v1.6.0").substr(0, 40), 0, 1, "v1.1.5"},
        {"deep nesting is a scan error, not a crash", "[" + rel("v1.0.1") + ",{\"x\":" + std::string(100000, '[') + "]", 0, 1, "v1.0.1"},
        {"not an array", "{\"message\":\"Not Found\"}", 0, -1, ""},
        {"empty list", "  []", 0, 0, ""},
    };
    for (const auto &c : cases) {
        Pick p = pick(c.body, c.alpha);
        EXPECT_EQ(p.found, c.found) << c.what;
        // The tag means something only when a release was chosen.
        if (c.found == 1) {
            EXPECT_STREQ(p.r.tag, c.tag) << c.what;
        }
    }
    // Both tags read v1.2.0, so the table cannot tell which one won; the notes can. They also show
    // that a repeated body key replaces the earlier value.
    Pick first = pick("[" + rel("v1.2.0", ",\"body\":\"first\"") + "," + rel("v1.2.0", ",\"body\":\"second\"") + "]", 0);
    EXPECT_STREQ(first.r.notes, "first"); // the earlier of equal versions was kept
}

TEST(UpdateCheck, DigestsAndFields) {
    // Upper-case hex must come out in lower case.
    std::string upper = "sha256:" + std::string(64, 'A');
    Pick p = pick("[" + rel("v1.2.0", "", true, upper) + "]", 0);
    ASSERT_EQ(p.found, 1);
    EXPECT_EQ(std::string(p.r.sha), std::string(64, 'a'));
    // Only the day is kept from the full timestamp.
    EXPECT_STREQ(p.r.date, "2026-11-02");
    EXPECT_STREQ(p.r.url, "https://h/v1.2.0.zip");
    EXPECT_EQ(p.r.size, 1234);
    // A 63-character digest is no digest; the release is still offered.
    Pick short63 = pick("[" + rel("v1.2.0", "", true, "sha256:" + std::string(63, 'b')) + "]", 0);
    ASSERT_EQ(short63.found, 1);
    EXPECT_STREQ(short63.r.sha, "");
    // The length is right here, so it is the prefix alone that rules the digest out.
    Pick md5 = pick("[" + rel("v1.2.0", "", true, "md5:" + std::string(64, 'b')) + "]", 0);
    EXPECT_STREQ(md5.r.sha, "");
    // Escapes in strings, unknown keys of every kind skipped.
    Pick esc = pick("[{\"x\":{\"a\":[1,{\"b\":\"]}\"}]},\"n\":null,\"tag_name\":\"v\\u0031.0.0\",\"body\":\"a\\tb\\u00e9\\\"\","
                    "\"assets\":[{\"name\":\"KeldarothMP-linux-i686.zip\",\"browser_download_url\":\"https://h/a\"}]}]",
                    0);
    ASSERT_EQ(esc.found, 1);
    EXPECT_STREQ(esc.r.tag, "v1.0.0");
    EXPECT_STREQ(esc.r.notes, "a b?\"");
}

TEST(UpdateCheck, NotesCleaning) {
    char out[1024];
    // The marks # and * go but the space after each stays; carriage returns are dropped, and
    // several empty lines shrink to one.
    updCleanNotes("## Fixes\r\n\r\n\r\n* one", out, sizeof out);
    EXPECT_STREQ(out, " Fixes\n\n one");
    // A line holding only # becomes empty and merges with its neighbours; blank lines at the end
    // vanish.
    updCleanNotes("a\n\n#\n\n\nb\n \n\n", out, sizeof out);
    EXPECT_STREQ(out, "a\n\nb");
    std::string big(3000, 'x');
    updCleanNotes(big.c_str(), out, sizeof out);
    // Long notes are cut to the buffer, leaving one byte of the 1024 for the terminator.
    EXPECT_EQ(strlen(out), 1023u);
}
