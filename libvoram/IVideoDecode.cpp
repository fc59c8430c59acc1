/*
 * Creates and deletes the implementation; Destroy also nulls the caller's pointer, so repeating it
 * does nothing.
 */
#include "voram/IVideoDecode.h"

#include "VideoDecodeImpl.h"

IVideoDecode* IVideoDecode::Create(enDecodeUseType useType) { return new VideoDecodeImpl(useType); }

void IVideoDecode::Destroy(IVideoDecode** decoder) {
    if (decoder == nullptr || *decoder == nullptr) return;
    delete *decoder;
    *decoder = nullptr;
}
