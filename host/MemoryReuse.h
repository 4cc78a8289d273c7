#pragma once
// Keeps freed heap memory in the process for reuse. The GL driver allocates
// and frees large vertex and staging buffers on every frame; handing them
// back to the kernel each time costs page faults and zeroing on every frame.

namespace velmhost {

void keepFreedMemoryForReuse();

}  // namespace velmhost
