// ROM image search and checks. The loader is not written yet: without it no
// image is usable, which ends the start as a missing image does.
#include "romdata.h"
#include "port_console.h"

#include <stdio.h>
#include <stdlib.h>

void romdataInit(int, char **) {
    portConLogf("qv: romdata: no ROM image loader in this build - start-up ends here\n");
    fflush(nullptr);
    exit(3);
}

void portAnimDataInit(void) {}
