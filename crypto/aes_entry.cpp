#include "crypto/aes_entry.h"

#include <cstring>

#include "cpu/cpu_features.h"
#include "crypto/cipher_paths.h"
#include "crypto/secure_wipe.h"

int AesEntryInit(std::uint32_t mode, const std::uint8_t* password, std::uint32_t passwordLength,
                 const std::uint8_t* salt, std::uint8_t verifier[AES_VERIFIER_SIZE],
                 AesEntryContext* context) {
    if (passwordLength > AES_PASSWORD_MAX_LENGTH) return AES_ENTRY_PASSWORD_TOO_LONG;
    if (mode < AES_MODE_128 || mode > AES_MODE_256) return AES_ENTRY_BAD_MODE;
    context->mode = mode;
    context->passwordLength = passwordLength;

    const std::uint32_t keyLength = AesKeyLength(mode);
    std::uint8_t derived[AES_MAX_DERIVED_SIZE];
    Pbkdf2Sha1(password, passwordLength, salt, AesSaltLength(mode), AES_KEY_DERIVATION_ITERATIONS,
               derived, AesDerivedLength(mode));

    context->keyStreamPosition = AES_BLOCK_SIZE;
    std::memset(context->counterBlock, 0, sizeof(context->counterBlock));
    AesExpandKey(derived, keyLength, &context->keySchedule);  // a valid length by the mode check
    HmacStart(&context->macState);
    HmacAddKey(&context->macState, derived + keyLength, keyLength);
    std::memcpy(verifier, derived + 2 * keyLength, AES_VERIFIER_SIZE);
    SecureWipe(derived, sizeof(derived));
    return 0;
}

// The rest of a started key-stream block first; then whole blocks on AES-NI
// where the CPU has it, else on SSSE3, which leaves the context as the loop
// below would (block used up, last counter and key stream kept); then the
// loop, block by block, for the remaining bytes or for every byte on other CPUs.
void AesCtrXor(AesEntryContext* context, std::uint8_t* bytes, std::uint32_t count) {
    const auto wholeBlocks = CpuHas(CPU_AES_NI)      ? AesCtrBlocksNi
                             : CpuHas(CPU_AES_VPERM) ? AesCtrBlocksVperm
                                                     : nullptr;
    if (count >= AES_BLOCK_SIZE && wholeBlocks != nullptr && context->keySchedule.ready) {
        while (count > 0 && context->keyStreamPosition < AES_BLOCK_SIZE) {
            *bytes++ ^= context->keyStreamBlock[context->keyStreamPosition++];
            --count;
        }
        const std::uint32_t blocks = count / AES_BLOCK_SIZE;
        wholeBlocks(&context->keySchedule, context->counterBlock, bytes, blocks,
                    context->keyStreamBlock);
        bytes += blocks * AES_BLOCK_SIZE;
        count -= blocks * AES_BLOCK_SIZE;
    }
    while (count > 0) {
        if (context->keyStreamPosition == AES_BLOCK_SIZE) {
            // Little-endian increment of the 64-bit counter in bytes 0..7.
            for (std::uint32_t i = 0; i < AES_COUNTER_SIZE; ++i) {
                if (++context->counterBlock[i] != 0) break;
            }
            AesEncryptBlock(context->counterBlock, context->keyStreamBlock, &context->keySchedule);
            context->keyStreamPosition = 0;
        }
        std::uint32_t take = AES_BLOCK_SIZE - context->keyStreamPosition;
        if (take > count) take = count;
        const std::uint8_t* stream = context->keyStreamBlock + context->keyStreamPosition;
        for (std::uint32_t i = 0; i < take; ++i) bytes[i] ^= stream[i];
        context->keyStreamPosition += take;
        bytes += take;
        count -= take;
    }
}

// In pieces that stay in the first-level cache between the two passes.
constexpr std::uint32_t AES_ENTRY_PIECE = 8192;

void AesEntryDecrypt(AesEntryContext* context, std::uint8_t* bytes, std::uint32_t count) {
    while (count > 0) {
        const std::uint32_t piece = count < AES_ENTRY_PIECE ? count : AES_ENTRY_PIECE;
        HmacAddData(&context->macState, bytes, piece);
        AesCtrXor(context, bytes, piece);
        bytes += piece;
        count -= piece;
    }
}

std::uint32_t AesEntryFinish(AesEntryContext* context, std::uint8_t code[AES_AUTH_CODE_SIZE]) {
    HmacFinish(&context->macState, code, AES_AUTH_CODE_SIZE);
    return AES_AUTH_CODE_SIZE;
}
