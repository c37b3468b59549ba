// The view record (minimal: the picture size).
#include "viewport.h"

static int s_ViX = 320;
static int s_ViY = 240;

void viSetXY(int x, int y) {
    s_ViX = x;
    s_ViY = y;
}
int viGetX(void) { return s_ViX; }
int viGetY(void) { return s_ViY; }
