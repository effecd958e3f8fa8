// The entries' local headers sorted by volume and offset; each entry's limit
// is the next distinct offset on its volume. One sort per run: the checks
// during extraction are a compare per entry.
#include "extract/data_limits.h"

#include <algorithm>
#include <cstdlib>

#include "archive/file_access.h"
#include "extract/entry_extraction.h"

namespace {

struct HeaderPlace {
    std::uint64_t offset;
    std::uint32_t volume;
    std::uint32_t index;  // position in the list
};

bool Before(const HeaderPlace& a, const HeaderPlace& b) {
    if (a.volume != b.volume) return a.volume < b.volume;
    if (a.offset != b.offset) return a.offset < b.offset;
    return a.index < b.index;
}

}  // namespace

bool BuildDataLimits(const EntryList* entries, DataLimits* out) {
    out->count = entries->count;
    out->limits = nullptr;
    if (entries->count == 0) return true;
    out->limits = static_cast<std::uint64_t*>(std::malloc(sizeof(std::uint64_t) * entries->count));
    HeaderPlace* places = static_cast<HeaderPlace*>(std::malloc(sizeof(HeaderPlace) * entries->count));
    if (out->limits == nullptr || places == nullptr) {
        std::free(places);
        FreeDataLimits(out);
        return false;
    }
    std::uint32_t placed = 0;
    std::uint32_t index = 0;
    for (const RecordNode* node = entries->first; node != nullptr; node = node->next, ++index) {
        const EntryRecord* entry = static_cast<const EntryRecord*>(node->record);
        out->limits[index] = NO_DATA_LIMIT;
        if (!IsFolderEntry(entry)) places[placed++] = {entry->localHeaderOffset, entry->diskNumber, index};
    }
    std::sort(places, places + placed, Before);
    for (std::uint32_t i = 0; i < placed; ++i) {
        const HeaderPlace& place = places[i];
        if (i > 0 && places[i - 1].volume == place.volume && places[i - 1].offset == place.offset) {
            out->limits[place.index] = 0;  // the header was an earlier entry's
            continue;
        }
        std::uint32_t next = i + 1;
        while (next < placed && places[next].volume == place.volume && places[next].offset == place.offset)
            ++next;
        if (next < placed && places[next].volume == place.volume)
            out->limits[place.index] = places[next].offset;
    }
    std::free(places);
    return true;
}

void FreeDataLimits(DataLimits* limits) {
    std::free(limits->limits);
    limits->limits = nullptr;
    limits->count = 0;
}
