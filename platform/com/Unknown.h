// IUnknown, interface identifiers, the reference-counting smart pointer ComPtr and ComObject,
// the base that implements reference counting and QueryInterface for our own objects.
#pragma once

#include "platform/win/HResult.h"

#include <atomic>
#include <type_traits>
#include <utility>

/// Declares an interface's identifier and the interface it extends, inside the interface body.
/// QueryInterface walks this chain, so asking any object for a base interface works.
#define PW_INTERFACE(Base, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)                                       \
    using ComBase = Base;                                                                                    \
    static constexpr IID iid                                                                                 \
    {                                                                                                        \
        d1, d2, d3,                                                                                          \
        {                                                                                                    \
            b0, b1, b2, b3, b4, b5, b6, b7                                                                   \
        }                                                                                                    \
    }

struct IUnknown
{
    using ComBase = void;
    static constexpr IID iid{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::iid;

/// The identifier of an interface type, as the platform's __uuidof gives it.
template <class I> constexpr const IID& uuidof()
{
    return I::iid;
}

/// Reference-counting pointer to a COM interface: copies AddRef, destruction and reset Release.
template <class T> class ComPtr
{
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    /// Takes a new reference to `p` (AddRef).
    ComPtr(T* p) noexcept : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& other) noexcept : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& other) noexcept : ComPtr(static_cast<T*>(other.Get()))
    {
    }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other) noexcept
    {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(T* p) noexcept
    {
        ComPtr(p).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept
    {
        Reset();
        return *this;
    }

    /// Takes over a reference the caller already owns (no AddRef).
    static ComPtr Attach(T* p) noexcept
    {
        ComPtr result;
        result.m_p = p;
        return result;
    }
    /// Gives the reference to the caller (no Release).
    T* Detach() noexcept { return std::exchange(m_p, nullptr); }

    void Reset() noexcept
    {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    void Swap(ComPtr& other) noexcept { std::swap(m_p, other.m_p); }

    T* Get() const noexcept { return m_p; }
    T* operator->() const noexcept { return m_p; }
    T& operator*() const noexcept { return *m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    /// Releases what is held and returns the address for an out parameter.
    T** ReleaseAndGetAddressOf() noexcept
    {
        Reset();
        return &m_p;
    }
    void** ReleaseAndGetVoidAddress() noexcept { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

    /// QueryInterface for U; an empty pointer when the object does not have U (E_NOINTERFACE)
    /// or when this pointer is empty.
    template <class U> ComPtr<U> As() const noexcept
    {
        ComPtr<U> result;
        if (m_p)
            m_p->QueryInterface(uuidof<U>(), result.ReleaseAndGetVoidAddress());
        return result;
    }
    /// QueryInterface for U with the HRESULT.
    template <class U> HRESULT As(ComPtr<U>& result) const noexcept
    {
        if (!m_p)
        {
            result.Reset();
            return E_POINTER;
        }
        return m_p->QueryInterface(uuidof<U>(), result.ReleaseAndGetVoidAddress());
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.m_p == b.m_p; }
    friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return a.m_p == nullptr; }

private:
    T* m_p = nullptr;
};

namespace com_detail
{
template <class I> bool ChainHas(REFIID riid)
{
    if (riid == I::iid)
        return true;
    if constexpr (std::is_void_v<typename I::ComBase>)
        return false;
    else
        return ChainHas<typename I::ComBase>(riid);
}

template <class Self, class First, class... Rest> void* FindInterface(Self* self, REFIID riid)
{
    if (ChainHas<First>(riid))
        return static_cast<First*>(self);
    if constexpr (sizeof...(Rest) > 0)
        return FindInterface<Self, Rest...>(self, riid);
    else
        return nullptr;
}
} // namespace com_detail

/// Base of the program's own COM objects: an atomic reference count (objects pass between
/// threads) and QueryInterface over the listed interfaces and the interfaces they extend.
/// Objects are made with MakeCom and deleted by the last Release.
template <class... Interfaces> class ComObject : public Interfaces...
{
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = FindInterface(riid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override
    {
        ULONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    /// Derived objects may answer further interfaces by overriding this and calling the base.
    virtual void* FindInterface(REFIID riid)
    {
        return com_detail::FindInterface<ComObject, Interfaces...>(this, riid);
    }

private:
    std::atomic<ULONG> m_refs{0};
};

/// Makes a ComObject-derived object and returns it as a ComPtr holding the only reference.
template <class T, class... Args> ComPtr<T> MakeCom(Args&&... args)
{
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}
