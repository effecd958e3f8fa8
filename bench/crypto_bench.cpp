// WinZip AES entry decryption (AES-CTR plus HMAC-SHA1 over the data) and the
// per-password key derivation: every path of ours (tables and plain SHA-1;
// SSSE3 vector-permute AES with either SHA-1 path; AES-NI with the SSSE3
// schedule; AES-NI with the SHA extensions) against
// OpenSSL in one run. Before any timing, each engine's output is checked
// against ours for the same key and data, so a fast wrong engine cannot win.
//
//   build/native/bench/zelto_crypto_bench
//
// OpenSSL takes the fastest code its CPU has, so the run is repeated with
// parts of its capability vector (OPENSSL_ia32cap) switched off, each the
// peer of one of our paths: "~0x200000000000000" clears AES-NI
// (CPUID.1:ECX bit 25), the peer of our vector-permute AES (OpenSSL then
// takes its own on SSSE3); ":~0x20000000"
// clears the SHA extensions (CPUID.7:EBX bit 29), the peer of our SSSE3
// schedule. The program runs itself again with each, in turn (it may also
// be started with one); the peer is then named "openssl[<mask>]". Where
// OpenSSL is missing (the win32 tree), every path races our tables.

#include <benchmark/benchmark.h>
#ifdef ZELTO_HAVE_OPENSSL
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <unistd.h>  // execv: the runs with a limited OpenSSL
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_ratios.h"
#include "cpu/cpu_features.h"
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
#ifdef ZELTO_HAVE_OPENSSL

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
#endif

// --- the table of engines --------------------------------------------------

using DecryptFn = void (*)(const Material&, std::uint8_t*, std::size_t, std::uint8_t*);

// Our paths by the CPU features they may use; OpenSSL picks its own.
struct OurPath {
    const char* name;
    std::uint32_t features;
};
const OurPath OUR_PATHS[] = {
    {"zelto-tables", 0},
    // SSSE3 without AES-NI: the vector-permute AES. A CPU with the SHA
    // extensions but no AES-NI does not exist; that path is the
    // like-for-like peer of OpenSSL with only its AES-NI switched off.
    {"zelto-vperm-ssse3", CPU_AES_VPERM | CPU_SHA1_SSSE3},
    {"zelto-vperm-shani", CPU_AES_VPERM | CPU_SHA1_SHANI},
    {"zelto-aesni-ssse3", CPU_AES_NI | CPU_SHA1_SSSE3},
    {"zelto-aesni-shani", CPU_AES_NI | CPU_SHA1_SHANI},
};

bool Available(const OurPath& path) {
    return (DetectedCpuFeatures() & path.features) == path.features;
}

// Every path against OpenSSL, or where it is missing against our portable
// path (itself checked against the standards' vectors by the unit tests).
void CheckAgreement() {
    const Material& m = TheMaterial();
    std::vector<std::uint8_t> theirs = m.data;
    std::uint8_t theirCode[10];
    std::uint8_t theirKey[AES_MAX_DERIVED_SIZE];
#ifdef ZELTO_HAVE_OPENSSL
    OpensslZipStream(m, theirs.data(), theirs.size(), theirCode);
    PKCS5_PBKDF2_HMAC_SHA1("password", 8, m.aesKey, 16, AES_KEY_DERIVATION_ITERATIONS,
                           sizeof(theirKey), theirKey);
#else
    LimitCpuFeatures(0);
    OursDecrypt(m, theirs.data(), theirs.size(), theirCode);
    Pbkdf2Sha1("password", 8, m.aesKey, 16, AES_KEY_DERIVATION_ITERATIONS, theirKey, sizeof(theirKey));
    LimitCpuFeatures(CPU_ALL_FEATURES);
#endif
    for (const OurPath& path : OUR_PATHS) {
        if (!Available(path)) continue;
        LimitCpuFeatures(path.features);
        std::vector<std::uint8_t> ours = m.data;
        std::uint8_t ourCode[10];
        OursDecrypt(m, ours.data(), ours.size(), ourCode);
        std::uint8_t ourKey[AES_MAX_DERIVED_SIZE];
        Pbkdf2Sha1("password", 8, m.aesKey, 16, AES_KEY_DERIVATION_ITERATIONS, ourKey, sizeof(ourKey));
        LimitCpuFeatures(CPU_ALL_FEATURES);
        if (ours != theirs || std::memcmp(ourCode, theirCode, 10) != 0) Fail(path.name);
        if (std::memcmp(ourKey, theirKey, sizeof(ourKey)) != 0) Fail(path.name);
    }
}

