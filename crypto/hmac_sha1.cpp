// HMAC-SHA1 (RFC 2104) in two phases. In the key phase keyLength counts the
// key bytes received; the key may arrive in pieces, and once it grows past
// the 64-byte block it is hashed instead of stored (RFC 2104 section 2). The
// first data call ends the key phase: keyLength becomes all bits set and the
// key block turns into the inner pad. Zero-filling a context is starting it.
#include <cstring>

#include "crypto/cipher_primitives.h"
#include "crypto/secure_wipe.h"

namespace {

constexpr std::uint32_t HMAC_DATA_PHASE = 0xFFFFFFFFu;
// Once the key is being hashed its exact length no longer matters; the count
// stops here so that it never reaches the data-phase marker.
constexpr std::uint32_t HMAC_KEY_LENGTH_CAP = 0xFFFFFFFEu;
constexpr std::uint8_t HMAC_INNER_PAD = 0x36;                  // RFC 2104 ipad
constexpr std::uint8_t HMAC_OUTER_PAD = 0x5C;                  // RFC 2104 opad
constexpr std::uint8_t HMAC_INNER_TO_OUTER = HMAC_INNER_PAD ^ HMAC_OUTER_PAD;  // 0x6A

void XorKeyBlock(HmacSha1Context* context, std::uint8_t value) {
    for (std::uint32_t i = 0; i < SHA1_BLOCK_SIZE; ++i) context->keyBlock[i] ^= value;
}

// Key block padded with zeros (or the key's digest when it was long), XOR-ed
// with ipad, hashed as the first block of the inner hash.
void EndKeyPhase(HmacSha1Context* context) {
    if (context->keyLength > SHA1_BLOCK_SIZE) {
        std::memset(context->keyBlock, 0, sizeof(context->keyBlock));
        Sha1Finish(&context->sha1, context->keyBlock);
    }
    XorKeyBlock(context, HMAC_INNER_PAD);
    Sha1Start(&context->sha1);
    Sha1Add(&context->sha1, context->keyBlock, SHA1_BLOCK_SIZE);
    context->keyLength = HMAC_DATA_PHASE;
}

}  // namespace

void HmacStart(HmacSha1Context* context) { std::memset(context, 0, sizeof(*context)); }

bool HmacAddKey(HmacSha1Context* context, const void* bytes, std::size_t length) {
    if (context->keyLength == HMAC_DATA_PHASE) return false;
    const std::uint32_t had = context->keyLength;
    if (had <= SHA1_BLOCK_SIZE && length <= SHA1_BLOCK_SIZE - had) {
        if (length > 0) std::memcpy(context->keyBlock + had, bytes, length);
        context->keyLength = had + static_cast<std::uint32_t>(length);
        return true;
    }
    if (had <= SHA1_BLOCK_SIZE) {  // the key outgrows the block: hash what is stored so far
        Sha1Start(&context->sha1);
        Sha1Add(&context->sha1, context->keyBlock, had);
        SecureWipe(context->keyBlock, sizeof(context->keyBlock));
    }
    Sha1Add(&context->sha1, bytes, length);
    context->keyLength = length < HMAC_KEY_LENGTH_CAP - had ? had + static_cast<std::uint32_t>(length)
                                                             : HMAC_KEY_LENGTH_CAP;
    return true;
}

void HmacAddData(HmacSha1Context* context, const void* bytes, std::size_t length) {
    if (context->keyLength != HMAC_DATA_PHASE) EndKeyPhase(context);
    if (length > 0) Sha1Add(&context->sha1, bytes, length);
}

void HmacFinish(HmacSha1Context* context, std::uint8_t* output, std::size_t length) {
    if (context->keyLength != HMAC_DATA_PHASE) EndKeyPhase(context);
    std::uint8_t digest[SHA1_DIGEST_SIZE];
    Sha1Finish(&context->sha1, digest);
    XorKeyBlock(context, HMAC_INNER_TO_OUTER);
    Sha1Start(&context->sha1);
    Sha1Add(&context->sha1, context->keyBlock, SHA1_BLOCK_SIZE);
    Sha1Add(&context->sha1, digest, SHA1_DIGEST_SIZE);
    Sha1Finish(&context->sha1, digest);
    std::memcpy(output, digest, length < SHA1_DIGEST_SIZE ? length : SHA1_DIGEST_SIZE);
    SecureWipe(digest, sizeof(digest));
    SecureWipe(context, sizeof(*context));  // spent: the pads are key material
}
