#ifndef BD_SINGLETON_H
#define BD_SINGLETON_H

#include <stdexcept>

//! Process-wide single instance: the object registers itself when it is built and
//! unregisters when it goes. A second instance is refused with a runtime error.
//! The base part is what registers, not yet a T (the derived part is still to be built):
//! the cast to T happens on access, once the object is whole.
template <typename T>
class Singleton
{
public:
    Singleton()
    {
        if (msSingleton != nullptr)
            throw std::runtime_error("!msSingleton failed. There can be only one singleton");
        msSingleton = this;
    }
    ~Singleton() { msSingleton = nullptr; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& getSingleton() { return *getSingletonPtr(); }
    static T* getSingletonPtr() { return static_cast<T*>(msSingleton); }

private:
    static inline Singleton* msSingleton = nullptr;
};

#endif // BD_SINGLETON_H
