#pragma once

#include <cstddef>
#include <memory>

#include "DATABASE/FRAMEWORK/BaseDBRec.h"
#include "DATABASE/FRAMEWORK/RecordStore.h"

// A record that tells how many of its kind are alive.
class CLiveRec : public CBaseDBRec {
public:
    explicit CLiveRec(int value = -1) : m_value(value) { ++s_alive; }
    CLiveRec(const CLiveRec&) = delete;
    CLiveRec& operator=(const CLiveRec&) = delete;
    ~CLiveRec() override { --s_alive; }
    int m_value;
    static inline int s_alive = 0;
};

// Packs count one-byte records whose bytes are 0, 1, 2, ... (mod 256);
// unpack(ctx) makes them at the first reading.
inline void PackCountingBytes(CRecordStore& store, std::size_t count, CRecordStore::UnpackFn unpack,
                              void* ctx)
{
    std::shared_ptr<unsigned char> bytes(new unsigned char[count], std::default_delete<unsigned char[]>());
    for (std::size_t i = 0; i < count; ++i)
        bytes.get()[i] = static_cast<unsigned char>(i);
    store.Pack(bytes, count, 1, unpack, ctx);
}
