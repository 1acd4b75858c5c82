// The inner loops of the UTF-16 <-> UTF-8 codec: a portable scalar pair, and vector pairs for
// x86-64 (SSE2, which every x86-64 has, and AVX2, chosen at run time where the processor has
// it). All give the same bytes for every input; the conversions in Strings.cpp use the best one
// this processor runs, and tests hold each against the scalar pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Simd.h"

namespace BM::text {

inline constexpr uint32_t kReplacement = 0xFFFD;

struct Step {
    size_t next;     // input position to continue from
    size_t written;  // output elements
};

// Both convert the sequences that start in [i, stop); the last one may read up to count. in is
// the text's start: decoding may read the bytes before i.
// Encoding writes at most 4 bytes per element taken (3 where wchar_t is 16 bits) plus the one
// sequence that crosses stop; decoding never more units than bytes taken.
using EncodeKernel = Step (*)(const wchar_t* in, size_t i, size_t stop, size_t count, char* out);
using DecodeKernel = Step (*)(const unsigned char* in, size_t i, size_t stop, size_t count,
                              wchar_t* out);

// An all-ASCII text as its string, each byte one unit. Constructing the string from the bytes
// writes each unit once; decoding writes it twice (into a chunk buffer, then appended), since a
// string cannot grow without filling what it adds.
using WidenKernel = std::wstring (*)(const unsigned char* in, size_t count);

struct Kernels {
    const char* name;
    EncodeKernel encode;
    DecodeKernel decode;
    WidenKernel widen;
};

// GCC vectorises loops from -O3 on only, and the widening loops are the string constructor's.
#if defined(__GNUC__) && !defined(__clang__)
#define PORTWAY_VECTORIZE __attribute__((optimize("tree-loop-vectorize")))
#else
#define PORTWAY_VECTORIZE
#endif

Step EncodeUtf8Scalar(const wchar_t* in, size_t i, size_t stop, size_t count, char* out);
Step DecodeUtf8Scalar(const unsigned char* in, size_t i, size_t stop, size_t count, wchar_t* out);
std::wstring WidenAscii(const unsigned char* in, size_t count);

#if PORTWAY_HAVE_SSE2
// Today's scalar walk with sixteen-byte ASCII blocks; defined next to the scalar pair.
Step DecodeUtf8Sse2(const unsigned char* in, size_t i, size_t stop, size_t count, wchar_t* out);
#endif

#if PORTWAY_HAVE_AVX2_DISPATCH
// Blocks of mixed one- to three-byte forms (TextKernelsDecodeAvx2.cpp); only where the processor
// has AVX2. Reads the bytes before i too (the text's own, from in on).
Step DecodeUtf8Avx2(const unsigned char* in, size_t i, size_t stop, size_t count, wchar_t* out);
std::wstring WidenAsciiAvx2(const unsigned char* in, size_t count);
#endif

// The conversions' whole walk (chunks, reservation) on a given pair, without their failure
// handling: for benchmarks and tests that compare the pairs on whole texts.
std::string EncodeUtf8With(const Kernels& kernels, const std::wstring& text);
std::wstring DecodeUtf8With(const Kernels& kernels, const std::string& text);

// The pair the conversions use: chosen once, on first use.
const Kernels& ActiveKernels();
// Every pair this processor can run, the scalar one first (for tests and benchmarks).
std::vector<Kernels> AvailableKernels();

}  // namespace BM::text
