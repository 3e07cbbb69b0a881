#pragma once

#include "method/test_record.h"

namespace telvor {

class Clock;
class RandomSource;

// Two different digits, the units digit not 0.
bool IsEligibleNumber(int v);

// Seeds the generator once, then fills NumberPool[1..72] by rejection sampling.
void FillNumberPool(TestRecord& record, RandomSource& random, Clock& clock);

} // namespace telvor
