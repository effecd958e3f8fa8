/*
 * Repeats refills so that a codec never gets MORE with an empty frame.
 */
#include "extract/codec_stream.h"

CodecInputStatus PullInput(CodecSource* source, const std::uint8_t** next, const std::uint8_t** end) {
    CodecInputStatus status;
    do {
        // Without this, refill would see a stale position.
        source->next = *next;
        status = source->refill(source);
        *next = source->next;
        *end = source->end;
    } while (status == CodecInputStatus::MORE && *next == *end);
    return status;
}
