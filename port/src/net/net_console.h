// The netplay console: subcommands of the in-game console's `net` command.
#pragma once

// word: the word after `net`; rest: the rest of the line. Either may be null.
// Prints its own output to the in-game console.
void portNetConsole(const char *word, const char *rest);
