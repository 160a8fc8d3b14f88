// The handle table. Slots are never freed and never move; a deleted object's slot goes back
// on the free list with its generation raised, so the old handle no longer matches. A slot
// whose generation would wrap is retired instead of reused.
#include "nativeObjects.h"
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

constexpr unsigned kIndexBits = 16;
constexpr uint32_t kSlots = uint32_t(1) << kIndexBits;
constexpr uint32_t kChunkSlots = 256;
constexpr uintptr_t kMaxGeneration = UINTPTR_MAX >> kIndexBits;

struct Slot {
    NativeObject* pObject;      // null while free
    ObjectType type;
    uintptr_t uGeneration;      // 0 until first used
    uint32_t uNextFree;         // 0 ends the free list
};

// Slot 0 is never handed out, so no handle is null.
constinit std::array<Slot*, kSlots / kChunkSlots> gapChunks{};
constinit uint32_t guSlotsUsed = 1;
constinit uint32_t guFirstFree = 0;
constinit std::mutex gmxTable;

Slot* SlotAt(uint32_t uIndex)
{
    Slot* pChunk = gapChunks[uIndex / kChunkSlots];
    return pChunk ? &pChunk[uIndex % kChunkSlots] : nullptr;
}

// The slot a handle names while its object lives; the table lock is held.
Slot* LiveSlot(const void* h)
{
    uintptr_t u = reinterpret_cast<uintptr_t>(h);
    uint32_t uIndex = uint32_t(u & (kSlots - 1));
    if (uIndex == 0 || uIndex >= guSlotsUsed)
        return nullptr;
    Slot* pSlot = SlotAt(uIndex);
    if (!pSlot || !pSlot->pObject || pSlot->uGeneration != (u >> kIndexBits))
        return nullptr;
    return pSlot;
}

}  // namespace

void* NativeAddObject(NativeObject* pObject, ObjectType type)
{
    if (!pObject)
        return nullptr;
    std::lock_guard lock(gmxTable);
    uint32_t uIndex = guFirstFree;
    if (uIndex) {
        guFirstFree = SlotAt(uIndex)->uNextFree;
    } else {
        if (guSlotsUsed == kSlots) {
            delete pObject;
            return nullptr;
        }
        uIndex = guSlotsUsed;
        Slot*& pChunk = gapChunks[uIndex / kChunkSlots];
        if (!pChunk)
            pChunk = static_cast<Slot*>(calloc(kChunkSlots, sizeof(Slot)));
        if (!pChunk) {
            delete pObject;
            return nullptr;
        }
        guSlotsUsed++;
    }
    Slot* pSlot = SlotAt(uIndex);
    pSlot->pObject = pObject;
    pSlot->type = type;
    pSlot->uGeneration++;
    return reinterpret_cast<void*>((pSlot->uGeneration << kIndexBits) | uIndex);
}

NativeObject* NativeFindObject(const void* h, ObjectType type)
{
    std::lock_guard lock(gmxTable);
    Slot* pSlot = LiveSlot(h);
    return pSlot && pSlot->type == type ? pSlot->pObject : nullptr;
}

int NativeObjectType(const void* h)
{
    std::lock_guard lock(gmxTable);
    Slot* pSlot = LiveSlot(h);
    return pSlot ? int(pSlot->type) : 0;
}

bool NativeDeleteObject(const void* h, ObjectType type)
{
    NativeObject* pObject;
    {
        std::lock_guard lock(gmxTable);
        Slot* pSlot = LiveSlot(h);
        if (!pSlot || pSlot->type != type)
            return false;
        pObject = pSlot->pObject;
        pSlot->pObject = nullptr;
        if (pSlot->uGeneration < kMaxGeneration) {
            pSlot->uNextFree = guFirstFree;
            guFirstFree = uint32_t(reinterpret_cast<uintptr_t>(h) & (kSlots - 1));
        }
    }
    delete pObject;
    return true;
}
