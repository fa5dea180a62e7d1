#pragma once
// Giving memory the process has freed back to the system.

namespace platform {

// Returns the free pages of every heap to the system. The C library keeps
// what threads freed in one arena for each thread that allocated (up to
// eight a processor), and a live block near a heap's end keeps the free
// pages below it resident; a player that starts and ends its engine's
// threads with every file would otherwise hold hundreds of megabytes it no
// longer uses. Takes a few milliseconds; call it after a large release.
void ReturnFreeMemory();

}  // namespace platform
