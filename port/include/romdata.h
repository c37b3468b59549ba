// The ROM image: finding, checking and indexing the player's cartridge image.
#pragma once

// Finds, checks and loads the ROM image named by the command line, the
// environment, the settings file or the Data folder; without a usable image
// it reports the problem and exits with code 3.
void romdataInit(int argc, char **argv);
// Converts the animation tables of the ROM's animation segment once.
void portAnimDataInit(void);
