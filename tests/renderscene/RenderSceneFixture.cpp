// The render tests' window, engine and content, shared without a second copy.
#include "../render/RenderTestFixture.cpp"
