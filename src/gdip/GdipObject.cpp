/*
 * Defines the per-thread last status and forwards raw allocations to GDI+'s own allocator.
 */
#include "gdip/GdipObject.h"

#include "gdip/GdipFlat.h"

namespace jc {

thread_local int GdipLastStatus = 0;

void* GdipObject::Alloc(size_t size) { return gdipflat::GdipAlloc(size); }

void GdipObject::Free(void* pointer) { gdipflat::GdipFree(pointer); }

}  // namespace jc
