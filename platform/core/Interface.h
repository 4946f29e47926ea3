#pragma once

#include <utility>

// The root of the reference-counted interfaces: add a reference and release one. Each answers
// the count after the step (an object that does not count answers -1). Interfaces derive from
// it virtually, so that an object implementing several interfaces has one count.
class IInterface
{
public:
    virtual int _AddRef() = 0;
    virtual int _Release() = 0;

protected:
    virtual ~IInterface() = default;
};

// An interface reference: adds a reference when it takes an object and releases it when it
// lets the object go, as the original's interface variables do. Conversions between
// interfaces are by C++ type only.
template <class T>
class IntfPtr
{
public:
    IntfPtr() = default;
    IntfPtr(std::nullptr_t) {}
    IntfPtr(T *object) : m_object(object) { AddRef(); }
    IntfPtr(const IntfPtr &other) : m_object(other.m_object) { AddRef(); }
    IntfPtr(IntfPtr &&other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U>
    IntfPtr(const IntfPtr<U> &other) : m_object(other.get())
    {
        AddRef();
    }
    ~IntfPtr() { reset(); }

    IntfPtr &operator=(IntfPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    // Releases the reference (the object may destroy itself) and holds nothing.
    void reset()
    {
        if (T *object = std::exchange(m_object, nullptr))
            object->_Release();
    }

    T *get() const { return m_object; }
    T *operator->() const { return m_object; }
    T &operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    friend bool operator==(const IntfPtr &a, const IntfPtr &b) { return a.m_object == b.m_object; }
    friend bool operator==(const IntfPtr &a, const T *b) { return a.m_object == b; }

private:
    void AddRef()
    {
        if (m_object)
            m_object->_AddRef();
    }

    T *m_object = nullptr;
};
