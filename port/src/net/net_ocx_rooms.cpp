// The texts of the online board: the room version that keeps builds apart,
// the meta text a hosted room carries, and the reader of the room list the
// library hands over. The list comes from outside: the reader never reads
// past the length it is given, skips what it does not know whole (nesting
// without recursion) and reads numbers saturating.
#include "net/net_ocx.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

void netOcxRoomVersion(const char *build, char *out, s32 cap) {
    u32 h = 2166136261u;
    for (const char *p = build ? build : ""; *p; p++)
        h = (h ^ (u8)*p) * 16777619u;
    snprintf(out, (size_t)cap, "qvmp-%08x", h);
}

void netOcxHostMeta(const char *mode, u32 lanKey, char *out, s32 cap) {
    char clean[40];
    s32 n = 0;
    for (const char *p = mode ? mode : ""; *p && n < 30; p++) {
        const u8 c = (u8)*p;
        if (c < 0x20 || c == 0x7F) continue;
        if (c == '"' || c == '\\') clean[n++] = '\\';
        clean[n++] = (char)c;
    }
    clean[n] = '\0';
    snprintf(out, (size_t)cap, "{\"mode\":\"%s\",\"level\":\"\",\"lan\":\"%08x\"}", clean, lanKey);
}

namespace {

struct Cursor {
    const char *p;
    const char *end;
};

bool atEnd(const Cursor &c) { return c.p >= c.end; }

void skipSpace(Cursor &c) {
    while (!atEnd(c) && (*c.p == ' ' || *c.p == '\t' || *c.p == '\n' || *c.p == '\r'))
        c.p++;
}

// A string at the cursor (which is on its opening quote), into out (cap
// bytes, cut); false when it has no closing quote.
bool readString(Cursor &c, char *out, s32 cap) {
    s32 n = 0;
    c.p++; // the opening quote
    while (!atEnd(c)) {
        char ch = *c.p++;
        if (ch == '"') {
            if (out) out[n] = '\0';
            return true;
        }
        if (ch == '\\') {
            if (atEnd(c)) break;
            const char e = *c.p++;
            if (e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
                ch = ' ';
            } else if (e == 'u') {
                ch = '?';
                for (int i = 0; i < 4 && !atEnd(c); i++)
                    c.p++;
            } else {
                ch = e;
            }
        }
        if (out && n < cap - 1) out[n++] = ch;
    }
    if (out) out[n] = '\0';
    return false;
}

// Skips one value of any kind whole; false when the text ends inside it.
bool skipValue(Cursor &c) {
    if (atEnd(c)) return false;
    if (*c.p == '"') return readString(c, nullptr, 0);
    if (*c.p == '{' || *c.p == '[') {
        s32 depth = 0;
        while (!atEnd(c)) {
            const char ch = *c.p;
            if (ch == '"') {
                if (!readString(c, nullptr, 0)) return false;
                continue;
            }
            c.p++;
            if (ch == '{' || ch == '[') depth++;
            else if ((ch == '}' || ch == ']') && --depth == 0) return true;
        }
        return false;
    }
    // A number or a literal: up to the next separator.
    while (!atEnd(c) && *c.p != ',' && *c.p != '}' && *c.p != ']' && *c.p != ' ' && *c.p != '\t' &&
           *c.p != '\n' && *c.p != '\r')
        c.p++;
    return true;
}

bool isNumberStart(const Cursor &c) { return !atEnd(c) && (*c.p == '-' || (*c.p >= '0' && *c.p <= '9')); }

// A decimal integer, saturating at the limits of s32; the rest of the
// number (fraction, exponent) is skipped.
s32 readInt(Cursor &c) {
    bool neg = false;
    if (*c.p == '-') {
        neg = true;
        c.p++;
    }
    long long v = 0;
    while (!atEnd(c) && *c.p >= '0' && *c.p <= '9') {
        if (v <= INT_MAX) v = v * 10 + (*c.p - '0');
        c.p++;
    }
    skipValue(c);
    if (neg) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (s32)v;
}

u32 parseHex(const char *s) {
    u32 v = 0;
    for (int i = 0; i < 8 && s[i]; i++) {
        const char ch = s[i];
        u32 d;
        if (ch >= '0' && ch <= '9') d = (u32)(ch - '0');
        else if (ch >= 'a' && ch <= 'f') d = (u32)(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F') d = (u32)(ch - 'A' + 10);
        else break;
        v = v << 4 | d;
    }
    return v;
}

struct Room {
    char id[48];
    char name[32];
    char version[40];
    s32 players;
    s32 capacity;
    u32 key;
};

// The members of an object at the cursor (on its '{'); each member's value
// goes to onMember, which must consume it. False when the object does not
// end with '}'.
template <typename F> bool readObject(Cursor &c, F onMember) {
    c.p++; // '{'
    skipSpace(c);
    if (!atEnd(c) && *c.p == '}') {
        c.p++;
        return true;
    }
    while (!atEnd(c)) {
        if (*c.p != '"') return false;
        char key[16];
        if (!readString(c, key, sizeof key)) return false;
        skipSpace(c);
        if (atEnd(c) || *c.p != ':') return false;
        c.p++;
        skipSpace(c);
        if (!onMember(key)) return false;
        skipSpace(c);
        if (atEnd(c)) return false;
        if (*c.p == '}') {
            c.p++;
            return true;
        }
        if (*c.p != ',') return false;
        c.p++;
        skipSpace(c);
    }
    return false;
}

bool readRoom(Cursor &c, Room &room) {
    memset(&room, 0, sizeof room);
    return readObject(c, [&](const char *key) {
        const bool str = !atEnd(c) && *c.p == '"';
        if (str && strcmp(key, "id") == 0) return readString(c, room.id, sizeof room.id);
        if (str && strcmp(key, "name") == 0) return readString(c, room.name, sizeof room.name);
        if (str && strcmp(key, "version") == 0) return readString(c, room.version, sizeof room.version);
        if (isNumberStart(c) && strcmp(key, "players") == 0) {
            room.players = readInt(c);
            return true;
        }
        if (isNumberStart(c) && strcmp(key, "capacity") == 0) {
            room.capacity = readInt(c);
            return true;
        }
        if (!atEnd(c) && *c.p == '{' && strcmp(key, "meta") == 0) {
            return readObject(c, [&](const char *metaKey) {
                if (!atEnd(c) && *c.p == '"' && strcmp(metaKey, "lan") == 0) {
                    char hex[16];
                    if (!readString(c, hex, sizeof hex)) return false;
                    room.key = parseHex(hex);
                    return true;
                }
                return skipValue(c);
            });
        }
        return skipValue(c);
    });
}

// Names reach the menus and the log: printable ASCII only.
void copyPrintable(char *dst, s32 cap, const char *src) {
    s32 n = 0;
    for (const char *p = src; *p && n < cap - 1; p++)
        if (*p >= ' ' && *p <= '~') dst[n++] = *p;
    dst[n] = '\0';
}

const char *findText(const char *p, const char *end, const char *what) {
    const size_t n = strlen(what);
    for (; p + n <= end; p++)
        if (memcmp(p, what, n) == 0) return p;
    return nullptr;
}

} // namespace

s32 netOcxParseRooms(const char *text, s32 len, const char *roomVersion, NetLobbyEntry *rows, u32 *keys, s32 cap) {
    if (!text || len <= 0 || cap <= 0) return 0;
    Cursor c{text, text + len};
    const char *items = findText(c.p, c.end, "\"items\"");
    if (!items) return 0;
    c.p = items + 7;
    while (!atEnd(c) && *c.p != '[')
        c.p++;
    if (atEnd(c)) return 0;
    c.p++;
    s32 kept = 0;
    for (;;) {
        skipSpace(c);
        if (atEnd(c) || *c.p != '{') break;
        Room room;
        if (!readRoom(c, room)) break;
        if (room.id[0] && strcmp(room.version, roomVersion) == 0 && kept < cap) {
            NetLobbyEntry &e = rows[kept];
            memset(&e, 0, sizeof e);
            snprintf(e.id, sizeof e.id, "ocx:%s", room.id);
            copyPrintable(e.name, sizeof e.name, room.name);
            snprintf(e.host, sizeof e.host, "online");
            e.players = room.players;
            e.max = room.capacity;
            keys[kept] = room.key;
            kept++;
        }
        skipSpace(c);
        if (atEnd(c) || *c.p != ',') break;
        c.p++;
    }
    return kept;
}
