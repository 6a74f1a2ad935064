#ifndef BD_FACTORYREGISTRATION_H
#define BD_FACTORYREGISTRATION_H

//! Owns one kind's factory from static construction to exit: registers it with the Manager
//! when built, unregisters and deletes it when destroyed.
template<typename Manager, typename Factory>
class FactoryRegistration
{
public:
    FactoryRegistration() : mFactory(new Factory()) { Manager::registerFactory(mFactory); }
    ~FactoryRegistration()
    {
        Manager::unregisterFactory(mFactory);
        delete mFactory;
    }
    FactoryRegistration(const FactoryRegistration&) = delete;
    FactoryRegistration& operator=(const FactoryRegistration&) = delete;

    const Factory* get() const { return mFactory; }

private:
    Factory* mFactory;
};

#endif // BD_FACTORYREGISTRATION_H
