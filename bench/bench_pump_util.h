// What the pump benchmarks share: a scheduler client whose queue takes the
// pump's retraces, and quiet standard output while a measurement runs.
#pragma once

#include "scheduler.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#define BENCH_CLIENT_SLOTS 8

// One client on a fresh queue; the loop takes the retrace after each pump.
inline OSMesgQueue *benchPumpClient(void) {
    static OSMesg buf[BENCH_CLIENT_SLOTS];
    static OSMesgQueue q;
    static OSScClient client[3];
    os_scheduler.clientList = nullptr;
    osCreateMesgQueue(&q, buf, BENCH_CLIENT_SLOTS);
    osScAddClient(&os_scheduler, &client, &q, nullptr);
    return &q;
}

// Keeps the pump's status lines out of the report: standard output goes to
// /dev/null for the object's life.
struct QuietStdout {
    int saved;
    QuietStdout() {
        fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout() {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};
