// The stage loop.
#pragma once

void bossEntry(void);
