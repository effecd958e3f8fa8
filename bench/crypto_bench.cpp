// WinZip AES entry decryption (AES-CTR plus HMAC-SHA1 over the data) and the
// per-password key derivation, ours against OpenSSL in one run. Before any
// timing, each engine's output is checked against ours for the same key and
// data, so a fast wrong engine cannot win.
//
// OpenSSL's CTR mode counts big-endian over all 16 bytes where the ZIP
// format counts little-endian over 8; that costs the same, so its standard
// CTR is timed, and the check builds the ZIP key stream from its ECB mode.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "crypto/aes_entry.h"

namespace {

constexpr std::size_t DATA_SIZE = 1 << 20;
constexpr std::uint32_t MODE = AES_MODE_256;
constexpr std::uint32_t KEY_SIZE = AesKeyLength(MODE);

struct Material {
    std::uint8_t aesKey[KEY_SIZE];
    std::uint8_t macKey[KEY_SIZE];
    std::vector<std::uint8_t> data;
};

const Material& TheMaterial() {
    static Material m = [] {
        Material out;
        for (std::uint32_t i = 0; i < KEY_SIZE; ++i) {
            out.aesKey[i] = static_cast<std::uint8_t>(i * 13 + 1);
            out.macKey[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        out.data.resize(DATA_SIZE);
        std::uint32_t x = 12345;
        for (auto& b : out.data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);
        return out;
    }();
    return m;
}

void Fail(const char* what) {
    std::fprintf(stderr, "crypto_bench: %s\n", what);
    std::exit(1);
}

// --- our engine ------------------------------------------------------------

void OursStart(AesEntryContext* context, const Material& m) {
    std::memset(context, 0, sizeof(*context));
    context->mode = MODE;
    context->keyStreamPosition = AES_BLOCK_SIZE;
    AesExpandKey(m.aesKey, KEY_SIZE, &context->keySchedule);
    HmacStart(&context->macState);
    HmacAddKey(&context->macState, m.macKey, KEY_SIZE);
}

void OursDecrypt(const Material& m, std::uint8_t* data, std::size_t size, std::uint8_t code[10]) {
    AesEntryContext context;
    OursStart(&context, m);
    AesEntryDecrypt(&context, data, static_cast<std::uint32_t>(size));
    AesEntryFinish(&context, code);
}

// --- OpenSSL ---------------------------------------------------------------

struct OpensslMac {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* ctx = nullptr;
    OpensslMac(const std::uint8_t* key, std::size_t length) {
        ctx = EVP_MAC_CTX_new(mac);
        char digest[] = "SHA1";
        OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                               OSSL_PARAM_construct_end()};
        if (!EVP_MAC_init(ctx, key, length, params)) Fail("EVP_MAC_init");
    }
    ~OpensslMac() {
        EVP_MAC_CTX_free(ctx);
        EVP_MAC_free(mac);
    }
    void Finish(std::uint8_t code[10]) {
        std::uint8_t full[20];
        std::size_t n = 0;
        EVP_MAC_final(ctx, full, &n, sizeof(full));
        std::memcpy(code, full, 10);
    }
};

// The ZIP key stream from OpenSSL's ECB mode: for the check only.
void OpensslZipStream(const Material& m, std::uint8_t* data, std::size_t size, std::uint8_t code[10]) {
    OpensslMac mac(m.macKey, KEY_SIZE);
    EVP_MAC_update(mac.ctx, data, size);
    mac.Finish(code);
    EVP_CIPHER_CTX* ecb = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ecb, EVP_aes_256_ecb(), nullptr, m.aesKey, nullptr);
    EVP_CIPHER_CTX_set_padding(ecb, 0);
    std::uint64_t counter = 0;
    for (std::size_t at = 0; at < size; at += AES_BLOCK_SIZE) {
        std::uint8_t block[AES_BLOCK_SIZE] = {};
        ++counter;
        for (int i = 0; i < 8; ++i) block[i] = static_cast<std::uint8_t>(counter >> (8 * i));
        std::uint8_t stream[AES_BLOCK_SIZE];
        int n = 0;
        EVP_EncryptUpdate(ecb, stream, &n, block, AES_BLOCK_SIZE);
        for (std::size_t i = 0; i < AES_BLOCK_SIZE && at + i < size; ++i) data[at + i] ^= stream[i];
    }
    EVP_CIPHER_CTX_free(ecb);
}

void OpensslCtrDecrypt(const Material& m, std::uint8_t* data, std::size_t size, std::uint8_t code[10]) {
    OpensslMac mac(m.macKey, KEY_SIZE);
    EVP_MAC_update(mac.ctx, data, size);
    mac.Finish(code);
    static const std::uint8_t iv[AES_BLOCK_SIZE] = {1};
    EVP_CIPHER_CTX* ctr = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(ctr, EVP_aes_256_ctr(), nullptr, m.aesKey, iv);
    int n = 0;
    EVP_DecryptUpdate(ctr, data, &n, data, static_cast<int>(size));
    EVP_CIPHER_CTX_free(ctr);
}

// --- the table of engines --------------------------------------------------

using DecryptFn = void (*)(const Material&, std::uint8_t*, std::size_t, std::uint8_t*);
struct Engine {
    const char* name;
    DecryptFn decrypt;
};
const Engine ENGINES[] = {
    {"zelto", OursDecrypt},
    {"openssl", OpensslCtrDecrypt},
};

void CheckAgreement() {
    const Material& m = TheMaterial();
    std::vector<std::uint8_t> ours = m.data, theirs = m.data;
    std::uint8_t ourCode[10], theirCode[10];
    OursDecrypt(m, ours.data(), ours.size(), ourCode);
    OpensslZipStream(m, theirs.data(), theirs.size(), theirCode);
    if (ours != theirs || std::memcmp(ourCode, theirCode, 10) != 0) Fail("AES-CTR/HMAC disagree");

    std::uint8_t ourKey[AES_MAX_DERIVED_SIZE], theirKey[AES_MAX_DERIVED_SIZE];
    Pbkdf2Sha1("password", 8, m.aesKey, 16, AES_KEY_DERIVATION_ITERATIONS, ourKey, sizeof(ourKey));
    PKCS5_PBKDF2_HMAC_SHA1("password", 8, m.aesKey, 16, AES_KEY_DERIVATION_ITERATIONS,
                           sizeof(theirKey), theirKey);
    if (std::memcmp(ourKey, theirKey, sizeof(ourKey)) != 0) Fail("PBKDF2 disagrees");
}

void BM_AesCtrHmac(benchmark::State& state, const Engine* engine) {
    const Material& m = TheMaterial();
    std::vector<std::uint8_t> buffer = m.data;
    std::uint8_t code[10];
    for (auto _ : state) {
        engine->decrypt(m, buffer.data(), buffer.size(), code);
        benchmark::DoNotOptimize(code);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

void BM_Pbkdf2Zelto(benchmark::State& state) {
    std::uint8_t key[AES_MAX_DERIVED_SIZE];
    for (auto _ : state) {
        Pbkdf2Sha1("password", 8, "0123456789abcdef", 16, AES_KEY_DERIVATION_ITERATIONS, key, sizeof(key));
        benchmark::DoNotOptimize(key);
    }
}

void BM_Pbkdf2Openssl(benchmark::State& state) {
    std::uint8_t key[AES_MAX_DERIVED_SIZE];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC_SHA1("password", 8, reinterpret_cast<const unsigned char*>("0123456789abcdef"),
                               16, AES_KEY_DERIVATION_ITERATIONS, sizeof(key), key);
        benchmark::DoNotOptimize(key);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CheckAgreement();
    for (const Engine& engine : ENGINES) {
        benchmark::RegisterBenchmark((std::string("AesCtrHmacSha1/") + engine.name).c_str(),
                                     BM_AesCtrHmac, &engine);
    }
    benchmark::RegisterBenchmark("Pbkdf2Sha1_1000x66/zelto", BM_Pbkdf2Zelto);
    benchmark::RegisterBenchmark("Pbkdf2Sha1_1000x66/openssl", BM_Pbkdf2Openssl);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
