/* Netplay rollback copies the game's static state as two contiguous spans.
   Gather the data and zero-initialised data of the game-simulation library
   into their own output sections, bracketed by start and end symbols.
   Input sections named here take precedence over the default script. */
SECTIONS
{
  .gsdata : ALIGN(64)
  {
    gsDataBegin = .;
    *libqv_game.a:*(.data .data.rel .data.rel.local)
    . = ALIGN(16);
    gsDataEnd = .;
  }
}
INSERT AFTER .data;

SECTIONS
{
  .gsbss (NOLOAD) : ALIGN(64)
  {
    gsBssBegin = .;
    *libqv_game.a:*(.bss .bss.* COMMON)
    . = ALIGN(16);
    gsBssEnd = .;
  }
}
INSERT AFTER .bss;
