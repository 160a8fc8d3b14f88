// The handle table. Slots never move and are never freed. Deleting an object raises its slot's
// generation at once, so the old handle no longer matches; the slot goes back on the free list
// when the last call using the object is done with it. A slot whose generation would wrap is
// retired instead of reused.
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
    bool bDeleted;              // the handle is retired; the object waits for its last user
    uint32_t uUsers;            // NativeRefs holding the object
    uintptr_t uGeneration;      // the live handle's, 0 until first used
    uint32_t uNextFree;         // 0 ends the free list
};

// Slot 0 is never handed out, so no handle is null.
constinit std::array<Slot*, kSlots / kChunkSlots> gapChunks{};
constinit uint32_t guSlotsUsed = 1;
constinit uint32_t guFirstFree = 0;
constinit std::mutex gmxTable;
constinit uint32_t guGdiObjects = 0;

Slot* SlotAt(uint32_t uIndex)
{
    Slot* pChunk = gapChunks[uIndex / kChunkSlots];
    return pChunk ? &pChunk[uIndex % kChunkSlots] : nullptr;
}

uint32_t IndexOf(const void* h)
{
    return uint32_t(reinterpret_cast<uintptr_t>(h) & (kSlots - 1));
}

// The slot a handle names while its object lives; the table lock is held.
Slot* LiveSlot(const void* h)
{
    uint32_t uIndex = IndexOf(h);
    if (uIndex == 0 || uIndex >= guSlotsUsed)
        return nullptr;
    Slot* pSlot = SlotAt(uIndex);
    if (!pSlot || !pSlot->pObject || pSlot->bDeleted ||
        pSlot->uGeneration != (reinterpret_cast<uintptr_t>(h) >> kIndexBits))
        return nullptr;
    return pSlot;
}

// Empties a deleted slot nobody uses and returns its object for deletion outside the lock.
NativeObject* EmptySlot(Slot* pSlot, uint32_t uIndex)
{
    NativeObject* pObject = pSlot->pObject;
    if (pSlot->type != ObjectType::Window)
        guGdiObjects--;
    pSlot->pObject = nullptr;
    pSlot->bDeleted = false;
    if (pSlot->uGeneration < kMaxGeneration) {
        pSlot->uNextFree = guFirstFree;
        guFirstFree = uIndex;
    }
    return pObject;
}

}  // namespace

void* NativeAddObject(NativeObject* pObject, ObjectType type)
{
    if (!pObject)
        return nullptr;
    std::unique_lock lock(gmxTable);
    uint32_t uIndex = guFirstFree;
    if (uIndex) {
        guFirstFree = SlotAt(uIndex)->uNextFree;
    } else {
        Slot*& pChunk = gapChunks[guSlotsUsed / kChunkSlots];
        if (guSlotsUsed < kSlots && !pChunk)
            pChunk = static_cast<Slot*>(calloc(kChunkSlots, sizeof(Slot)));
        if (guSlotsUsed == kSlots || !pChunk) {
            lock.unlock();
            delete pObject;
            return nullptr;
        }
        uIndex = guSlotsUsed++;
    }
    Slot* pSlot = SlotAt(uIndex);
    pSlot->pObject = pObject;
    pSlot->type = type;
    pSlot->uGeneration++;
    if (type != ObjectType::Window)
        guGdiObjects++;
    return reinterpret_cast<void*>((pSlot->uGeneration << kIndexBits) | uIndex);
}

int NativeObjectType(const void* h)
{
    std::lock_guard lock(gmxTable);
    Slot* pSlot = LiveSlot(h);
    return pSlot ? int(pSlot->type) : 0;
}

bool NativeDeleteObject(const void* h, ObjectType type)
{
    NativeObject* pObject = nullptr;
    {
        std::lock_guard lock(gmxTable);
        Slot* pSlot = LiveSlot(h);
        if (!pSlot || pSlot->type != type)
            return false;
        pSlot->bDeleted = true;
        if (pSlot->uUsers == 0)
            pObject = EmptySlot(pSlot, IndexOf(h));
    }
    delete pObject;
    return true;
}

NativeObject* NativeAcquire(const void* h, ObjectType type, unsigned* puSlot)
{
    std::lock_guard lock(gmxTable);
    Slot* pSlot = LiveSlot(h);
    if (!pSlot || pSlot->type != type)
        return nullptr;
    pSlot->uUsers++;
    *puSlot = IndexOf(h);
    return pSlot->pObject;
}

void NativeRelease(unsigned uSlot)
{
    NativeObject* pObject = nullptr;
    {
        std::lock_guard lock(gmxTable);
        Slot* pSlot = SlotAt(uSlot);
        if (--pSlot->uUsers == 0 && pSlot->bDeleted)
            pObject = EmptySlot(pSlot, uSlot);
    }
    delete pObject;
}

unsigned NativeGdiObjectCount()
{
    std::lock_guard lock(gmxTable);
    return guGdiObjects;
}
