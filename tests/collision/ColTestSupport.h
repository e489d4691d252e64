#pragma once
// Collision tests: kit-written collision files put in a container (or in a
// speed-mode stream, in the order the loader asks for them) and resolved
// through the loader from one root key.

#include "contentkit/CollisionWriter.h"
#include "sdk/BigTestSupport.h"
#include "sdk/BIGfiles/LOAding/LOAresolve.h"
#include "sdk/MATHs/MATHvector.h"

#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace coltest
{

/// World key whose stream carries the records in the speed-mode tests.
constexpr uint32_t kStreamWorld = 0x3D000777u;

struct File
{
    uint32_t key;
    std::string bytes;
};

/// Loads root through resolver from files written as a container, or as a
/// stream of records in the given order when stream is set; files must be
/// written in the byte order asked for.
class Loaded
{
public:
    Loaded(const std::vector<File>& files, uint32_t root, LOA_tdpfn_Resolve resolver, bool stream,
           bool bigEndian = false)
    {
        contentkit::ContainerWriter kit(bigEndian);
        std::vector<contentkit::StreamRecord> records;
        for (const File& f : files)
        {
            kit.AddFile(f.key, f.bytes);
            records.push_back({f.key, f.bytes});
        }
        if (stream) kit.AddStream(0xFF000000u | BIG_KeyIndex(kStreamWorld), records);
        LOA_InitAddressTables();
        m_Open = std::make_unique<bigtest::OpenContainer>(kit.Build(), bigEndian);
        if (stream)
        {
            ENG_gb_DynamicLoading = 1;
            BIG_SpeedMode_Start(kStreamWorld, 0);
        }
        LOA_AddPendingRef(root, &m_Record, resolver, 0);
        LOA_Resolve();
        if (stream) BIG_SpeedMode_Stop();
        ENG_gb_DynamicLoading = 0;
    }
    ~Loaded()
    {
        m_Open.reset();
        LOA_ClearAddressTables();
    }
    template <class T>
    T* Get() const
    {
        return static_cast<T*>(m_Record);
    }

private:
    void* m_Record = nullptr;
    std::unique_ptr<bigtest::OpenContainer> m_Open;
};

inline bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, 4) == 0;
}

inline bool SameVector(const MATH_tdst_Vector& v, const contentkit::Vec3& w)
{
    return SameBits(v.x, w[0]) && SameBits(v.y, w[1]) && SameBits(v.z, w[2]);
}

}  // namespace coltest
