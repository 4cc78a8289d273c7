#include "host/MemoryReuse.h"

#include <malloc.h>

namespace velmhost {

void keepFreedMemoryForReuse()
{
    // Blocks up to 32 MiB come from the heap (not a mapping of their own),
    // and the heap's top is given back only past 256 MiB of free space.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

}  // namespace velmhost
