#ifndef BD_SINGLETON_H
#define BD_SINGLETON_H

#include <stdexcept>

//! Process-wide single instance: the object registers itself when it is built and
//! unregisters when it goes. A second instance is refused with a runtime error.
template <typename T>
class Singleton
{
public:
    Singleton()
    {
        if (msSingleton != nullptr)
            throw std::runtime_error("!msSingleton failed. There can be only one singleton");
        msSingleton = static_cast<T*>(this);
    }
    ~Singleton() { msSingleton = nullptr; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    static T& getSingleton() { return *msSingleton; }
    static T* getSingletonPtr() { return msSingleton; }

protected:
    static inline T* msSingleton = nullptr;
};

#endif // BD_SINGLETON_H
