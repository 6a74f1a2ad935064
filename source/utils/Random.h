#ifndef BD_RANDOM_H
#define BD_RANDOM_H

#include <cstdint>

//! The game's pseudo-random numbers: one process-wide linear congruential generator
//! (seed = seed * 1103515245 + 12345 modulo 2^32, each draw keeping bits 16..30 of the
//! seed, 0 .. 32767). The same seed gives the same sequence on every platform: the
//! draws below are computed here, not by a standard distribution.
//!
//! The server thread and the main thread both draw; the seed is guarded by a mutex, so
//! concurrent draws never lose or repeat a step (neither side relies on the sequence
//! the other sees).
namespace Random
{
//! Seeds from the low 32 bits of the calendar time in seconds (start-up).
void seedFromTime();
//! Sets the seed (tests and tools that need a known sequence).
void setSeed(uint32_t seed);
uint32_t getSeed();

//! One raw draw, 0 .. 32767.
uint32_t draw();

//! lo + (hi - lo) * r / 32768 with lo, hi the smaller and larger bound: in [lo, hi) for
//! lo < hi, lo for lo == hi.
double uniformDouble(double a, double b);
//! lo + floor(span * r / 32768), span = hi - lo + 1: a value of [lo, hi], both included,
//! also for bounds below zero.
int32_t uniformInt(int32_t a, int32_t b);
//! The same for unsigned bounds.
uint32_t uniformUInt(uint32_t a, uint32_t b);
//! Mean 0, deviation 1, by Box-Muller over two successive draws; a first draw of 0 is
//! drawn again, so the result is always finite.
double normalDouble();
}

#endif // BD_RANDOM_H
