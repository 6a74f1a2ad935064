#ifndef BD_FIXEDPOINTVECTOR3_H
#define BD_FIXEDPOINTVECTOR3_H

#include <OgreVector.h>

#include <cstdint>

//! A position in fixed point: each coordinate x 2^20 as a 64-bit integer, so that sums,
//! differences, averages and scalings of view points are exact integers.
class FixedPointVector3
{
public:
    static constexpr int64_t ONE = 1048576; // 2^20: one world unit (a tile)

    FixedPointVector3() = default;
    FixedPointVector3(int64_t x, int64_t y, int64_t z) : mX(x), mY(y), mZ(z) {}
    //! Each component x 1048576 in single precision, truncated toward zero.
    explicit FixedPointVector3(const Ogre::Vector3& v) :
        mX(static_cast<int64_t>(v.x * 1048576.0f)),
        mY(static_cast<int64_t>(v.y * 1048576.0f)),
        mZ(static_cast<int64_t>(v.z * 1048576.0f))
    {
    }

    FixedPointVector3& operator+=(const FixedPointVector3& o)
    {
        mX += o.mX;
        mY += o.mY;
        mZ += o.mZ;
        return *this;
    }

    FixedPointVector3& operator-=(const FixedPointVector3& o)
    {
        mX -= o.mX;
        mY -= o.mY;
        mZ -= o.mZ;
        return *this;
    }

    //! Each component through double, truncated toward zero.
    FixedPointVector3& operator*=(double factor)
    {
        mX = static_cast<int64_t>(static_cast<double>(mX) * factor);
        mY = static_cast<int64_t>(static_cast<double>(mY) * factor);
        mZ = static_cast<int64_t>(static_cast<double>(mZ) * factor);
        return *this;
    }

    //! Integer division truncating toward zero; a divisor of 0 leaves the vector as it is.
    FixedPointVector3& operator/=(int32_t divisor)
    {
        if (divisor == 0)
            return *this;
        mX /= divisor;
        mY /= divisor;
        mZ /= divisor;
        return *this;
    }

    bool operator==(const FixedPointVector3& o) const { return mX == o.mX && mY == o.mY && mZ == o.mZ; }
    bool operator!=(const FixedPointVector3& o) const { return !(*this == o); }

    int64_t mX = 0;
    int64_t mY = 0;
    int64_t mZ = 0;
};

#endif // BD_FIXEDPOINTVECTOR3_H
