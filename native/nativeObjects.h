// The objects behind the native layer's handles, and the table that hands the handles out.
// A handle is a slot index with the slot's generation, never an address: a handle whose object
// was deleted is refused however many objects came and went since.
#ifndef VQ_NATIVE_OBJECTS_H
#define VQ_NATIVE_OBJECTS_H

#include <windows.h>
#include <cstddef>

// GetObjectType's numbers where it has one.
enum class ObjectType : int { DC = 3, Palette = 5, Font = 6, Bitmap = 7, Window = 100 };

struct NativeObject {
    virtual ~NativeObject() = default;
};

// Takes the object and returns its new handle; when the table is full the object is deleted
// and the handle is null, as a system out of handles refuses a new one.
void* NativeAddObject(NativeObject* pObject, ObjectType type);
// The handle's type while its object lives, or 0.
int NativeObjectType(const void* h);
// Retires the handle at once and deletes the object when no call uses it any more; false when
// the handle is no live object of that type.
bool NativeDeleteObject(const void* h, ObjectType type);

// One call's use of the object behind a handle: null for a value that names no live object of
// the type, and the object outlives the use even when another thread deletes it meanwhile.
NativeObject* NativeAcquire(const void* h, ObjectType type, unsigned* puSlot);
void NativeRelease(unsigned uSlot);

// Device contexts, bitmaps, palettes and fonts that exist, as the process's GDI object count
// has them; an object deleted while a call still uses it counts until it is gone.
unsigned NativeGdiObjectCount();

template <class T> class NativeRef {
public:
    explicit NativeRef(const void* h)
        : m_pObject(static_cast<T*>(NativeAcquire(h, T::kType, &m_uSlot))) {}
    ~NativeRef()
    {
        if (m_pObject)
            NativeRelease(m_uSlot);
    }
    NativeRef(const NativeRef&) = delete;
    NativeRef& operator=(const NativeRef&) = delete;

    explicit operator bool() const { return m_pObject != nullptr; }
    T* get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    T& operator*() const { return *m_pObject; }

private:
    unsigned m_uSlot = 0;
    T* m_pObject;
};

template <class H, class T> H NativeAdd(T* pObject)
{
    return static_cast<H>(NativeAddObject(pObject, T::kType));
}

// Stops the process: the layer was asked for something the driver never asks for.
[[noreturn]] void NativeUnsupported(const char* pszCall, const char* pszWhat);

struct NativeBitmap final : NativeObject {
    static constexpr ObjectType kType = ObjectType::Bitmap;
    ~NativeBitmap() override;
    int nWidth = 0;
    int nHeight = 0;
    int nPitch = 0;
    BYTE* pbBits = nullptr;     // nHeight rows of nPitch bytes, top-down
    RGBQUAD aColors[256] = {};
    BYTE* pbMapping = nullptr;  // the mapping that holds pbBits between guard pages
    size_t cbMapping = 0;
    size_t cbSlack = 0;         // canary bytes before pbBits inside the first readable page
};

struct NativePalette final : NativeObject {
    static constexpr ObjectType kType = ObjectType::Palette;
    int nEntries = 0;
    PALETTEENTRY aEntries[256] = {};
};

struct NativeWindow final : NativeObject {
    static constexpr ObjectType kType = ObjectType::Window;
    ~NativeWindow() override { delete[] pdwPixels; }
    int nWidth = 0;
    int nHeight = 0;
    DWORD* pdwPixels = nullptr; // 0x00RRGGBB
};

enum class DcKind { Screen, Window, Memory };

// What a device context has selected is kept by handle and looked up at each use, so an
// object deleted while selected is simply not there any more.
struct NativeDC final : NativeObject {
    static constexpr ObjectType kType = ObjectType::DC;
    explicit NativeDC(DcKind k) : kind(k) {}
    DcKind kind;
    HWND hWnd = nullptr;        // DcKind::Window
    HBITMAP hBitmap = nullptr;  // DcKind::Memory
    HFONT hFont = nullptr;
    HPALETTE hPalette = nullptr;
    COLORREF crText = RGB(0, 0, 0);
    COLORREF crBk = RGB(255, 255, 255);
    int nBkMode = OPAQUE;
};

#endif
