/* The tables of the delay-loaded DLLs (see cmake/delay_import.py): the
   descriptors, the name tables, the slots the stubs jump through and the
   names, each in the order of the libraries' members, so every library's
   slots lie together between its head and its tail. Written at run time. */
SECTIONS
{
  .didat BLOCK(__section_alignment__) :
  {
    KEEP (SORT(*)(.didat$2))
    KEEP (SORT(*)(.didat$4))
    KEEP (SORT(*)(.didat$5))
    KEEP (SORT(*)(.didat$6))
    KEEP (SORT(*)(.didat$7))
  }
}
INSERT AFTER .idata;
