#pragma once
// The sounds, the icon and the button pictures are compiled into the program; as they
// live in a static library, they are registered explicitly before first use.

namespace telvor {

// Safe to call more than once.
void EnsureEmbeddedResources();

} // namespace telvor
