#pragma once
// The resource tables of loaded modules, registered by the code that
// quillet_add_resources generates into each module.
#include <cstddef>
#include <cstdint>

extern "C" {
// One entry of a generated table: a numeric type (typeName null) or a named
// one, a numeric id and the bytes.
struct QuilletResourceEntry {
    uint16_t typeId;
    const char* typeName;
    uint16_t id;
    const unsigned char* data;
    size_t size;
};

// anchor: any address inside the module the table belongs to.
void QuilletRegisterResources(const void* anchor, const QuilletResourceEntry* entries, size_t count);
void QuilletUnregisterResources(const void* anchor);
}
