// The view record: picture size and the per-player viewports.
#pragma once

void viSetXY(int x, int y);
int viGetX(void);
int viGetY(void);
