// kal_native_saves: reads the saves inside a PS2 memory-card image. Standard library only.
#pragma once

namespace kal_native_saves {
} // namespace kal_native_saves