void BM_AesCtrHmac(benchmark::State& state, DecryptFn decrypt, std::uint32_t features) {
    const Material& m = TheMaterial();
    std::vector<std::uint8_t> buffer = m.data;
    std::uint8_t code[10];
    LimitCpuFeatures(features);
    for (auto _ : state) {
        decrypt(m, buffer.data(), buffer.size(), code);
        benchmark::DoNotOptimize(code);
        benchmark::ClobberMemory();
    }
    LimitCpuFeatures(CPU_ALL_FEATURES);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

void BM_Pbkdf2Zelto(benchmark::State& state, std::uint32_t features) {
    std::uint8_t key[AES_MAX_DERIVED_SIZE];
    LimitCpuFeatures(features);
    for (auto _ : state) {
        Pbkdf2Sha1("password", 8, "0123456789abcdef", 16, AES_KEY_DERIVATION_ITERATIONS, key, sizeof(key));
        benchmark::DoNotOptimize(key);
    }
    LimitCpuFeatures(CPU_ALL_FEATURES);
}

#ifdef ZELTO_HAVE_OPENSSL
void BM_Pbkdf2Openssl(benchmark::State& state) {
    std::uint8_t key[AES_MAX_DERIVED_SIZE];
    for (auto _ : state) {
        PKCS5_PBKDF2_HMAC_SHA1("password", 8, reinterpret_cast<const unsigned char*>("0123456789abcdef"),
                               16, AES_KEY_DERIVATION_ITERATIONS, sizeof(key), key);
        benchmark::DoNotOptimize(key);
    }
}
#endif

}  // namespace

#ifdef ZELTO_HAVE_OPENSSL
constexpr const char* OPENSSL_WITHOUT_AESNI = "~0x200000000000000";
constexpr const char* OPENSSL_WITHOUT_SHA = ":~0x20000000";

// Runs this program again with OpenSSL's next capability limit, if any.
void RunAgainWithLessOpenssl(char** originalArgv) {
    const char* cap = std::getenv("OPENSSL_ia32cap");
    const char* next = cap == nullptr                                ? OPENSSL_WITHOUT_AESNI
                       : std::strcmp(cap, OPENSSL_WITHOUT_AESNI) == 0 ? OPENSSL_WITHOUT_SHA
                                                                      : nullptr;
    if (next == nullptr) return;
    std::fflush(stdout);
    setenv("OPENSSL_ia32cap", next, 1);
    execv("/proc/self/exe", originalArgv);
    std::perror("crypto_bench: execv");
}
#endif

int main(int argc, char** argv) {
    std::vector<char*> originalArgv(argv, argv + argc + 1);  // Initialize takes its flags out
    CheckAgreement();
    const std::string aes = "AesCtrHmacSha1/", kdf = "Pbkdf2Sha1_1000x66/";
    for (const OurPath& path : OUR_PATHS) {
        if (!Available(path)) continue;
        benchmark::RegisterBenchmark((aes + path.name).c_str(), BM_AesCtrHmac, OursDecrypt, path.features);
        benchmark::RegisterBenchmark((kdf + path.name).c_str(), BM_Pbkdf2Zelto, path.features);
    }
#ifdef ZELTO_HAVE_OPENSSL
    const char* cap = std::getenv("OPENSSL_ia32cap");
    const bool limited = cap != nullptr && *cap != 0;
    const std::string peer = limited ? std::string("openssl[") + cap + "]" : "openssl";
    const bool peerWithoutAesNi = limited && std::strcmp(cap, OPENSSL_WITHOUT_AESNI) == 0;
    const bool peerWithoutSha = limited && std::strcmp(cap, OPENSSL_WITHOUT_SHA) == 0;
    benchmark::RegisterBenchmark((aes + peer).c_str(), BM_AesCtrHmac, OpensslCtrDecrypt, 0u);
    benchmark::RegisterBenchmark((kdf + peer).c_str(), BM_Pbkdf2Openssl);
#else
    const std::string peer = "zelto-tables";
    const bool peerWithoutAesNi = false, peerWithoutSha = false;
#endif
    benchmark::Initialize(&argc, argv);
    RatioCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const std::string peerLabel = peer == "zelto-tables" ? "tables" : peer;
    for (const OurPath& path : OUR_PATHS) {
        if (path.name == peer) continue;
        // The aims: AES-NI paths against OpenSSL on the same instructions
        // (as it runs, or without the SHA extensions for our path without
        // them), the table path against OpenSSL without AES-NI, PBKDF2
        // within 1.2x of OpenSSL's time (a speed ratio of at least 1 / 1.2).
        const bool ni = (path.features & CPU_AESNI) != 0;
        const bool shaNi = (path.features & CPU_SHA) != 0;
        // OpenSSL as it runs, and without AES-NI, hashes with the SHA extensions where the CPU has them.
        const bool sameSha = shaNi == ((DetectedCpuFeatures() & CPU_SHA) != 0);
        const bool vperm = !ni && (path.features & CPU_SSSE3) != 0;
        const char* aesTarget = peer == "openssl" && ni && sameSha      ? "0.8"
                                : peerWithoutSha && ni && !shaNi        ? "0.8"
                                : peerWithoutAesNi && vperm && sameSha ? "0.9"
                                                                        : "-";
        const char* kdfTarget = peer != "zelto-tables" && path.features != 0 ? "0.83" : "-";
        const std::string label = std::string(path.name + 6) + " vs " + peerLabel;
        collector.PrintRatio("aes256-entry " + label, aes + path.name, aes + peer, aesTarget);
        collector.PrintRatio("pbkdf2-1000 " + label, kdf + path.name, kdf + peer, kdfTarget);
    }
    benchmark::Shutdown();
#ifdef ZELTO_HAVE_OPENSSL
    RunAgainWithLessOpenssl(originalArgv.data());
#endif
    return 0;
}
