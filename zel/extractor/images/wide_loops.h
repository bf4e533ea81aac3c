#pragma once
// Functions of plain pixel loops, which the compiler does many pixels at a
// time, built a second time for processors with AVX2; the program takes that
// one where the processor has it. Both give the same results: integer sums,
// and single floating-point steps without fused multiply-adds.

#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define WIDE_LOOPS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_LOOPS
#endif
